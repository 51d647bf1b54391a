// What the page last asked of a window's state. A page may send window
// commands far faster than a window manager can carry them out: each one sent
// on at once would keep the window changing long after the page stopped.
// Commands are gathered here instead, and the window is taken to the latest
// wish in one step, the next only once the window has got there.
#pragma once

#include "platform/host/host.hpp"

#include <optional>

namespace varnel::host {

struct WindowState {
  bool maximized = false;
  bool minimized = false;
  bool operator==(const WindowState&) const = default;
};

// The changes that take a window from where it is to the wish.
struct WindowSteps {
  std::optional<bool> maximized; // maximise (true) or restore (false)
  std::optional<bool> minimized; // minimise (true) or bring back (false)
  bool focus = false;
};

class WindowWish {
 public:
  // Records one of the state commands (maximize, unmaximize,
  // toggle_maximized, minimize, focus); a toggle counts from what was last
  // asked for, not from what the window reported, which may lag behind.
  void ask(WindowCommand command, WindowState reported);

  // The steps to take now, or nothing while the last ones are on their way or
  // nothing is asked for. The steps are then on their way until `reported`
  // shows their state, or `give_up`.
  std::optional<WindowSteps> take(WindowState reported);

  // The window's state as the window manager now reports it.
  void report(WindowState reported);

  // The window manager did not carry the last steps out (it may refuse).
  void give_up() { sent_.reset(); }

  bool waiting() const { return wish_.has_value() || focus_; }
  bool on_their_way() const { return sent_.has_value(); }

 private:
  std::optional<WindowState> wish_;
  bool focus_ = false;
  std::optional<WindowState> sent_;
};

} // namespace varnel::host
