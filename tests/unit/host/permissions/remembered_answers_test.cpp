// The answers file: what it reads, and that saving never loses an answer,
// whether another shell saves beside this one or the file cannot be read.
#include "platform/host/permissions/remembered_answers.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using enum SiteCapability;

const std::string A = "https://a.example";
const std::string B = "https://b.example";

TEST(RememberedAnswers, ReadLinesEndedAsOnAnySystem) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"LF", "allow notifications " + A + "\ndeny camera " + B + "\n"},
      {"CRLF", "allow notifications " + A + "\r\ndeny camera " + B + "\r\n"},
      {"CRLF after a byte order mark", "\xEF\xBB\xBF" "allow notifications " + A + "\r\ndeny camera " + B + "\r\n"},
      {"mixed, last line unended", "allow notifications " + A + "\r\n\r\ndeny camera " + B},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RememberedAnswers read = parse_remembered_answers(c.text);
    EXPECT_EQ(find_answer(read, A, notifications), SiteAnswer::allow);
    EXPECT_EQ(find_answer(read, B, camera), SiteAnswer::deny);
    EXPECT_EQ(read.answers.size(), 2u);
  }
}

TEST(RememberedAnswers, MergeReplacesTheSameQuestionAndKeepsEveryOtherLine) {
  const std::string text = "allow camera " + A + "\r\n" +
                           "allow geolocation " + A + "\n" + // a later version's: kept, not read
                           "deny notifications " + B + "\n" +
                           "allow camera " + A + "\n"; // the same question twice
  const std::map<RememberedAnswers::Key, SiteAnswer> given = {{{A, camera}, SiteAnswer::deny},
                                                              {{B, microphone}, SiteAnswer::allow}};
  const std::string merged = merge_remembered_answers(text, given);
  const RememberedAnswers read = parse_remembered_answers(merged);
  EXPECT_EQ(find_answer(read, A, camera), SiteAnswer::deny);
  EXPECT_EQ(find_answer(read, B, notifications), SiteAnswer::deny);
  EXPECT_EQ(find_answer(read, B, microphone), SiteAnswer::allow);
  EXPECT_EQ(read.answers.size(), 3u);
  EXPECT_NE(merged.find("allow geolocation " + A + "\n"), std::string::npos) << merged;
  EXPECT_EQ(merged.find("allow camera"), std::string::npos) << merged;
}

class AnswersFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-answers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    path_ = (root_ / "site-permissions").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, ignored);
    fs::remove_all(root_, ignored);
  }

  void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // What a shell started now would read.
  RememberedAnswers fresh() const {
    RememberedAnswers read;
    EXPECT_EQ(load_remembered_answers(path_, read), std::nullopt);
    return read;
  }

  fs::path root_;
  std::string path_;
};

TEST_F(AnswersFile, TwoShellsOnOneProfileKeepEachOthersAnswers) {
  RememberedAnswers first, second;
  ASSERT_EQ(load_remembered_answers(path_, first), std::nullopt); // absent: no answers, no error
  ASSERT_EQ(load_remembered_answers(path_, second), std::nullopt);

  remember(first, A, notifications, SiteAnswer::allow);
  ASSERT_EQ(save_remembered_answers(path_, first), std::nullopt);
  remember(second, B, camera, SiteAnswer::deny);
  ASSERT_EQ(save_remembered_answers(path_, second), std::nullopt);

  EXPECT_EQ(find_answer(fresh(), A, notifications), SiteAnswer::allow);
  EXPECT_EQ(find_answer(fresh(), B, camera), SiteAnswer::deny);
  EXPECT_EQ(find_answer(second, A, notifications), SiteAnswer::allow); // learnt on saving

  // The same question answered in both: the later answer stands.
  remember(first, B, camera, SiteAnswer::allow);
  ASSERT_EQ(save_remembered_answers(path_, first), std::nullopt);
  remember(second, A, microphone, SiteAnswer::deny);
  ASSERT_EQ(save_remembered_answers(path_, second), std::nullopt);
  const RememberedAnswers read = fresh();
  EXPECT_EQ(find_answer(read, B, camera), SiteAnswer::allow);
  EXPECT_EQ(find_answer(read, A, microphone), SiteAnswer::deny);
  EXPECT_EQ(read.answers.size(), 3u);

  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2) // the file and its lock
      << "a temporary file was left behind";
}

// A shell decides from the latest answer in the file, whoever wrote it:
// another shell's save, the user's own edit in place, the file deleted.
TEST_F(AnswersFile, ADecisionFollowsTheLatestAnswerInTheFile) {
  RememberedAnswers first, second;
  ASSERT_EQ(load_remembered_answers(path_, first), std::nullopt);
  ASSERT_EQ(load_remembered_answers(path_, second), std::nullopt);
  remember(first, A, camera, SiteAnswer::allow);
  remember(first, A, microphone, SiteAnswer::allow);
  ASSERT_EQ(save_remembered_answers(path_, first), std::nullopt);

  ASSERT_EQ(refresh_remembered_answers(path_, second), std::nullopt);
  EXPECT_EQ(find_answer(second, A, camera), SiteAnswer::allow);
  remember(second, A, camera, SiteAnswer::deny);
  remember(second, A, microphone, SiteAnswer::deny);
  ASSERT_EQ(save_remembered_answers(path_, second), std::nullopt);

  ASSERT_EQ(refresh_remembered_answers(path_, first), std::nullopt);
  EXPECT_EQ(find_answer(first, A, camera), SiteAnswer::deny);
  EXPECT_EQ(find_answer(first, A, microphone), SiteAnswer::deny);

  // Written in place, as an editor may, to the same size and with its old
  // modification time put back.
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  const std::string edited = "deny camera " + A + "\ndeny microphone " + B + "\n";
  ASSERT_EQ(edited.size(), contents().size());
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file << edited;
  }
  const timespec times[] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  ASSERT_EQ(refresh_remembered_answers(path_, first), std::nullopt);
  EXPECT_EQ(find_answer(first, A, microphone), std::nullopt);
  EXPECT_EQ(find_answer(first, B, microphone), SiteAnswer::deny);

  // Deleted: every answer goes, but one not yet saved still counts.
  remember(first, B, notifications, SiteAnswer::allow);
  fs::remove(path_);
  ASSERT_EQ(refresh_remembered_answers(path_, first), std::nullopt);
  EXPECT_EQ(find_answer(first, A, camera), std::nullopt);
  EXPECT_EQ(find_answer(first, B, notifications), SiteAnswer::allow);
}

// The file is looked at before every decision: one that cannot be read is
// told once, and read again as soon as it changes.
TEST_F(AnswersFile, AFileThatCannotBeReadIsToldOnceUntilItChanges) {
  write("deny camera " + A + "\n");
  RememberedAnswers shell;
  ASSERT_EQ(load_remembered_answers(path_, shell), std::nullopt);
  fs::rename(path_, path_ + ".aside");
  fs::create_symlink(fs::path(path_).filename(), path_); // a loop of links
  EXPECT_NE(refresh_remembered_answers(path_, shell), std::nullopt);
  EXPECT_EQ(refresh_remembered_answers(path_, shell), std::nullopt);
  EXPECT_EQ(find_answer(shell, A, camera), SiteAnswer::deny); // what was known still counts

  fs::remove(path_);
  fs::rename(path_ + ".aside", path_);
  write("allow camera " + A + "\n");
  ASSERT_EQ(refresh_remembered_answers(path_, shell), std::nullopt);
  EXPECT_EQ(find_answer(shell, A, camera), SiteAnswer::allow);
}

TEST_F(AnswersFile, ManyShellsSavingAtOnceLoseNoAnswer) {
  constexpr int SHELLS = 4;
  constexpr int ANSWERS = 10;
  std::vector<std::thread> shells;
  for (int shell = 0; shell < SHELLS; ++shell) {
    shells.emplace_back([this, shell] {
      RememberedAnswers own;
      for (int i = 0; i < ANSWERS; ++i) {
        remember(own, "https://s" + std::to_string(shell) + "-" + std::to_string(i) + ".example", camera,
                 SiteAnswer::deny);
        EXPECT_EQ(save_remembered_answers(path_, own), std::nullopt);
      }
    });
  }
  for (auto& shell : shells) shell.join();
  EXPECT_EQ(fresh().answers.size(), static_cast<std::size_t>(SHELLS * ANSWERS));
}

// The file is read again only once the lock is held: what the other shell
// saved while it held the lock is kept.
TEST_F(AnswersFile, SavingWaitsForTheOtherShellsLock) {
  const int lock = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  RememberedAnswers waiting;
  remember(waiting, B, camera, SiteAnswer::deny);
  std::optional<std::string> error = "not run";
  std::thread saver([&] { error = save_remembered_answers(path_, waiting); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  write("allow notifications " + A + "\n");
  ::close(lock);
  saver.join();

  ASSERT_EQ(error, std::nullopt);
  const RememberedAnswers read = fresh();
  EXPECT_EQ(find_answer(read, A, notifications), SiteAnswer::allow);
  EXPECT_EQ(find_answer(read, B, camera), SiteAnswer::deny);
}

// A file that exists but cannot be read holds answers this shell cannot
// see: it is left alone, and the new answer waits for the next save.
TEST_F(AnswersFile, AFileThatCannotBeReadIsNeverSavedOver) {
  struct Case {
    const char* name;
    bool needs_permission_checks;
    void (*spoil)(const std::string& path);
    void (*mend)(const std::string& path);
  };
  const Case cases[] = {
      {"no permission to read", true, [](const std::string& path) { fs::permissions(path, fs::perms::none); },
       [](const std::string& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); }},
      {"a loop of links in its place", false,
       [](const std::string& path) {
         fs::rename(path, path + ".aside");
         fs::create_symlink(fs::path(path).filename(), path);
       },
       [](const std::string& path) {
         fs::remove(path);
         fs::rename(path + ".aside", path);
       }},
  };
  const std::string earlier = "deny camera " + A + "\r\ndeny microphone " + A + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permission_checks && ::geteuid() == 0) continue; // root reads every file
    write(earlier);
    c.spoil(path_);

    RememberedAnswers shell;
    remember(shell, B, notifications, SiteAnswer::allow);
    EXPECT_NE(load_remembered_answers(path_, shell), std::nullopt);
    EXPECT_NE(save_remembered_answers(path_, shell), std::nullopt);
    EXPECT_EQ(find_answer(shell, B, notifications), SiteAnswer::allow); // still counts in this run

    c.mend(path_);
    EXPECT_EQ(contents(), earlier);
    ASSERT_EQ(save_remembered_answers(path_, shell), std::nullopt);
    const RememberedAnswers read = fresh();
    EXPECT_EQ(find_answer(read, A, camera), SiteAnswer::deny);
    EXPECT_EQ(find_answer(read, A, microphone), SiteAnswer::deny);
    EXPECT_EQ(find_answer(read, B, notifications), SiteAnswer::allow);
    fs::remove(path_);
  }
}

TEST_F(AnswersFile, WithoutTheLockNothingIsSavedAndTheAnswerWaits) {
  write("deny camera " + A + "\n");
  RememberedAnswers shell;
  ASSERT_EQ(load_remembered_answers(path_, shell), std::nullopt);
  remember(shell, B, notifications, SiteAnswer::allow);
  fs::create_directory(path_ + ".lock"); // a lock that cannot be opened

  EXPECT_NE(save_remembered_answers(path_, shell), std::nullopt);
  EXPECT_EQ(contents(), "deny camera " + A + "\n");
  EXPECT_EQ(find_answer(shell, B, notifications), SiteAnswer::allow);
  EXPECT_EQ(find_answer(shell, A, camera), SiteAnswer::deny);

  fs::remove(path_ + ".lock");
  ASSERT_EQ(save_remembered_answers(path_, shell), std::nullopt);
  EXPECT_EQ(find_answer(fresh(), B, notifications), SiteAnswer::allow);
  EXPECT_EQ(find_answer(fresh(), A, camera), SiteAnswer::deny);
}

} // namespace
} // namespace varnel::host
