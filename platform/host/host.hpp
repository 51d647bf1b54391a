// The web-view host as the shell sees it: managed state, app-wide page events
// and windows found by label. A GTK host and the in-process test host both
// implement `Host`; the shell reaches it only through an `App` handle.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

struct WindowSpec {
  std::string label;
  std::string url;
  WindowOptions options;
  std::vector<InitScript> init_scripts;
  bool operator==(const WindowSpec&) const = default;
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

// Receives the payload of one page event as JSON text.
using EventHandler = std::function<void(std::string_view payload)>;

// Every operation may be called from any thread. Page-event handlers run on
// one worker thread, one at a time, while the host holds its listener table.
class Host {
 public:
  virtual ~Host() = default;

  virtual const ManagedState& managed_state() const = 0;

  // App-wide and for the application's whole life. Fails when `event` holds
  // anything but letters, digits, "-", "/", ":" and "_".
  virtual std::optional<Error> listen(std::string_view event, EventHandler handler) = 0;

  // Fails on a label that is taken or breaks the label rule (as for events).
  virtual std::variant<Window, Error> build_window(WindowSpec request) = 0;

  virtual std::optional<Window> find_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;

  // Requests; whether they succeed is not reported.
  virtual void focus(const Window& window) = 0;
  virtual void close(const Window& window) = 0;
};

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

// Starts the host with its managed state and runs the event loop until the
// last window closes. An error means the application could not run.
using RunHost = std::function<std::optional<Error>(ManagedState state, SetupHook setup)>;

} // namespace varnel::host
