// The room windows the opener has built, managed by the host for the whole run.
#pragma once

#include "platform/url/url.hpp"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace varnel {

struct WinRegistry {
  std::mutex mutex; // guards the fields below; the only lock the shell takes
  std::vector<std::string> room_labels; // oldest first; may hold labels of closed windows
  // Listed rooms not built yet, with their addresses: requests already queued
  // behind them would close them again. They count as open until then.
  std::map<std::string, url::Url> unbuilt;
};

} // namespace varnel
