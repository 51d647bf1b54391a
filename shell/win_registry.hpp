// The room windows the opener has built, managed by the host for the whole run.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace varnel {

struct WinRegistry {
  std::mutex mutex; // guards room_labels; the only lock the shell takes
  std::vector<std::string> room_labels; // oldest first; may hold labels of closed windows
};

} // namespace varnel
