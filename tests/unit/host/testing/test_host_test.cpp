// Page events and host names: the promises of every host that the shell's
// tests rely on.
#include "platform/host/page_channel/host_names.hpp"
#include "platform/host/testing/test_host.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <thread>
#include <vector>

namespace varnel {
namespace {

// The four marks are the hyphen, underscore, slash and colon. Letters and digits beyond ASCII
// count too, while an empty name and a cut-off UTF-8 sequence are refused.
TEST(HostNames, LettersDigitsAndFourMarks) {
  const std::pair<std::string, bool> cases[] = {
      {"main", true},
      {"room-abc", true},
      {"room-A_1/b:c", true},
      {"room-\xC3\xA9t\xC3\xA9", true},    // é is a letter
      {"room-\xD9\xA3", true},             // ARABIC-INDIC DIGIT THREE
      {"room-a%20b", false},
      {"room-v1.2", false},
      {"room-~x", false},
      {"room a", false},
      {"room-\xE2\x80\x8B", false},        // ZERO WIDTH SPACE
      {"room-\xC3", false},                // broken UTF-8
      {"", false},
  };
  for (const auto& [name, valid] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(host::is_valid_host_name(name), valid);
  }
}

TEST(TestHost, DeliversOnOneWorkerThreadOneAtATime) {
  host::testing::TestHost host;
  std::atomic<int> running = 0;
  std::atomic<int> overlaps = 0;
  std::atomic<int> delivered = 0;
  // The set has no lock of its own, so the test reads it only after the host has gone idle.
  std::set<std::thread::id> threads; // written by the worker only
  auto handler = [&](std::string_view) {
    // fetch_add returns the count before this call, so anything but 0 means that another delivery
    // was still inside the handler.
    if (running.fetch_add(1) != 0) ++overlaps;
    threads.insert(std::this_thread::get_id());
    // Yielding while counted as running gives a second delivery the chance to overlap, if the host
    // allowed one.
    std::this_thread::yield();
    running.fetch_sub(1);
    ++delivered;
  };
  ASSERT_FALSE(host.listen("a", handler).has_value());
  ASSERT_FALSE(host.listen("b", handler).has_value());

  std::vector<std::thread> emitters;
  for (int t = 0; t < 4; ++t) {
    emitters.emplace_back([&] {
      // Odd rounds go to "a" and even ones to "b", 50 each per thread, so 4 threads make 400
      // deliveries through the one shared handler.
      for (int i = 0; i < 100; ++i) host.emit(i % 2 ? "a" : "b", "{}");
    });
  }
  for (auto& e : emitters) e.join();
  host.wait_idle();

  EXPECT_EQ(delivered, 400);
  EXPECT_EQ(overlaps, 0);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// A handler runs under the listener-table lock, so registering meanwhile waits.
TEST(TestHost, ListenWaitsForARunningHandler) {
  host::testing::TestHost host;
  std::latch entered(1);
  std::latch release(1);
  ASSERT_FALSE(host.listen("a", [&](std::string_view) {
                     entered.count_down();
                     release.wait();
                   }).has_value());
  host.emit("a", "{}");
  // Only once the handler is inside is the lock surely held when the other thread tries to listen.
  entered.wait();

  std::atomic<bool> listened = false;
  std::thread other([&] {
    EXPECT_FALSE(host.listen("b", [](std::string_view) {}).has_value());
    listened = true;
  });
  // Gives the other thread time to get through, were nothing holding it back. A thread that starts
  // late cannot fail the check below.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(listened);
  // Must come before the join: listen returns only after the handler does, so joining first would
  // hang.
  release.count_down();
  other.join();
  EXPECT_TRUE(listened);
  host.wait_idle();
}

} // namespace
} // namespace varnel
