// Runs one of the shell's Win32 services and writes what it saw to a file,
// for wine_checks.py to judge. Modes:
//   environment OUT     sets the browser arguments over whatever was inherited;
//                       lines: value before, set result, value after, value in
//                       a child process, result for a name the system refuses
//   child-variable OUT  (started by environment) the variable as a new process sees it
//   icon OUT            "metric CX CY", then "none" or "image W H" and the RGBA bytes
//   open OUT URL        URL made argument-safe as the external opener does, then
//                       the open action from a new thread; lines: the text handed
//                       over, then "ok" or "error: TEXT"
//   hold FILE           stays until FILE exists (ten minutes at most): while
//                       one program runs, Wine keeps its services up between probes
#include "platform/os/default_handler.hpp"
#include "platform/os/default_icon.hpp"
#include "platform/os/environment.hpp"
#include "platform/os/win32_text.hpp"
#include "shell/argument_safe_url.hpp"
#include "shell/shell_constants.hpp"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using namespace varnel;

void write_file(const std::wstring& path, const std::string& text) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << text;
}

std::string read_file(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string result_text(const std::optional<std::string>& error) { return error ? "error: " + *error : "ok"; }

std::string variable_value(const std::wstring& name) {
  std::wstring value(32767, L'\0'); // the largest value the system allows
  DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "<unset>";
  value.resize(length);
  return os::to_utf8(value);
}

bool run_child(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void probe_environment(const std::wstring& out) {
  const std::wstring name = os::to_wide(BROWSER_ARGUMENTS_VARIABLE);
  std::string lines = variable_value(name) + "\n";
  lines += result_text(os::set_environment_variable(std::string(BROWSER_ARGUMENTS_VARIABLE),
                                                    std::string(BROWSER_ARGUMENTS))) + "\n";
  lines += variable_value(name) + "\n";
  const std::wstring child_out = out + L".child";
  lines += (run_child(L"child-variable \"" + child_out + L"\"") ? read_file(child_out) : "<no child>") + "\n";
  lines += result_text(os::set_environment_variable("BAD=NAME", "x")) + "\n";
  write_file(out, lines);
}

void probe_icon(const std::wstring& out) {
  std::string text = "metric " + std::to_string(GetSystemMetrics(SM_CXICON)) + " " +
                     std::to_string(GetSystemMetrics(SM_CYICON)) + "\n";
  if (auto icon = os::load_default_window_icon()) {
    text += "image " + std::to_string(icon->width) + " " + std::to_string(icon->height) + "\n";
    text.append(icon->rgba.begin(), icon->rgba.end());
  } else {
    text += "none\n";
  }
  write_file(out, text);
}

struct OpenCall {
  std::string url;
  std::optional<std::string> error;
};

DWORD WINAPI run_open(void* data) {
  auto* call = static_cast<OpenCall*>(data);
  call->error = os::open_with_default_handler(call->url);
  return 0;
}

// Page events reach the opener on a host worker thread, which has not
// initialised COM; a fresh thread stands in for it.
void probe_open(const std::wstring& out, const std::string& url) {
  OpenCall call{argument_safe_url(url), std::nullopt};
  HANDLE thread = CreateThread(nullptr, 0, run_open, &call, 0, nullptr);
  if (thread == nullptr) {
    write_file(out, call.url + "\nerror: no thread");
    return;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  write_file(out, call.url + "\n" + result_text(call.error));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 2 ? argv[1] : L"";
  if (mode == L"environment") {
    probe_environment(argv[2]);
  } else if (mode == L"child-variable") {
    write_file(argv[2], variable_value(os::to_wide(BROWSER_ARGUMENTS_VARIABLE)));
  } else if (mode == L"icon") {
    probe_icon(argv[2]);
  } else if (mode == L"hold") {
    for (int waited = 0; waited < 600000 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; waited += 50) {
      Sleep(50);
    }
  } else if (mode == L"open" && argc > 3) {
    probe_open(argv[2], os::to_utf8(argv[3]));
  } else {
    return 2;
  }
  return 0;
}
