/*
 * Folds incoming commands into one pending state and hands it out as a single set of steps. ask
 * fills wish_, take compares it with the reported state and moves it to sent_, and report clears
 * sent_ once the two match.
 */
#include "platform/host/windows/window_wish.hpp"

#include <utility>

namespace varnel::host {

void WindowWish::ask(WindowCommand command, WindowState reported) {
  // Builds on the newest state known: pending, else on its way, else reported. Two toggles on a
  // restored window give true, then false, so no maximize step remains.
  WindowState wish = wish_.value_or(sent_.value_or(reported));
  switch (command) {
    case WindowCommand::maximize: wish.maximized = true; break;
    case WindowCommand::unmaximize: wish.maximized = false; break;
    case WindowCommand::toggle_maximized: wish.maximized = !wish.maximized; break;
    case WindowCommand::minimize:
      wish.minimized = true;
      focus_ = false; // the later command wins
      break;
    case WindowCommand::focus:
      wish.minimized = false;
      focus_ = true;
      break;
    case WindowCommand::close:
    case WindowCommand::begin_move: return; // not a state: carried out at once
  }
  wish_ = wish;
}

std::optional<WindowSteps> WindowWish::take(WindowState reported) {
  if (sent_ || !waiting()) return std::nullopt;
  WindowSteps steps;
  steps.focus = std::exchange(focus_, false);
  if (wish_) {
    const WindowState wish = *std::exchange(wish_, std::nullopt);
    if (wish.maximized != reported.maximized) steps.maximized = wish.maximized;
    if (wish.minimized != reported.minimized) steps.minimized = wish.minimized;
    // A focus alone, or a wish already met, leaves sent_ empty, so the next take is not held back.
    if (steps.maximized || steps.minimized) sent_ = wish;
  }
  return steps;
}

void WindowWish::report(WindowState reported) {
  if (sent_ == reported) sent_.reset();
}

} // namespace varnel::host
