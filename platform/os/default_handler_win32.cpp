#include "platform/os/default_handler.hpp"

#include "platform/os/win32_text.hpp"

#include <objbase.h>
#include <shlwapi.h>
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

std::optional<std::string> default_program_for_scheme(const std::string& scheme) {
  std::wstring name(256, L'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (FAILED(AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_FRIENDLYAPPNAME, to_wide(scheme).c_str(), nullptr,
                               name.data(), &size)) ||
      size <= 1) {
    return std::nullopt;
  }
  name.resize(size - 1); // the count includes the terminating NUL
  return to_utf8(name);
}

} // namespace varnel::os
