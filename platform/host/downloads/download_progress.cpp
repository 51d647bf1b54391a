/*
 * Picks one measure for the whole set, bytes or estimates, and never mixes them.
 */
#include "platform/host/downloads/download_progress.hpp"

#include <algorithm>

namespace varnel::host {

std::optional<double> combined_progress(std::span<const DownloadProgress> running) {
  if (running.empty()) return std::nullopt;
  // A single unknown length moves all to estimates; otherwise the divisor below is above zero.
  const bool lengths_known =
      std::ranges::all_of(running, [](const DownloadProgress& d) { return d.expected > 0; });
  double fraction = 0;
  if (lengths_known) {
    double received = 0;
    double expected = 0;
    for (const DownloadProgress& d : running) {
      // Capped so that one overrun cannot hide another's lag: 150 of 100 and 0 of 100 give 0.5,
      // not 0.75.
      received += static_cast<double>(std::min(d.received, d.expected));
      expected += static_cast<double>(d.expected);
    }
    fraction = received / expected;
  } else {
    for (const DownloadProgress& d : running) fraction += std::clamp(d.estimate, 0.0, 1.0);
    fraction /= static_cast<double>(running.size());
  }
  return std::clamp(fraction, 0.0, 1.0);
}

} // namespace varnel::host
