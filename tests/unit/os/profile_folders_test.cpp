/*
 * Checks how folders are probed and made, against a real folder tree built afresh for each test.
 * The tree holds one folder and one plain file, so a path can be usable, missing, or blocked by a
 * file at its end or further up. Probing must leave the tree as it was; only make_folder may add
 * to it.
 */
#include "platform/os/profile_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using varnel::os::FolderState;

// These are the system's own error texts, compared word for word.
constexpr const char* MISSING = "No such file or directory";
constexpr const char* NOT_A_FOLDER = "Not a directory";

class ProfileFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; the removal below clears
    // what an earlier run with the same id left behind.
    root_ = fs::temp_directory_path() / ("varnel-folders-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "folder");
    std::ofstream(root_ / "file") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string at(const std::string& relative) const { return (root_ / relative).string(); }

  fs::path root_;
};

// An unusable of nullopt means that the folder can be used; otherwise it is the exact reason
// expected.
struct Case {
  const char* path;
  std::optional<std::string> unusable;
};

TEST_F(ProfileFolders, AHomeFolderMustBeAFolderThatIsThere) {
  for (const Case& c : {Case{"folder", std::nullopt}, Case{"missing", MISSING}, Case{"file", NOT_A_FOLDER},
                        Case{"file/below", NOT_A_FOLDER}}) {
    SCOPED_TRACE(c.path);
    const FolderState home = varnel::os::probe_home_folder(at(c.path));
    EXPECT_EQ(home.path, at(c.path));
    EXPECT_EQ(home.unusable, c.unusable);
    // Probing a missing home folder must not create it.
    EXPECT_FALSE(fs::exists(at("missing")));
  }
}

// Made for the user alone, parents included; a file in the way is refused,
// not replaced.
TEST_F(ProfileFolders, MakesAMissingFolderWithItsParents) {
  const FolderState made = varnel::os::make_folder(at("share/deeper/id"));
  EXPECT_EQ(made.unusable, std::nullopt);
  EXPECT_TRUE(made.writable);
  EXPECT_TRUE(fs::is_directory(at("share/deeper/id")));
  for (const char* folder : {"share", "share/deeper/id"}) {
    // The mask drops the set-id and sticky bits, which a new folder may inherit from its parent,
    // and leaves the plain rwx bits to compare.
    EXPECT_EQ(fs::status(at(folder)).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  // A folder already there is a success, not an error.
  for (const Case& c : {Case{"folder", std::nullopt}, Case{"file", NOT_A_FOLDER}, Case{"file/id", NOT_A_FOLDER}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(varnel::os::make_folder(at(c.path)).unusable, c.unusable);
  }
  EXPECT_TRUE(fs::is_regular_file(at("file")));
}

// A downloads folder is made with the first download: here it is only
// looked at, and anything but a file on its way may still become it.
TEST_F(ProfileFolders, AFolderToMakeLaterIsOnlyLookedAt) {
  // For "missing/deeper/Downloads" the nearest thing that exists is the root folder, so it could
  // still be made. For "file/deeper/Downloads" it is a plain file, so it could not.
  for (const Case& c : {Case{"folder", std::nullopt}, Case{"folder/Downloads", std::nullopt},
                        Case{"missing/deeper/Downloads", std::nullopt}, Case{"file", NOT_A_FOLDER},
                        Case{"file/Downloads", NOT_A_FOLDER}, Case{"file/deeper/Downloads", NOT_A_FOLDER}}) {
    SCOPED_TRACE(c.path);
    const FolderState downloads = varnel::os::probe_folder_to_make(at(c.path));
    EXPECT_EQ(downloads.path, at(c.path));
    EXPECT_EQ(downloads.unusable, c.unusable);
  }
  EXPECT_FALSE(fs::exists(at("folder/Downloads")));
  EXPECT_FALSE(fs::exists(at("missing")));
}

} // namespace
