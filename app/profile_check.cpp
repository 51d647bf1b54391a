#include "app/profile_check.hpp"

#include <utility>

namespace varnel {

ProfileVerdict check_profile_folders(const os::ProfileFolders& folders) {
  auto refuse = [](const char* message, const os::FolderState& folder) {
    return ProfileVerdict{.start = false, .line = std::pair{message + folder.path, *folder.unusable}};
  };
  // Whatever the other folders: WebKitGTK 2.50 crashes in
  // webkit_web_context_add_path_to_sandbox on a home folder it cannot
  // resolve, even when every folder it writes in lies elsewhere. Once the
  // engine starts without one, only the folders below need to be usable.
  if (folders.home.unusable) return refuse("cannot use the home folder ", folders.home);
  for (const auto& [message, folder] : {std::pair{"cannot use the data folder ", &folders.data},
                                        std::pair{"cannot use the cache folder ", &folders.cache},
                                        std::pair{"cannot use the downloads folder ", &folders.downloads}}) {
    if (*folder && (*folder)->unusable) return refuse(message, **folder);
  }
  if (folders.data && !folders.data->writable) {
    return {.line = std::pair{"cannot write in the data folder " + folders.data->path,
                              "sign-ins and permission answers will not be kept"}};
  }
  return {};
}

} // namespace varnel
