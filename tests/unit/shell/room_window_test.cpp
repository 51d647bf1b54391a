#include "shell/room_window.hpp"

#include "build_config.hpp"
#include "running_shell.hpp"
#include "shell/shell_constants.hpp"
#include "shell/win_registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using shell_test::RunningShell;

const std::string SITE = "https://" + std::string(SERVICE_DOMAIN);
constexpr std::size_t SETUP_CALLS = 1; // the main window

struct RoomIdCase {
  std::string path;
  std::string room_id;
};

const RoomIdCase ROOM_ID_CASES[] = {
    {"/room/abc", "abc"},
    {"/room/abc/members?tab=2", "abc"},
    {"/room/abc/def", "abc"},
    {"/room/abc#/room/xyz", "abc"},
    {"/room", "page"},
    {"/room/", "page"},
    {"/Room/abc", "page"},
    {"/rooms/abc", "page"},
    {"/", "page"},
    {"/room//abc", "page"},
    {"/room/a%20b", "a%20b"},   // escapes stay as the parser wrote them
    {"/room/a b", "a%20b"},
    {"/room/%7Eabc", "%7Eabc"},
    {"/x/../room/abc", "abc"}, // dot segments are resolved by the parser
};

TEST(RoomIdFromPath, SecondSegmentAfterRoomElsePage) {
  for (const auto& c : ROOM_ID_CASES) {
    SCOPED_TRACE(c.path);
    auto address = url::parse(SITE + c.path);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(room_id_from_path(*address), c.room_id);
  }
}

TEST(RoomIdFromPath, OpaquePathIsPage) {
  auto address = url::parse("mailto:room/abc");
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(room_id_from_path(*address), "page");
}

// Each address in a fresh shell: either a window room-abc opens with no line
// on standard error, or nothing at all happens.
TEST(OpenRoomWindow, SchemeAndHostRuleOnParsedAddresses) {
  const std::string domain(SERVICE_DOMAIN);
  const std::pair<std::string, bool> cases[] = {
      {SITE + "/room/abc", true},
      {"https://chat." + domain + ":8443/room/abc", true},
      {"https://" + std::string("CHAT.") + domain + "/room/abc", true},
      {"HTTPS://" + domain + "/room/abc", true},
      {"http://localhost:3000/room/abc", true},
      {"http://app.localhost/room/abc", true},
      {"http://127.0.0.1/room/abc", true},
      {"http://127.1/room/abc", true},
      {"http://0x7f.0.0.1/room/abc", true},
      {"https://localhost/room/abc", true},
      // An own host's name on another scheme, or plain HTTP off the loopback.
      {"http://" + domain + "/room/abc", false},
      {"http://chat." + domain + ":8443/room/abc", false},
      {"file://127.0.0.1/home/user/Downloads/room/abc.html", false},
      {"file://localhost/room/abc", false},
      {"varnel://localhost/room/abc", false},
      {"wss://localhost/room/abc", false},
      {"ftp://" + domain + "/room/abc", false},
      {"blob:https://" + domain + "/room/abc", false},
      {"https://evil-" + std::string(SERVICE_DOMAIN) + "/room/abc", false},
      {"https://localhost./room/abc", false},
      {"https://user@evil.test/room/abc", false},
      {"https://evil.test/" + std::string(SERVICE_DOMAIN) + "/room/abc", false},
      {"mailto:abc@" + std::string(SERVICE_DOMAIN), false},
      {"/room/abc", false},          // relative: does not parse without a base
      {"//localhost/room/abc", false},
      {"https://[::1]/room/abc", false},
      {"", false},
  };
  for (const auto& [url, opens] : cases) {
    SCOPED_TRACE(url);
    RunningShell shell;
    ::testing::internal::CaptureStderr();
    shell.open(url);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (opens) {
      EXPECT_THAT(shell.calls_after(SETUP_CALLS), ElementsAre("build room-abc"));
      EXPECT_THAT(shell.room_labels(), ElementsAre("room-abc"));
    } else {
      EXPECT_THAT(shell.calls_after(SETUP_CALLS), IsEmpty());
      EXPECT_THAT(shell.room_labels(), IsEmpty());
    }
  }
}

TEST(OpenRoomWindow, AppendsTheDesktopQueryAsText) {
  const std::pair<std::string, std::string> cases[] = {
      {SITE + "/room/a", SITE + "/room/a?is_desktop_app=true&lang=ar"},
      {SITE + "/room/a?x=1", SITE + "/room/a?x=1&is_desktop_app=true&lang=ar"},
      {SITE + "/room/a?", SITE + "/room/a?&is_desktop_app=true&lang=ar"},
      {SITE + "/room/a?is_desktop_app=true&lang=ar",
       SITE + "/room/a?is_desktop_app=true&lang=ar&is_desktop_app=true&lang=ar"},
      // No "?" before the fragment: the keys land inside it.
      {SITE + "/room/a#top", SITE + "/room/a#top?is_desktop_app=true&lang=ar"},
      // A "?" anywhere counts, even in the fragment.
      {SITE + "/room/a#x?y", SITE + "/room/a#x?y&is_desktop_app=true&lang=ar"},
      {SITE, SITE + "/?is_desktop_app=true&lang=ar"},
  };
  for (const auto& [received, loaded] : cases) {
    SCOPED_TRACE(received);
    RunningShell shell;
    shell.open(received);
    auto labels = shell.room_labels();
    ASSERT_EQ(labels.size(), 1u);
    auto window = shell.host.window(labels[0]);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->url, loaded);
  }
}

TEST(OpenRoomWindow, AnOpenRoomIsOnlyFocused) {
  RunningShell shell;
  shell.open(SITE + "/room/abc");
  shell.open(SITE + "/room/abc");
  shell.open(SITE + "/room/abc/members?tab=2");
  EXPECT_THAT(shell.calls_after(SETUP_CALLS), ElementsAre("build room-abc", "focus room-abc", "focus room-abc"));
  EXPECT_EQ(shell.host.window("room-abc")->url, SITE + "/room/abc?is_desktop_app=true&lang=ar");
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-abc"));
}

TEST(OpenRoomWindow, AddressesWithoutARoomShareOneWindow) {
  RunningShell shell;
  shell.open(SITE + "/");
  for (const char* path : {"/room", "/room/", "/Room/abc", "/rooms/abc", "/room//abc", "/settings"}) {
    shell.open(SITE + path);
  }
  auto calls = shell.calls_after(SETUP_CALLS);
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], "build room-page");
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i], "focus room-page");
  EXPECT_EQ(shell.host.window("room-page")->url, SITE + "/?is_desktop_app=true&lang=ar");
}

TEST(OpenRoomWindow, ASeventhRoomClosesTheEarliestOpened) {
  RunningShell shell;
  for (int i = 1; i <= 5; ++i) shell.open(SITE + "/room/r" + std::to_string(i));
  EXPECT_EQ(shell.host.window_labels().size(), 6u);
  shell.open(SITE + "/room/r6"); // a sixth opens without closing any
  // Focusing does not move a room in the order of opening.
  shell.open(SITE + "/room/r1");
  shell.open(SITE + "/room/r7");

  auto calls = shell.calls_after(SETUP_CALLS);
  EXPECT_THAT(std::vector(calls.end() - 3, calls.end()), ElementsAre("focus room-r1", "close room-r1", "build room-r7"));
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("close"); }), 1);
  EXPECT_THAT(shell.host.window_labels(),
              ElementsAre("main", "room-r2", "room-r3", "room-r4", "room-r5", "room-r6", "room-r7"));
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-r2", "room-r3", "room-r4", "room-r5", "room-r6", "room-r7"));
}

TEST(OpenRoomWindow, ClosedRoomsArePrunedBeforeEviction) {
  RunningShell shell;
  for (int i = 1; i <= 6; ++i) shell.open(SITE + "/room/r" + std::to_string(i));
  shell.host.user_close("room-r2");
  shell.host.user_close("room-r4");
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-r1", "room-r2", "room-r3", "room-r4", "room-r5", "room-r6"));

  shell.open(SITE + "/room/r7");
  EXPECT_THAT(shell.calls_after(SETUP_CALLS + 6), ElementsAre("build room-r7"));
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-r1", "room-r3", "room-r5", "room-r6", "room-r7"));
}

TEST(OpenRoomWindow, AClosedRoomOpensAgainUnderItsLabel) {
  RunningShell shell;
  shell.open(SITE + "/room/abc");
  shell.host.user_close("room-abc");
  shell.open(SITE + "/room/abc/x");
  EXPECT_THAT(shell.calls_after(SETUP_CALLS), ElementsAre("build room-abc", "build room-abc"));
  EXPECT_EQ(shell.host.window("room-abc")->url, SITE + "/room/abc/x?is_desktop_app=true&lang=ar");
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-abc"));
}

TEST(OpenRoomWindow, AFailedBuildKeepsItsLabelAndTheEviction) {
  RunningShell shell;
  for (int i = 1; i <= 6; ++i) shell.open(SITE + "/room/r" + std::to_string(i));
  shell.host.fail_next_build("the view could not be created");

  ::testing::internal::CaptureStderr();
  shell.open(SITE + "/room/r7");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to open room window: the view could not be created\n");
  EXPECT_FALSE(shell.host.window("room-r1").has_value());
  EXPECT_FALSE(shell.host.window("room-r7").has_value());
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-r2", "room-r3", "room-r4", "room-r5", "room-r6", "room-r7"));

  // The stale label is pruned next time, so nothing more gives way.
  shell.open(SITE + "/room/r8");
  EXPECT_THAT(shell.calls_after(SETUP_CALLS + 8), ElementsAre("build room-r8"));
  EXPECT_THAT(shell.room_labels(), ElementsAre("room-r2", "room-r3", "room-r4", "room-r5", "room-r6", "room-r8"));
}

// Such a room would fail at the build; checked first, it costs no open room
// its window.
TEST(OpenRoomWindow, ALabelTheHostWouldRefuseLeavesEveryWindowAsItWas) {
  const std::pair<std::string, std::string> cases[] = {
      {"/room/a%20b", "room-a%20b"},
      {"/room/a b", "room-a%20b"},
      {"/room/v1.2", "room-v1.2"},
      {"/room/~abc", "room-~abc"},
      {"/room/a!b", "room-a!b"},
      {"/room/a@b", "room-a@b"},
      {"/room/\xC3\xA9", "room-%C3%A9"}, // the parser escapes it
  };
  for (const auto& [path, label] : cases) {
    SCOPED_TRACE(path);
    RunningShell shell;
    for (int i = 1; i <= 6; ++i) shell.open(SITE + "/room/r" + std::to_string(i));
    const auto windows = shell.host.window_labels();
    const auto rooms = shell.room_labels();

    ::testing::internal::CaptureStderr();
    shell.open(SITE + path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to open room window: invalid window label \"" + label + "\"\n");
    EXPECT_THAT(shell.calls_after(SETUP_CALLS + 6), IsEmpty());
    EXPECT_EQ(shell.host.window_labels(), windows);
    EXPECT_EQ(shell.room_labels(), rooms);
  }
}

// Whether another thread finds the registry's mutex taken (trying on the
// holding thread itself is undefined). try_lock may fail spuriously, so a free
// mutex needs one success among a few tries.
bool taken_elsewhere(std::mutex& mutex) {
  bool taken = true;
  std::thread([&] {
    for (int i = 0; i < 20 && taken; ++i) {
      if (mutex.try_lock()) {
        mutex.unlock();
        taken = false;
      }
    }
  }).join();
  return taken;
}

TEST(OpenRoomWindow, TheRegistryIsLockedFromListingToBuildingOnly) {
  RunningShell shell;
  for (int i = 1; i <= 6; ++i) shell.open(SITE + "/room/r" + std::to_string(i));
  auto& registry = host::App(shell.host).state<WinRegistry>();
  std::vector<std::pair<std::string, bool>> seen; // host call, registry locked
  shell.host.watch_calls(
      [&](std::string_view call) { seen.emplace_back(call, taken_elsewhere(registry.mutex)); });

  shell.open(SITE + "/room/r7"); // a new room: lists, evicts room-r1, builds
  shell.open(SITE + "/room/r7"); // an open room: only focused
  // The host's build looks the label up itself, in the same step as the build.
  EXPECT_THAT(seen, ElementsAre(Pair("find room-r7", false), Pair("list", true), Pair("find room-r1", true),
                                Pair("close room-r1", true), Pair("find room-r7", true),
                                Pair("build room-r7", true), Pair("find room-r7", false),
                                Pair("focus room-r7", false)));
}

TEST(OpenRoomWindow, DroppedRequestsLeaveNoTrace) {
  const std::string payloads[] = {
      "",
      "not json",
      R"({"URL":")" + SITE + R"(/room/a"})",
      R"({"url":1})",
      shell_test::url_payload("/room/a"),
      shell_test::url_payload("room/a"),
      shell_test::url_payload(""),
      shell_test::url_payload("https://example.com/room/a"),
      shell_test::url_payload("https://localhost./room/a"),
      shell_test::url_payload("file:///room/a"),
      shell_test::url_payload("https://exa mple.com/room/a"),
  };
  RunningShell shell;
  ::testing::internal::CaptureStderr();
  for (const auto& payload : payloads) shell.host.emit(EVENT_OPEN_WINDOW, payload);
  shell.host.wait_idle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(shell.calls_after(SETUP_CALLS), IsEmpty());
  EXPECT_THAT(shell.room_labels(), IsEmpty());
}

// Holds the worker at its first window lookup until released, so that every
// request emitted meanwhile is queued behind the one being handled.
class HeldWorker {
 public:
  explicit HeldWorker(host::testing::TestHost& host) {
    host.watch_calls([this](std::string_view) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return released_; });
    });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

std::string room_address(const std::string& room) {
  if (room == "foreign") return "https://example.com/room/x";
  if (room == "bad") return SITE + "/room/a%20b"; // a label the host refuses
  return SITE + "/room/" + room;
}

std::vector<std::string> built(const std::vector<std::string>& calls) {
  std::vector<std::string> labels;
  for (const auto& call : calls) {
    if (call.starts_with("build ")) labels.push_back(call.substr(6));
  }
  return labels;
}

struct BurstCase {
  std::string name;
  std::vector<std::string> open_before; // handled one by one before the burst
  std::vector<std::string> burst;       // queued behind one another
};

std::vector<BurstCase> burst_cases() {
  std::vector<std::string> distinct, cycling, mixed;
  for (int i = 0; i < 40; ++i) distinct.push_back("d" + std::to_string(i));
  for (int i = 0; i < 70; ++i) cycling.push_back("c" + std::to_string(i % 7));
  for (int i = 0; i < 60; ++i) {
    // Open rooms asked for again, new rooms, and requests that are dropped.
    const char* kinds[] = {"r1", "m", "foreign", "r3", "bad", "m"};
    std::string room = kinds[i % 6];
    mixed.push_back(room == "m" ? "m" + std::to_string(i / 3) : room);
  }
  const std::vector<std::string> six = {"r1", "r2", "r3", "r4", "r5", "r6"};
  return {{"distinct rooms from none open", {}, distinct},
          {"distinct rooms from six open", six, distinct},
          {"seven rooms over and over", six, cycling},
          {"open rooms, new ones and dropped requests", six, mixed},
          {"fewer new rooms than give way", six, {"r1", "n1", "r2", "n2", "r6"}}};
}

// A burst ends as if each request had been handled in turn, and no room is
// built that a request queued behind it would close again.
TEST(OpenRoomWindow, ABurstEndsAsRequestsInTurnAndBuildsOnlyWhatStays) {
  for (const auto& c : burst_cases()) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    RunningShell in_turn;
    for (const auto& room : c.open_before) in_turn.open(room_address(room));
    for (const auto& room : c.burst) in_turn.open(room_address(room));

    RunningShell burst;
    for (const auto& room : c.open_before) burst.open(room_address(room));
    const std::size_t before = burst.host.calls().size();
    {
      HeldWorker held(burst.host);
      for (const auto& room : c.burst) burst.host.emit(EVENT_OPEN_WINDOW, shell_test::url_payload(room_address(room)));
      held.release();
      burst.host.wait_idle();
    }
    burst.host.watch_calls(nullptr);
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(burst.host.window_labels(), in_turn.host.window_labels());
    EXPECT_EQ(burst.room_labels(), in_turn.room_labels());
    for (const auto& label : burst.room_labels()) {
      EXPECT_EQ(burst.host.window(label)->url, in_turn.host.window(label)->url) << label;
    }
    // Every room the burst built is still open, and was built once.
    auto built_by_burst = built(burst.calls_after(before));
    for (const auto& label : built_by_burst) EXPECT_TRUE(burst.host.window(label).has_value()) << label;
    std::ranges::sort(built_by_burst);
    EXPECT_EQ(std::ranges::adjacent_find(built_by_burst), built_by_burst.end());
    EXPECT_LE(burst.host.peak_window_count(), 1 + MAX_ROOM_WINDOWS);
  }
}

// A room left unbuilt because the queue would close it is built after all
// when the user closes a window meanwhile, and the queue no longer does.
TEST(OpenRoomWindow, AUserCloseDuringABurstBuildsWhatNowStays) {
  const std::vector<std::string> six = {"r1", "r2", "r3", "r4", "r5", "r6"};
  const std::vector<std::string> burst_rooms = {"a", "b", "c", "d", "e", "f", "g"};
  for (const bool close_first : {false, true}) {
    SCOPED_TRACE(close_first ? "a room closed during the burst" : "no close");
    RunningShell in_turn;
    RunningShell burst;
    for (const auto& room : six) {
      in_turn.open(room_address(room));
      burst.open(room_address(room));
    }
    // In turn: the user closes "b" once "a" and "b" are open, which leaves
    // "a" open in the end; without that, "g" closes it.
    for (std::size_t i = 0; i < burst_rooms.size(); ++i) {
      if (close_first && i == 2) in_turn.host.user_close("room-b");
      in_turn.open(room_address(burst_rooms[i]));
    }
    // The burst: "a" is weighed with "g" closing it and left unbuilt; the user
    // closes "b" while "c" is handled.
    std::mutex mutex;
    std::condition_variable changed;
    int lists = 0;
    bool go = false;
    burst.host.watch_calls([&](std::string_view call) {
      std::unique_lock lock(mutex);
      if (call == "list") ++lists;
      changed.notify_all();
      if (lists == 3 && call == "list") changed.wait(lock, [&] { return go; });
    });
    {
      std::unique_lock lock(mutex);
      for (const auto& room : burst_rooms) burst.host.emit(EVENT_OPEN_WINDOW, shell_test::url_payload(room_address(room)));
      changed.wait(lock, [&] { return lists == 3; });
      if (close_first) burst.host.user_close("room-b");
      go = true;
    }
    changed.notify_all();
    burst.host.wait_idle();
    burst.host.watch_calls(nullptr);

    // A room built late is built after the one being handled then.
    auto sorted = [](std::vector<std::string> labels) {
      std::ranges::sort(labels);
      return labels;
    };
    EXPECT_EQ(sorted(burst.host.window_labels()), sorted(in_turn.host.window_labels()));
    EXPECT_EQ(burst.room_labels(), in_turn.room_labels());
    EXPECT_EQ(burst.host.window("room-a").has_value(), close_first);
  }
}

} // namespace
} // namespace varnel
