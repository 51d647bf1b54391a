// The host's permission test: may a page call a host command?
#pragma once

#include "config/permission_set.hpp"
#include "platform/url/url.hpp"

#include <string_view>

namespace varnel::host {

// The host's own local origin, from which it serves the packaged assets:
// "varnel://localhost/...". Only the engine's own record of a page's URL
// says where the page is; pages cannot claim this origin.
inline constexpr std::string_view LOCAL_SCHEME = "varnel";
inline constexpr std::string_view LOCAL_HOST = "localhost";

enum class Permission { allow, refuse };

bool is_local_content(const url::Url& page);

// Glob match of a window or view label: "*" any run, "?" one code point.
bool label_matches(std::string_view glob, std::string_view label);

// For a call of `command` from the page at `page_url` in the window and view
// so labelled. A URL that does not parse is refused.
Permission check_permission(const PermissionSet& set, std::string_view command,
                            std::string_view window_label, std::string_view view_label,
                            std::string_view page_url);

} // namespace varnel::host
