#include "platform/host/testing/test_host.hpp"

#include "platform/host/host_names.hpp"

#include <algorithm>

namespace varnel::host::testing {

TestHost::TestHost() : worker_([this] { deliver_events(); }) {}

TestHost::~TestHost() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_changed_.notify_all();
  worker_.join();
}

std::optional<Error> TestHost::run(ManagedState state, SetupHook setup) {
  {
    std::lock_guard lock(windows_mutex_);
    if (run_error_) return Error{*run_error_};
  }
  state_ = std::move(state);
  setup(App(*this));
  return std::nullopt;
}

const ManagedState& TestHost::managed_state() const { return state_; }

std::optional<Error> TestHost::listen(std::string_view event, EventHandler handler) {
  notify("listen " + std::string(event));
  if (!is_valid_host_name(event)) {
    return Error{"invalid event name \"" + std::string(event) + "\""};
  }
  {
    std::lock_guard lock(listeners_mutex_);
    listeners_.push_back({std::string(event), std::move(handler)});
  }
  record("listen " + std::string(event));
  return std::nullopt;
}

std::variant<Window, Error> TestHost::build_window(WindowSpec request) {
  notify("build " + request.label);
  std::lock_guard lock(windows_mutex_);
  calls_.push_back("build " + request.label);
  if (next_build_error_) {
    Error error{std::move(*next_build_error_)};
    next_build_error_.reset();
    return error;
  }
  if (!is_valid_host_name(request.label)) {
    return Error{"invalid window label \"" + request.label + "\""};
  }
  auto taken = std::ranges::any_of(windows_, [&](const WindowSpec& w) { return w.label == request.label; });
  if (taken) return Error{"a window with the label \"" + request.label + "\" already exists"};
  Window window{request.label};
  windows_.push_back(std::move(request));
  peak_window_count_ = std::max(peak_window_count_, windows_.size());
  return window;
}

std::optional<Window> TestHost::find_window(std::string_view label) {
  notify("find " + std::string(label));
  std::lock_guard lock(windows_mutex_);
  for (const auto& w : windows_) {
    if (w.label == label) return Window{w.label};
  }
  return std::nullopt;
}

std::vector<std::string> TestHost::window_labels() {
  notify("list");
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& w : windows_) labels.push_back(w.label);
  return labels;
}

void TestHost::focus(const Window& window) {
  notify("focus " + window.label);
  record("focus " + window.label);
}

void TestHost::close(const Window& window) {
  notify("close " + window.label);
  record("close " + window.label);
  user_close(window.label);
}

void TestHost::emit(std::string_view event, std::string_view payload) {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.emplace_back(event, payload);
  }
  queue_changed_.notify_all();
}

void TestHost::wait_idle() {
  std::unique_lock lock(queue_mutex_);
  queue_changed_.wait(lock, [this] { return queue_.empty() && !delivering_; });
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
  std::erase_if(windows_, [&](const WindowSpec& w) { return w.label == label; });
}

std::vector<std::string> TestHost::calls() const {
  std::lock_guard lock(windows_mutex_);
  return calls_;
}

std::optional<WindowSpec> TestHost::window(std::string_view label) const {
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

// Not under windows_mutex_, so the watcher may call the host itself.
void TestHost::notify(std::string_view call) {
  std::function<void(std::string_view)> watcher;
  {
    std::lock_guard lock(windows_mutex_);
    watcher = watcher_;
  }
  if (watcher) watcher(call);
}

void TestHost::deliver_events() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return; // stopping, nothing left to deliver
    auto [event, payload] = std::move(queue_.front());
    queue_.pop_front();
    delivering_ = true;
    lock.unlock();
    {
      std::lock_guard listeners(listeners_mutex_);
      for (const auto& l : listeners_) {
        if (l.event == event) l.handler(payload);
      }
    }
    lock.lock();
    delivering_ = false;
    queue_changed_.notify_all();
  }
}

} // namespace varnel::host::testing
