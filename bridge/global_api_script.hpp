// The host's global API script, embedded at build time.
#pragma once

#include <string_view>

namespace varnel {

extern const std::string_view GLOBAL_API_SCRIPT;

} // namespace varnel
