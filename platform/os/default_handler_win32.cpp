#include "platform/os/default_handler.hpp"

#include "platform/os/win32_text.hpp"

#include <objbase.h>
#include <shellapi.h>

namespace varnel::os {

std::optional<std::string> open_with_default_handler(const std::string& url) {
  // The shell's open action may hand work to COM objects; page events arrive
  // on a host worker thread that has not initialised COM.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::wstring item = to_wide(url);
  HINSTANCE result = ShellExecuteW(nullptr, L"open", item.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values up to 32 are errors; the detail is in the thread's last error.
  std::optional<std::string> failure;
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    DWORD code = GetLastError();
    failure = code != 0 ? system_error_text(code)
                        : "ShellExecuteW failed with code " + std::to_string(reinterpret_cast<INT_PTR>(result));
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return failure;
}

} // namespace varnel::os
