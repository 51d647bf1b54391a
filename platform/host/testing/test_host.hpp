// An in-process host for unit tests. It keeps the promises of a real host
// that the shell can observe (label and event-name rule, unique labels, page
// events on one worker thread under the listener-table lock, window
// operations from any thread) and records what was asked of it.
#pragma once

#include "platform/host/host.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace varnel::host::testing {

class TestHost final : public Host {
 public:
  TestHost();
  ~TestHost() override; // delivers the events still queued, then stops

  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Takes the state and runs `setup` on the calling thread, as a real host
  // does on its UI thread; returns at once instead of running a loop.
  std::optional<Error> run(ManagedState state, SetupHook setup);

  const ManagedState& managed_state() const override;
  std::optional<Error> listen(std::string_view event, EventHandler handler) override;
  std::variant<Window, Error> build_window(WindowSpec request) override;
  std::optional<Window> find_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  void focus(const Window& window) override;
  void close(const Window& window) override;

  // A page emits an event; any thread. Delivery happens later, on the worker.
  void emit(std::string_view event, std::string_view payload);
  // Blocks until every event emitted so far has been delivered.
  void wait_idle();

  // Runs `watcher` on the calling thread at the start of every host
  // operation, with its text as in calls() or "find <label>" or "list"; set it
  // before the calls it should see.
  void watch_calls(std::function<void(std::string_view call)> watcher);

  // Failure injection.
  void fail_run(std::string text);
  void fail_next_build(std::string text);

  // The user closes a window by the system's means (not recorded as a call).
  void user_close(std::string_view label);

  // Calls in order: "listen <event>", "build <label>" (every attempt),
  // "focus <label>", "close <label>".
  std::vector<std::string> calls() const;
  // The WindowSpec of an open window.
  std::optional<WindowSpec> window(std::string_view label) const;
  // The most windows that were open at one time.
  std::size_t peak_window_count() const;

 private:
  struct Listener {
    std::string event;
    EventHandler handler;
  };

  void deliver_events();
  void record(std::string call);
  void notify(std::string_view call);

  ManagedState state_;

  std::mutex listeners_mutex_; // held across every handler call
  std::vector<Listener> listeners_;

  mutable std::mutex windows_mutex_;
  std::vector<WindowSpec> windows_; // open windows, oldest first
  std::vector<std::string> calls_;
  std::optional<std::string> next_build_error_;
  std::optional<std::string> run_error_;
  std::size_t peak_window_count_ = 0;
  std::function<void(std::string_view)> watcher_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool delivering_ = false;
  bool stopping_ = false;
  std::thread worker_; // last, so it starts after everything above exists
};

} // namespace varnel::host::testing
