// Stands in for the default browser and mail program: writes the command
// line it was started with, and the arguments as the system splits them, one
// per line, to the file named by VARNEL_RECORD. It then stays until
// VARNEL_RECORD.release exists, so an open action that waited for it would
// never return.
#include "platform/os/win32_text.hpp"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::wstring record_path() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetEnvironmentVariableW(L"VARNEL_RECORD", path.data(), MAX_PATH));
  return path;
}

void write_whole(const std::wstring& path, const std::string& text) {
  // Written aside and renamed, so the reader never sees half a record.
  const std::wstring partial = path + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring path = record_path();
  if (path.empty()) return 2;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string text = varnel::os::to_utf8(GetCommandLineW()) + "\n" + std::to_string(count - 1) + "\n";
  for (int i = 1; i < count; ++i) text += varnel::os::to_utf8(arguments[i]) + "\n";
  LocalFree(arguments);
  write_whole(path, text);

  const std::wstring release = path + L".release";
  for (int waited = 0; waited < 60000 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 20) {
    Sleep(20);
  }
  return 0;
}
