/*
 * Chooses between reloading and the recovery page from the time since the window's previous death.
 */
#include "platform/host/pages/renderer_crashes.hpp"

namespace varnel::host {

namespace {
constexpr std::chrono::minutes REPEAT_WINDOW{1};
}

CrashResponse on_renderer_crash(RendererCrashes& crashes, std::chrono::steady_clock::time_point now) {
  const bool again = crashes.last && now - *crashes.last < REPEAT_WINDOW;
  // Stored on a repeat too, so deaths 50 seconds apart all count as repeats.
  crashes.last = now;
  return again ? CrashResponse::show_recovery_page : CrashResponse::reload;
}

} // namespace varnel::host
