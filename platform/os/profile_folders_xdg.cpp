/*
 * Checks each folder with real file system calls and records the result in a FolderState. The home
 * folder is probed first, and its failure ends the work before anything is created. Data and cache
 * folders are then made, while the downloads folder is only looked up through its parents.
 * Failures carry the text of errno, so each is read straight after the call that set it.
 */
#include "platform/os/profile_folders.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace varnel::os {
namespace {

std::string description(int error) { return std::generic_category().message(error); }

// Whether `path` is a folder, or the system's description of why not.
std::optional<std::string> not_a_folder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return description(errno);
  if (!S_ISDIR(info.st_mode)) return description(ENOTDIR);
  return std::nullopt;
}

std::string in_folder(const char* base, std::string_view name) {
  // The name is copied into a string because a string_view need not end in NUL, which GLib
  // requires.
  char* path = g_build_filename(base, std::string(name).c_str(), nullptr);
  std::string joined = path;
  g_free(path);
  return joined;
}

// Where downloads are saved: the user's download folder, or Downloads in the home folder.
std::string download_folder() {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  return in_folder(g_get_home_dir(), "Downloads");
}

} // namespace

FolderState probe_home_folder(const std::string& path) {
  FolderState state{.path = path, .unusable = not_a_folder(path)};
  // On a folder, X_OK asks for permission to search it, that is, to reach entries inside.
  if (!state.unusable && ::access(path.c_str(), X_OK) != 0) state.unusable = description(errno);
  state.writable = !state.unusable && ::access(path.c_str(), W_OK) == 0;
  return state;
}

FolderState make_folder(const std::string& path) {
  FolderState state{.path = path, .unusable = std::nullopt};
  // Succeeds for a folder that already exists and leaves its mode alone; 0700 applies only to
  // those created here.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    state.unusable = description(errno);
  } else if (::access(path.c_str(), R_OK | X_OK) != 0) {
    state.unusable = description(errno);
  }
  state.writable = !state.unusable && ::access(path.c_str(), W_OK) == 0;
  return state;
}

FolderState probe_folder_to_make(const std::string& path) {
  FolderState state{.path = path, .unusable = std::nullopt};
  std::string nearest = path;
  struct stat info {};
  // Climbs until something exists. With only /a present, /a/b/c fails, then /a/b, and /a ends the
  // loop.
  while (::stat(nearest.c_str(), &info) != 0) {
    // Saved now, since the GLib calls below may overwrite errno.
    const int error = errno;
    char* parent = g_path_get_dirname(nearest.c_str());
    // The dirname of "/" is "/" again, so an unchanged path means there is no parent left to try.
    const bool at_top = nearest == parent;
    nearest = parent;
    g_free(parent);
    // Only a missing entry justifies climbing; an error such as denied access is reported at once.
    if (error != ENOENT || at_top) {
      state.unusable = description(error);
      return state;
    }
  }
  if (!S_ISDIR(info.st_mode)) {
    state.unusable = description(ENOTDIR);
    return state;
  }
  state.writable = ::access(nearest.c_str(), W_OK) == 0;
  return state;
}

ProfileFolders prepare_profile_folders(std::string_view identifier) {
  ProfileFolders folders;
  folders.home = probe_home_folder(g_get_home_dir());
  if (folders.home.unusable) return folders;
  folders.data = make_folder(in_folder(g_get_user_data_dir(), identifier));
  folders.cache = make_folder(in_folder(g_get_user_cache_dir(), identifier));
  folders.downloads = probe_folder_to_make(download_folder());
  return folders;
}

} // namespace varnel::os
