// Page events from many windows at once, while the user closes windows: the
// opener must keep at most six room windows and race with nothing.
#include "build_config.hpp"
#include "running_shell.hpp"
#include "shell/shell_constants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace varnel {
namespace {

TEST(Concurrency, ManyEmittersNeverMoreThanSixRoomWindows) {
  shell_test::RunningShell shell;
  const std::string site = "https://" + std::string(SERVICE_DOMAIN);
  constexpr int EMITTERS = 4;
  constexpr int EVENTS_EACH = 150;

  std::atomic<bool> emitting = true;
  std::thread closer([&] {
    // Keeps closing the room windows the way a user would.
    for (int i = 0; emitting; ++i) {
      shell.host.user_close("room-r" + std::to_string(i % 12));
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> emitters;
  for (int t = 0; t < EMITTERS; ++t) {
    emitters.emplace_back([&, t] {
      for (int i = 0; i < EVENTS_EACH; ++i) {
        shell.host.emit(EVENT_OPEN_WINDOW, shell_test::url_payload(site + "/room/r" + std::to_string((t * 7 + i) % 12)));
        // Also a label the host refuses, and requests that are dropped.
        if (i % 10 == 0) shell.host.emit(EVENT_OPEN_WINDOW, shell_test::url_payload(site + "/room/bad.label"));
        if (i % 15 == 0) shell.host.emit(EVENT_OPEN_WINDOW, "not json");
      }
    });
  }
  for (auto& e : emitters) e.join();
  shell.host.wait_idle();
  emitting = false;
  closer.join();

  EXPECT_LE(shell.host.peak_window_count(), 1 + MAX_ROOM_WINDOWS); // the main window besides
  auto labels = shell.room_labels();
  EXPECT_LE(labels.size(), MAX_ROOM_WINDOWS);
  for (const auto& open : shell.host.window_labels()) {
    if (open == "main") continue;
    EXPECT_NE(std::find(labels.begin(), labels.end(), open), labels.end()) << open;
  }
}

} // namespace
} // namespace varnel
