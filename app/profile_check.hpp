// Whether the shell may start with the folders the file system gave it, and
// the line it writes about them.
#pragma once

#include "platform/os/profile_folders.hpp"

#include <optional>
#include <string>
#include <utility>

namespace varnel {

struct ProfileVerdict {
  bool start = true;
  // A message and its description, for one line on the standard error stream.
  std::optional<std::pair<std::string, std::string>> line;
};

// A folder that cannot be used ends the start, the first one named in order
// (home, data, cache, downloads); a data folder that cannot be written in
// lets the shell start, saying what will be lost.
ProfileVerdict check_profile_folders(const os::ProfileFolders& folders);

} // namespace varnel
