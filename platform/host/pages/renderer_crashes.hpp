// What a window does when its web process dies or stops answering.
#pragma once

#include <chrono>
#include <optional>

namespace varnel::host {

enum class CrashResponse { reload, show_recovery_page };

// How long a web process that the engine reports as not answering (itself
// after a few seconds with no answer) gets before it is ended. A page that
// loops holds every window its process serves, the shell's input with them.
inline constexpr std::chrono::seconds UNANSWERED_LIMIT{5};

// One window's renderer deaths, for its whole life.
struct RendererCrashes {
  std::optional<std::chrono::steady_clock::time_point> last;
};

// A first death reloads the page at once. A page whose renderer dies again
// within a minute would only die again on reload, so it gets the recovery
// page instead and the user decides.
CrashResponse on_renderer_crash(RendererCrashes& crashes, std::chrono::steady_clock::time_point now);

} // namespace varnel::host
