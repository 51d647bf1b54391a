#include "platform/host/windows/window_wish.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

// A window manager that carries out the steps it was handed only when told,
// as a real one does some time after the requests.
struct SlowWindowManager {
  WindowState state;
  std::vector<WindowSteps> handed;
  int focused = 0;

  void hand(WindowWish& wish) {
    if (auto steps = wish.take(state)) handed.push_back(*steps);
  }
  void carry_out(WindowWish& wish) {
    for (const WindowSteps& steps : handed) {
      if (steps.maximized) state.maximized = *steps.maximized;
      if (steps.minimized) state.minimized = *steps.minimized;
      if (steps.focus) {
        state.minimized = false;
        ++focused;
      }
    }
    handed.clear();
    wish.report(state);
  }
};

// Toggles count against what was asked for: an even number ends where it
// started, whenever the window manager catches up.
TEST(WindowWish, TogglesCountFromTheStateAskedFor) {
  for (int toggles : {1, 2, 999, 1000}) {
    SCOPED_TRACE(toggles);
    WindowWish wish;
    SlowWindowManager wm;
    for (int i = 0; i < toggles; ++i) {
      wish.ask(WindowCommand::toggle_maximized, wm.state);
      if (i == 0) wm.hand(wish); // the first goes out while the rest arrive
    }
    for (int round = 0; round < 3; ++round) {
      wm.carry_out(wish);
      wm.hand(wish);
    }
    EXPECT_EQ(wm.state.maximized, toggles % 2 == 1);
    EXPECT_FALSE(wish.waiting());
    EXPECT_FALSE(wish.on_their_way());
  }
}

// A burst reaches the state of its last command in a few steps, not one a
// command.
TEST(WindowWish, ABurstSettlesOnItsLastCommand) {
  const WindowCommand cycle[] = {WindowCommand::toggle_maximized, WindowCommand::maximize,
                                 WindowCommand::unmaximize, WindowCommand::minimize, WindowCommand::focus};
  for (int length : {5, 9, 10000, 10003}) {
    SCOPED_TRACE(length);
    WindowWish wish;
    SlowWindowManager wm;
    int steps = 0;
    for (int i = 0; i < length; ++i) {
      wish.ask(cycle[i % 5], wm.state);
      if (i % 1000 == 0) { // now and then the window manager catches up
        wm.hand(wish);
        steps += static_cast<int>(wm.handed.size());
        wm.carry_out(wish);
      }
    }
    for (int round = 0; round < 3; ++round) {
      wm.hand(wish);
      steps += static_cast<int>(wm.handed.size());
      wm.carry_out(wish);
    }
    const WindowCommand last = cycle[(length - 1) % 5];
    EXPECT_EQ(wm.state.minimized, last == WindowCommand::minimize);
    if (last == WindowCommand::maximize || last == WindowCommand::unmaximize) {
      EXPECT_EQ(wm.state.maximized, last == WindowCommand::maximize);
    }
    EXPECT_LE(steps, length / 1000 + 3);
  }
}

// Of focus and minimise, the later one holds.
TEST(WindowWish, TheLaterOfFocusAndMinimiseHolds) {
  {
    WindowWish wish;
    wish.ask(WindowCommand::focus, {});
    wish.ask(WindowCommand::minimize, {});
    auto steps = wish.take({});
    ASSERT_TRUE(steps);
    EXPECT_FALSE(steps->focus);
    EXPECT_EQ(steps->minimized, true);
  }
  {
    WindowWish wish;
    const WindowState minimised{.maximized = false, .minimized = true};
    wish.ask(WindowCommand::minimize, minimised);
    wish.ask(WindowCommand::focus, minimised);
    auto steps = wish.take(minimised);
    ASSERT_TRUE(steps);
    EXPECT_TRUE(steps->focus);
    EXPECT_EQ(steps->minimized, false);
  }
}

// Steps the window manager never carries out hold nothing back once given up,
// and with nothing asked for, a toggle counts from what the window shows
// (the user may have maximised it by its frame meanwhile).
TEST(WindowWish, RefusedStepsAndTheUsersOwnChanges) {
  WindowWish wish;
  WindowState shown;
  wish.ask(WindowCommand::maximize, shown);
  ASSERT_TRUE(wish.take(shown));
  wish.ask(WindowCommand::minimize, shown);
  EXPECT_FALSE(wish.take(shown)) << "the maximising is still on its way";
  wish.give_up();
  auto steps = wish.take(shown);
  ASSERT_TRUE(steps);
  EXPECT_EQ(steps->minimized, true);
  EXPECT_EQ(steps->maximized, true);
  wish.report({.maximized = true, .minimized = true});

  shown = {.maximized = true, .minimized = false};
  wish.report(shown);
  wish.ask(WindowCommand::toggle_maximized, shown);
  steps = wish.take(shown);
  ASSERT_TRUE(steps);
  EXPECT_EQ(steps->maximized, false);
}

} // namespace
} // namespace varnel::host
