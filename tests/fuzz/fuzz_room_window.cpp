// The room-window opener with any run of page events and user closes, in the
// shell started on the test host: never more than MAX_ROOM_WINDOWS room
// windows, every window label obeys the host's rule and names the room of the
// address its window loads, the room asked for is open afterwards when the
// host can label it, and the registry holds each label once. A burst of
// requests queued behind one another ends with the same rooms and registry as
// a second shell that handles each of them in turn.
#include "app/setup.hpp"
#include "platform/host/navigation/navigation_route.hpp"
#include "platform/host/page_channel/host_names.hpp"
#include "platform/host/testing/test_host.hpp"
#include "shell/page_event.hpp"
#include "shell/room_window.hpp"
#include "shell/shell_constants.hpp"
#include "shell/win_registry.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varnel;

void check(bool holds) {
  if (!holds) std::abort();
}

void check_windows(host::testing::TestHost& host) {
  std::size_t rooms = 0;
  for (const std::string& label : host.window_labels()) {
    check(host::is_valid_host_name(label));
    if (label == MAIN_LABEL) continue;
    ++rooms;
    auto window = host.window(label);
    check(window.has_value());
    auto address = url::parse(window->url);
    check(address.has_value() && host::is_own_address(*address));
    check(label == "room-" + room_id_from_path(*address));
  }
  check(rooms <= MAX_ROOM_WINDOWS);
  check(host.peak_window_count() <= MAX_ROOM_WINDOWS + 1);

  auto& registry = host::App(host).state<WinRegistry>();
  std::lock_guard lock(registry.mutex);
  check(registry.room_labels.size() <= MAX_ROOM_WINDOWS);
  check(std::set(registry.room_labels.begin(), registry.room_labels.end()).size() == registry.room_labels.size());
}

// The room label that a payload asks for, when its address may open in the shell.
std::optional<std::string> requested_label(std::string_view payload) {
  auto request = decode_page_payload<OpenWindowPayload>(payload);
  if (!request) return std::nullopt;
  auto address = url::parse(request->url + (request->url.find('?') == std::string::npos ? "?" : "&") +
                            std::string(DESKTOP_QUERY));
  if (!address) return std::nullopt;
  if (!host::is_own_address(*address)) return std::nullopt;
  return "room-" + room_id_from_path(*address);
}

// The payload that a step of the input stands for.
std::string payload_of(std::string_view line) {
  // "@address": the address as the bridge sends it; anything else is the payload as is.
  if (line.starts_with('@'))
    return nlohmann::json{{"url", line.substr(1)}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string(line);
}

// The shell as start-up leaves it: the state and set-up hook on a test host
// (the rest of start-up would only compile the permission set again).
struct Shell {
  host::testing::TestHost host;

  Shell() {
    host::ManagedState state;
    state.manage(std::make_shared<WinRegistry>());
    check(!host.run(std::move(state), setup_shell).has_value());
  }

  // Back to the state just after start-up. Cheaper than a new host, whose
  // worker thread's start and stop cost more than a whole input.
  bool reset() {
    for (const std::string& label : host.window_labels())
      if (label != MAIN_LABEL) host.user_close(label);
    auto& registry = host::App(host).state<WinRegistry>();
    std::lock_guard lock(registry.mutex);
    registry.room_labels.clear();
    registry.unbuilt.clear();
    return host.window(MAIN_LABEL).has_value();
  }

  std::vector<std::string> sorted_windows() {
    auto labels = host.window_labels();
    std::ranges::sort(labels);
    return labels;
  }

  std::vector<std::string> registry() {
    auto& registry = host::App(host).state<WinRegistry>();
    std::lock_guard lock(registry.mutex);
    return registry.room_labels;
  }

  // Queues the payloads behind one another on the host's worker, then lets it
  // handle them.
  void burst(const std::vector<std::string>& payloads) {
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    host.watch_calls([&](std::string_view) {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return go; });
    });
    for (const auto& payload : payloads) host.emit(EVENT_OPEN_WINDOW, payload);
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    released.notify_all();
    host.wait_idle();
    host.watch_calls(nullptr);
  }
};

} // namespace

// Input: one step a line. "~N" closes the Nth open window as the user would;
// a run of lines that start with "*" is a burst of the payloads after the "*";
// any other line is a "tesk-open-window" payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // New shells when a main window was closed, and now and then so that the
  // hosts' record of calls stays small. `in_turn` takes every step in turn.
  static std::unique_ptr<Shell> shell;
  static std::unique_ptr<Shell> in_turn;
  static std::size_t inputs = 0;
  if (!shell || !shell->reset() || !in_turn->reset() || ++inputs % 1000 == 0) {
    shell.reset();
    in_turn.reset();
    shell = std::make_unique<Shell>();
    in_turn = std::make_unique<Shell>();
  }
  host::testing::TestHost& host = shell->host;

  std::vector<std::string> burst;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty() || !burst.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.starts_with('*')) {
      burst.push_back(payload_of(line.substr(1)));
      if (!text.empty()) continue;
      line = {};
    }
    if (!burst.empty()) {
      shell->burst(burst);
      for (const auto& payload : burst) open_room_window(host::App(in_turn->host), payload);
      burst.clear();
      check(shell->sorted_windows() == in_turn->sorted_windows());
      check(shell->registry() == in_turn->registry());
      check_windows(host);
      if (line.empty()) continue;
    }

    if (line.starts_with('~')) {
      std::size_t n = 0;
      std::from_chars(line.data() + 1, line.data() + line.size(), n);
      // By name, so that both shells lose the same room.
      auto labels = shell->sorted_windows();
      if (!labels.empty()) {
        host.user_close(labels[n % labels.size()]);
        in_turn->host.user_close(labels[n % labels.size()]);
      }
    } else {
      // Called here rather than through the host's worker: the same call,
      // without a thread hand-off per step.
      const std::string payload = payload_of(line);
      open_room_window(host::App(host), payload);
      open_room_window(host::App(in_turn->host), payload);
      // A room that the host can label is open afterwards, new or focused.
      if (auto label = requested_label(payload); label && host::is_valid_host_name(*label))
        check(host.window(*label).has_value());
    }
    check_windows(host);
  }
  return 0;
}
