// The web-view host as the shell sees it: managed state, app-wide page events
// and windows found by label. A GTK host and the in-process test host both
// implement `Host`; the shell reaches it only through an `App` handle.
//
// `Host` is a front that keeps every host's rules once (the label and
// event-name rule, the permission test on page calls, page events on one
// worker thread, window work on the UI thread); a backend supplies the
// protected `do_…` operations.
#pragma once

#include "config/packaged_context.hpp"
#include "platform/host/page_channel/event_dispatch.hpp"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace varnel::host {

// A host failure; `text` is fit to show to a person.
struct Error {
  std::string text;
};

struct Size {
  int width;
  int height;
  bool operator==(const Size&) const = default;
};

// `system` keeps the host's default.
enum class Theme { system, light };

// Unset fields keep the host's default.
struct WindowOptions {
  std::optional<std::string> title;
  std::optional<Size> inner_size;     // logical pixels
  std::optional<Size> min_inner_size; // logical pixels
  bool centred = false;
  bool resizable = true;
  bool decorations = true;
  Theme theme = Theme::system;
  bool operator==(const WindowOptions&) const = default;
};

// Runs before any page script; `top_level_only` keeps it out of frames.
struct InitScript {
  std::string source;
  bool top_level_only;
  bool operator==(const InitScript&) const = default;
};

struct WindowRequest {
  std::string label;
  std::string url;
  WindowOptions options;
  std::vector<InitScript> init_scripts;
  bool operator==(const WindowRequest&) const = default;
};

// The shell keeps no window handles: a window is known by its label.
struct Window {
  std::string label;
};

// Objects that live as long as the application, found by their type. Filled
// before the host runs and only read afterwards, so any thread may read it.
class ManagedState {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> object) {
    objects_[std::type_index(typeid(T))] = std::move(object);
  }

  template <typename T>
  T& get() const {
    return *static_cast<T*>(objects_.at(std::type_index(typeid(T))).get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

// What the user is asked before a link goes to another program.
struct OpenQuestion {
  std::string scheme;  // the link's scheme, lower case, without the colon
  std::string program; // the name the desktop shows for the program that would open it
};

// The window commands a page may call on its own window.
enum class WindowCommand { close, maximize, minimize, focus, begin_move, toggle_maximized, unmaximize };

// A command call from a page. `page_url` is the engine's record of the calling
// document, never a URL the page supplied.
struct PageCall {
  std::string command;
  std::string window_label;
  std::string page_url;
  std::string event;   // event.emit and event.listen: the event's name
  std::string payload; // event.emit: the payload as JSON text
};

// Every public operation may be called from any thread. Page-event handlers
// run on one worker thread, one at a time, while the host holds its listener
// table; the UI thread never waits for that table.
class Host {
 public:
  virtual ~Host() = default;

  const ManagedState& managed_state() const { return state_; }

  // App-wide and for the application's whole life. Fails when `event` holds
  // anything but letters, digits, "-", "/", ":" and "_". Call it before the
  // first window exists (from the set-up hook), or from a thread that is not
  // the UI thread: it waits while a handler runs.
  std::optional<Error> listen(std::string_view event, EventHandler handler);

  // The payloads of the `event` events emitted and not yet delivered, oldest
  // first, until `visit` returns false: what a handler will be called with
  // next, in that order. Pages that emit meanwhile wait: keep `visit` short.
  void for_each_queued(std::string_view event, const std::function<bool(std::string_view payload)>& visit) {
    events_.for_each_queued(event, visit);
  }

  // Fails on a label that is taken or breaks the label rule (as for events).
  std::variant<Window, Error> build_window(WindowRequest request);

  std::optional<Window> find_window(std::string_view label);
  std::vector<std::string> window_labels();

  // Requests; whether they succeed is not reported.
  void focus(const Window& window);
  void close(const Window& window);

  // Asks the user, over the window they used last, whether to let the program
  // open a link, and runs `open` on the UI thread once they agree. Returns at
  // once. Refused, closed or never asked (a question already waits, no window
  // is left), `open` never runs.
  void ask_to_open(OpenQuestion question, std::function<void()> open);

  // The only way a page's call reaches the host: refused unless the permission
  // set grants `call.command` to the calling page; a refused or unknown
  // command changes nothing.
  std::optional<Error> page_call(const PageCall& call);

 protected:
  explicit Host(const PermissionSet& permissions) : permissions_(permissions) {}

  // Called by the backend before it runs the set-up hook.
  void take_state(ManagedState state) { state_ = std::move(state); }

  // Runs `work` on the UI thread and waits for its result; at once when
  // called there. nullopt when the UI thread has stopped first.
  template <typename F>
  std::optional<std::invoke_result_t<F>> on_ui_thread(F work);

  // After this no work reaches the UI thread and waiting callers return;
  // the backend calls it when its event loop has ended.
  void stop_ui_thread();

  // Page events go out to native listeners, on the worker.
  EventDispatch& events() { return events_; }

  virtual bool is_ui_thread() const = 0;
  // Queues `work` for the UI thread; false when it has stopped.
  virtual bool post_to_ui_thread(std::function<void()> work) = 0;

  // The backend operations, always on the UI thread.
  virtual std::optional<Error> do_build_window(WindowRequest request) = 0;
  virtual bool do_has_window(std::string_view label) = 0;
  virtual std::vector<std::string> do_window_labels() = 0;
  virtual void do_window_command(std::string_view label, WindowCommand command) = 0;
  // Pages of the window that asked to hear `event`; cleared when its document changes.
  virtual void do_listen_page(std::string_view label, std::string_view event) = 0;
  // Delivers an emitted event to every page that listens for it.
  virtual void do_emit_to_pages(std::string_view event, std::string_view payload) = 0;
  virtual void do_ask_to_open(OpenQuestion question, std::function<void()> open) = 0;

 private:
  const PermissionSet& permissions_;
  ManagedState state_;
  EventDispatch events_;

  std::mutex ui_mutex_; // guards ui_stopped_ and the results of UI work
  std::condition_variable ui_changed_;
  bool ui_stopped_ = false;
};

template <typename F>
std::optional<std::invoke_result_t<F>> Host::on_ui_thread(F work) {
  using Result = std::invoke_result_t<F>;
  if (is_ui_thread()) return work();
  // Shared with the queued work: a caller released by stop_ui_thread() may be
  // gone before the work would have run.
  struct Task {
    F work;
    std::optional<Result> result;
  };
  auto task = std::make_shared<Task>(Task{std::move(work), std::nullopt});
  {
    std::lock_guard lock(ui_mutex_);
    if (ui_stopped_) return std::nullopt;
  }
  bool posted = post_to_ui_thread([this, task] {
    auto result = task->work();
    {
      std::lock_guard lock(ui_mutex_);
      task->result.emplace(std::move(result));
    }
    ui_changed_.notify_all();
  });
  if (!posted) return std::nullopt;
  std::unique_lock lock(ui_mutex_);
  ui_changed_.wait(lock, [&] { return task->result.has_value() || ui_stopped_; });
  return std::move(task->result);
}

// The application handle: cheap to copy, usable from any thread while the
// host runs.
class App {
 public:
  explicit App(Host& host) : host_(&host) {}

  Host* operator->() const { return host_; }

  template <typename T>
  T& state() const {
    return host_->managed_state().get<T>();
  }

 private:
  Host* host_;
};

// Called once on the UI thread, before any window exists.
using SetupHook = void (*)(App app);

// Starts the host with the packaged context and its managed state and runs
// the event loop until the last window closes. An error means the
// application could not run.
using RunHost = std::function<std::optional<Error>(const PackagedContext& context, ManagedState state,
                                                   SetupHook setup)>;

} // namespace varnel::host
