#include "platform/host/pages/renderer_crashes.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RendererCrashes, SecondDeathWithinAMinuteShowsRecovery) {
  const Clock::time_point start{};
  const struct {
    const char* name;
    std::chrono::milliseconds second_after;
    CrashResponse second;
  } cases[] = {
      {"at once", 0ms, CrashResponse::show_recovery_page},
      {"just inside the minute", 59'999ms, CrashResponse::show_recovery_page},
      {"a minute later", 60'000ms, CrashResponse::reload},
      {"much later", 3'600'000ms, CrashResponse::reload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RendererCrashes crashes;
    EXPECT_EQ(on_renderer_crash(crashes, start), CrashResponse::reload);
    EXPECT_EQ(on_renderer_crash(crashes, start + c.second_after), c.second);
  }
}

// The minute counts from the latest death, whatever answer it got: a page
// reloaded from the recovery page that dies at once again stays stopped,
// and one that ran for a while is reloaded again.
TEST(RendererCrashes, CountsFromTheLatestDeath) {
  const Clock::time_point start{};
  RendererCrashes crashes;
  EXPECT_EQ(on_renderer_crash(crashes, start), CrashResponse::reload);
  EXPECT_EQ(on_renderer_crash(crashes, start + 40s), CrashResponse::show_recovery_page);
  EXPECT_EQ(on_renderer_crash(crashes, start + 80s), CrashResponse::show_recovery_page);
  EXPECT_EQ(on_renderer_crash(crashes, start + 150s), CrashResponse::reload);
  EXPECT_EQ(on_renderer_crash(crashes, start + 151s), CrashResponse::show_recovery_page);
}

TEST(RendererCrashes, WindowsCountApart) {
  const Clock::time_point start{};
  RendererCrashes main;
  RendererCrashes room;
  EXPECT_EQ(on_renderer_crash(main, start), CrashResponse::reload);
  EXPECT_EQ(on_renderer_crash(room, start + 1s), CrashResponse::reload);
}

} // namespace
} // namespace varnel::host
