// The page bridge, embedded at build time with the build settings filled in.
#pragma once

#include <string_view>

namespace varnel {

extern const std::string_view BRIDGE_SCRIPT;

} // namespace varnel
