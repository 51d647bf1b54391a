// The host's own small pages, shown in a window instead of a page that could
// not load or whose renderer keeps dying or stopped answering. They are plain documents with no
// origin of their own: nothing on them can reach the host.
#pragma once

#include <string>
#include <string_view>

namespace varnel::host {

enum class LoadFailure { no_network, name_not_resolved, server_unreachable, certificate };

// Whether a page that failed this way may be tried again. A certificate the
// system does not trust never is: there is no way past it.
bool can_retry(LoadFailure failure);

// Says what failed for `url`; a "Retry" button loads `url` again when
// can_retry allows it.
std::string load_failure_page(LoadFailure failure, std::string_view url);

// After repeated renderer deaths: says so, with a "Reload" button for `url`.
std::string recovery_page(std::string_view url);

// After its web process stopped answering and was ended: says so, with a
// "Reload" button for `url`.
std::string stopped_answering_page(std::string_view url);

} // namespace varnel::host
