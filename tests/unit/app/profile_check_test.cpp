/*
 * Feeds made-up folder states to the profile check and compares its verdict: whether the shell may
 * start, and which line it reports, if any. Each row of the table edits its own copy of a fully
 * usable profile, so a row states only what differs from the good case and cannot affect the next
 * one.
 */
#include "app/profile_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace varnel {
namespace {

os::ProfileFolders usable() {
  auto folder = [](std::string path) { return os::FolderState{.path = std::move(path), .unusable = std::nullopt, .writable = true}; };
  return {.home = folder("/h"), .data = folder("/h/data/id"), .cache = folder("/h/cache/id"),
          .downloads = folder("/h/Downloads")};
}

TEST(ProfileCheck, NamesTheFirstFolderThatCannotBeUsedAndWarnsOfAReadOnlyDataFolder) {
  struct Case {
    const char* name;
    std::function<void(os::ProfileFolders&)> change;
    bool start;
    // First what cannot be done and with which folder, then the reason or the consequence; empty
    // when nothing is to be reported.
    std::optional<std::pair<std::string, std::string>> line;
  };
  using Line = std::pair<std::string, std::string>;
  const Case cases[] = {
      {"all usable", [](auto&) {}, true, std::nullopt},
      {"home missing, nothing else probed",
       [](auto& f) {
         f.home.unusable = "No such file or directory";
         // Empty optionals stand for folders that were not probed, so the check has to settle on
         // the home folder without reading them.
         f.data = f.cache = f.downloads = std::nullopt;
       },
       false, Line{"cannot use the home folder /h", "No such file or directory"}},
      {"home before the others",
       [](auto& f) {
         f.home.unusable = "Permission denied";
         // Two folders fail here, yet the one line expected is the home folder's, "Permission
         // denied" and not "Not a directory".
         f.data->unusable = "Not a directory";
       },
       false, Line{"cannot use the home folder /h", "Permission denied"}},
      {"data a file", [](auto& f) { f.data->unusable = "Not a directory"; }, false,
       Line{"cannot use the data folder /h/data/id", "Not a directory"}},
      {"cache cannot be made", [](auto& f) { f.cache->unusable = "Read-only file system"; }, false,
       Line{"cannot use the cache folder /h/cache/id", "Read-only file system"}},
      {"downloads under a file", [](auto& f) { f.downloads->unusable = "Not a directory"; }, false,
       Line{"cannot use the downloads folder /h/Downloads", "Not a directory"}},
      {"data read-only", [](auto& f) { f.data->writable = false; }, true,
       Line{"cannot write in the data folder /h/data/id", "sign-ins and permission answers will not be kept"}},
      {"an unusable folder outweighs a read-only data folder",
       [](auto& f) {
         // Alone, this would start with a warning. The unusable cache turns the verdict to no
         // start, and its line takes the place of the warning.
         f.data->writable = false;
         f.cache->unusable = "Not a directory";
       },
       false, Line{"cannot use the cache folder /h/cache/id", "Not a directory"}},
      // Nothing the user keeps is lost there.
      {"home, cache and downloads read-only",
       [](auto& f) { f.home.writable = f.cache->writable = f.downloads->writable = false; }, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::ProfileFolders folders = usable();
    c.change(folders);
    const ProfileVerdict verdict = check_profile_folders(folders);
    EXPECT_EQ(verdict.start, c.start);
    EXPECT_EQ(verdict.line, c.line);
  }
}

} // namespace
} // namespace varnel
