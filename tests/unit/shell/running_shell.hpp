// The shell started through its real entry on the in-process test host.
#pragma once

#include "platform/host/testing/test_host.hpp"
#include "shell/page_event.hpp"
#include "app/startup.hpp"
#include "shell/win_registry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::shell_test {

inline std::string url_payload(std::string_view url) { return nlohmann::json{{"url", url}}.dump(); }

// Folders the shell may use, none of them on disk.
inline os::ProfileFolders usable_folders(std::string_view identifier) {
  const std::string name(identifier);
  auto usable = [](std::string path) { return os::FolderState{.path = std::move(path), .unusable = std::nullopt, .writable = true}; };
  return {.home = usable("/home/user"), .data = usable("/home/user/.local/share/" + name),
          .cache = usable("/home/user/.cache/" + name), .downloads = usable("/home/user/Downloads")};
}

struct RunningShell {
  host::testing::TestHost host;

  RunningShell() {
    int status = run_shell([this](const PackagedContext&, host::ManagedState state, host::SetupHook setup) {
      return host.run(std::move(state), setup);
    }, usable_folders);
    EXPECT_EQ(status, EXIT_SUCCESS);
  }

  // Emits "tesk-open-window" for `url` and waits until it has been handled.
  void open(std::string_view url) {
    host.emit(EVENT_OPEN_WINDOW, url_payload(url));
    host.wait_idle();
  }

  std::vector<std::string> room_labels() {
    auto& registry = host::App(host).state<WinRegistry>();
    std::lock_guard lock(registry.mutex);
    return registry.room_labels;
  }

  // Calls made after the first `skip` ones (set-up makes one: the main window).
  std::vector<std::string> calls_after(std::size_t skip) {
    auto calls = host.calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(skip, calls.size())), calls.end()};
  }
};

} // namespace varnel::shell_test
