// An in-process host for unit tests. Its front is the real one (label and
// event-name rule, unique labels, the permission test, page events on one
// worker thread under the listener-table lock); its "UI thread" runs each
// piece of window work at once, one at a time, and records what was asked.
#pragma once

#include "platform/host/host.hpp"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host::testing {

class TestHost final : public Host {
 public:
  // Page calls are checked against `permissions`, which must outlive the host.
  explicit TestHost(const PermissionSet& permissions = default_permissions());
  ~TestHost() override; // delivers the events still queued, then stops

  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  static const PermissionSet& default_permissions();

  // Takes the state and runs `setup` on the calling thread, as a real host
  // does on its UI thread; returns at once instead of running a loop.
  std::optional<Error> run(ManagedState state, SetupHook setup);

  // A page that passed the permission test emits an event; any thread.
  // Delivery happens later, on the worker.
  void emit(std::string_view event, std::string_view payload);
  // Blocks until every event emitted so far has been delivered.
  void wait_idle();
  // The event names native listeners have registered for, in order.
  std::vector<std::string> listened_events() { return events().listened_events(); }

  // Runs `watcher` at the start of every backend operation, with its text as
  // in calls() or "find <label>" or "list"; set it before the calls it should
  // see. It must not call the host.
  void watch_calls(std::function<void(std::string_view call)> watcher);

  // Failure injection.
  void fail_run(std::string text);
  void fail_next_build(std::string text);

  // The user answers every question to open a link asked so far: `open`
  // agrees (each agreed link opens now, on the calling thread), false refuses.
  void answer_questions(bool open);

  // The user closes a window by the system's means (not recorded as a call).
  void user_close(std::string_view label);

  // Calls in order: "build <label>" (every attempt that
  // passed the label rule), "<command> <label>" for window commands (focus,
  // close, minimize, …), "page-listen <label> <event>", "page-emit <event>",
  // "ask <scheme> <program>".
  std::vector<std::string> calls() const;
  // The request of an open window.
  std::optional<WindowRequest> window(std::string_view label) const;
  // The most windows that were open at one time.
  std::size_t peak_window_count() const;

 protected:
  bool is_ui_thread() const override { return false; }
  bool post_to_ui_thread(std::function<void()> work) override;
  std::optional<Error> do_build_window(WindowRequest request) override;
  bool do_has_window(std::string_view label) override;
  std::vector<std::string> do_window_labels() override;
  void do_window_command(std::string_view label, WindowCommand command) override;
  void do_listen_page(std::string_view label, std::string_view event) override;
  void do_emit_to_pages(std::string_view event, std::string_view payload) override;
  void do_ask_to_open(OpenQuestion question, std::function<void()> open) override;

 private:
  void record(std::string call);
  void notify(std::string_view call);

  std::mutex ui_mutex_; // one piece of window work at a time, as on a UI thread

  mutable std::mutex windows_mutex_;
  std::vector<WindowRequest> windows_; // open windows, oldest first
  std::vector<std::string> calls_;
  std::optional<std::string> next_build_error_;
  std::optional<std::string> run_error_;
  std::size_t peak_window_count_ = 0;
  std::function<void(std::string_view)> watcher_;
  std::vector<std::function<void()>> unanswered_; // what each open question opens
};

} // namespace varnel::host::testing
