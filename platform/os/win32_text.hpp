// Text conversions shared by the Win32 services.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace varnel::os {

// UTF-8 to the UTF-16 that the wide Win32 calls take.
std::wstring to_wide(std::string_view text);

// UTF-16 from the wide Win32 calls to UTF-8.
std::string to_utf8(std::wstring_view text);

// The system's message for an error code, in UTF-8, without the line end.
std::string system_error_text(DWORD code);

} // namespace varnel::os
