/*
 * Stands in for a windowing backend by keeping the open windows as a list of requests and the
 * operations as lines of text. Window work runs at once on the calling thread under ui_mutex_,
 * while windows_mutex_ guards the records and is held only briefly. Where both are needed,
 * ui_mutex_ is taken first. Events go to the inherited event table instead, which delivers them
 * later.
 */
#include "platform/host/testing/test_host.hpp"

#include <algorithm>

namespace varnel::host::testing {
namespace {

std::string_view command_name(WindowCommand command) {
  switch (command) {
    case WindowCommand::close: return "close";
    case WindowCommand::maximize: return "maximize";
    case WindowCommand::minimize: return "minimize";
    case WindowCommand::focus: return "focus";
    case WindowCommand::begin_move: return "begin_move";
    case WindowCommand::toggle_maximized: return "toggle_maximized";
    case WindowCommand::unmaximize: return "unmaximize";
  }
  return "?";
}

} // namespace

TestHost::TestHost(const PermissionSet& permissions) : Host(permissions) {}

// The queue is drained first, while this class's members and overrides still exist for a listener
// that calls back into the host.
TestHost::~TestHost() {
  wait_idle();
  stop_ui_thread();
  events().stop();
}

const PermissionSet& TestHost::default_permissions() {
  static const PermissionSet set = build_permission_set();
  return set;
}

std::optional<Error> TestHost::run(ManagedState state, SetupHook setup) {
  {
    // The lock ends with this block because `setup` may build windows, which takes the same
    // non-recursive mutex. Unlike a build error, the run error is not cleared, so later runs fail
    // too, without taking the state or calling `setup`.
    std::lock_guard lock(windows_mutex_);
    if (run_error_) return Error{*run_error_};
  }
  take_state(std::move(state));
  setup(App(*this));
  return std::nullopt;
}

void TestHost::emit(std::string_view event, std::string_view payload) {
  events().emit(std::string(event), std::string(payload));
}

void TestHost::wait_idle() { events().wait_idle(); }

bool TestHost::post_to_ui_thread(std::function<void()> work) {
  // Not recursive: `work` must not post further work from the same thread, or it would wait for
  // itself.
  std::lock_guard lock(ui_mutex_);
  work();
  return true;
}

std::optional<Error> TestHost::do_build_window(WindowRequest request) {
  notify("build " + request.label);
  std::lock_guard lock(windows_mutex_);
  calls_.push_back("build " + request.label);
  if (next_build_error_) {
    Error error{std::move(*next_build_error_)};
    // Moving the text out leaves the optional engaged, so without the reset the following builds
    // would fail as well.
    next_build_error_.reset();
    return error;
  }
  windows_.push_back(std::move(request));
  // Only a build can raise the peak: open two, close one and open another, and it stays at 2.
  peak_window_count_ = std::max(peak_window_count_, windows_.size());
  return std::nullopt;
}

bool TestHost::do_has_window(std::string_view label) {
  notify("find " + std::string(label));
  std::lock_guard lock(windows_mutex_);
  return std::ranges::any_of(windows_, [&](const WindowRequest& w) { return w.label == label; });
}

std::vector<std::string> TestHost::do_window_labels() {
  notify("list");
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& w : windows_) labels.push_back(w.label);
  return labels;
}

void TestHost::do_window_command(std::string_view label, WindowCommand command) {
  std::string call = std::string(command_name(command)) + " " + std::string(label);
  notify(call);
  record(std::move(call));
  // Called after record() has let go of windows_mutex_, which user_close takes again. The other
  // commands are only recorded and leave the window list as it is.
  if (command == WindowCommand::close) user_close(label);
}

void TestHost::do_listen_page(std::string_view label, std::string_view event) {
  record("page-listen " + std::string(label) + " " + std::string(event));
}

void TestHost::do_emit_to_pages(std::string_view event, std::string_view) {
  record("page-emit " + std::string(event));
}

void TestHost::do_ask_to_open(OpenQuestion question, std::function<void()> open) {
  record("ask " + question.scheme + " " + question.program);
  std::lock_guard lock(windows_mutex_);
  unanswered_.push_back(std::move(open));
}

void TestHost::answer_questions(bool open) {
  std::vector<std::function<void()>> answered;
  {
    std::lock_guard lock(windows_mutex_);
    // Swapping the questions out lets the callbacks run without windows_mutex_. A question asked
    // by one of them waits for the next answer.
    answered.swap(unanswered_);
  }
  if (!open) return;
  std::lock_guard lock(ui_mutex_);
  for (auto& agreed : answered) agreed();
}

void TestHost::watch_calls(std::function<void(std::string_view call)> watcher) {
  std::lock_guard lock(windows_mutex_);
  watcher_ = std::move(watcher);
}

void TestHost::fail_run(std::string text) {
  std::lock_guard lock(windows_mutex_);
  run_error_ = std::move(text);
}

void TestHost::fail_next_build(std::string text) {
  std::lock_guard lock(windows_mutex_);
  next_build_error_ = std::move(text);
}

void TestHost::user_close(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  std::erase_if(windows_, [&](const WindowRequest& w) { return w.label == label; });
}

std::vector<std::string> TestHost::calls() const {
  std::lock_guard lock(windows_mutex_);
  return calls_;
}

// Returns a copy, so the result stays valid after the window closes.
std::optional<WindowRequest> TestHost::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  for (const auto& w : windows_) {
    if (w.label == label) return w;
  }
  return std::nullopt;
}

std::size_t TestHost::peak_window_count() const {
  std::lock_guard lock(windows_mutex_);
  return peak_window_count_;
}

void TestHost::record(std::string call) {
  std::lock_guard lock(windows_mutex_);
  calls_.push_back(std::move(call));
}

// Not under windows_mutex_, so a watcher may inspect the host's records.
void TestHost::notify(std::string_view call) {
  std::function<void(std::string_view)> watcher;
  {
    std::lock_guard lock(windows_mutex_);
    // The copy keeps the watcher alive during its call even if watch_calls replaces it meanwhile.
    watcher = watcher_;
  }
  if (watcher) watcher(call);
}

} // namespace varnel::host::testing
