// The folders the shell and its engine keep their files in, made where
// missing and probed before the engine starts: the engine ends the process,
// with no word on why, when one of them cannot be used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel::os {

// What the file system lets the shell do with a folder.
struct FolderState {
  std::string path;
  // Why the folder cannot be used, in the system's words; none when it can.
  std::optional<std::string> unusable;
  // Whether files can be made there (for a folder made only when needed: in
  // the nearest of its parents that exists).
  bool writable = false;
};

// The user's home folder at `path`: usable when it is a folder that can be searched.
FolderState probe_home_folder(const std::string& path);

// The folder at `path`, made with its missing parents (for the user alone)
// where it does not exist: usable when it is a folder that can be read and searched.
FolderState make_folder(const std::string& path);

// A folder that is made only when needed, at `path`: usable when it is a
// folder, or when the nearest of its parents that exists is one. Nothing is made.
FolderState probe_folder_to_make(const std::string& path);

struct ProfileFolders {
  FolderState home;
  // Left out when the home folder cannot be used.
  std::optional<FolderState> data;      // <data folder>/<identifier>
  std::optional<FolderState> cache;     // <cache folder>/<identifier>
  std::optional<FolderState> downloads; // where downloads are saved
};

// The home folder, as the engine reads it, then the profile's data and cache
// folders for `identifier` (made where missing) and the downloads folder.
// Nothing is made when the home folder cannot be used: the shell never makes
// a home folder, nor anything inside one that is not there.
ProfileFolders prepare_profile_folders(std::string_view identifier);

} // namespace varnel::os
