// The shell's compiled-in values.
#pragma once

#include "build_config.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

// The embedded browser reads this variable when the first view is created.
inline constexpr std::string_view BROWSER_ARGUMENTS_VARIABLE = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr std::string_view BROWSER_ARGUMENTS =
    "--enable-gpu-rasterization --enable-zero-copy --disable-features=CalculateNativeWinOcclusion";

// Tells the site it runs in the desktop shell; on the main URL and every room address.
inline constexpr std::string_view DESKTOP_QUERY = "is_desktop_app=true&lang=ar";

inline constexpr std::string_view MAIN_LABEL = "main";
inline const std::string MAIN_URL =
    "https://" + std::string(SERVICE_DOMAIN) + "/desktop?" + std::string(DESKTOP_QUERY);

// When this many room labels are listed, the oldest window gives way.
inline constexpr std::size_t MAX_ROOM_WINDOWS = 6;

} // namespace varnel
