// The one rule for window labels and event names that every host enforces.
#pragma once

#include <string_view>

namespace varnel::host {

// True when `name` is non-empty UTF-8 made only of letters and digits (in the
// Unicode sense), "-", "/", ":" and "_".
bool is_valid_host_name(std::string_view name);

} // namespace varnel::host
