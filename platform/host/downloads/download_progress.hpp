// The progress of every running download as one figure, as a launcher shows it
// on the application's icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace varnel::host {

struct DownloadProgress {
  std::uint64_t received = 0;
  std::uint64_t expected = 0; // 0: the server did not say
  double estimate = 0;        // the engine's own guess, 0 to 1
};

// Bytes received over bytes expected, from 0 to 1. A download of unknown
// length has no bytes to weigh, so then each counts alike by its estimate.
// nullopt when nothing runs: the launcher hides the bar.
std::optional<double> combined_progress(std::span<const DownloadProgress> running);

} // namespace varnel::host
