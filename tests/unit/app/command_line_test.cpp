/*
 * Runs the command-line answer in a forked child for each argument list and compares the exit
 * status and standard output. The helper puts the program name before the arguments, captures the
 * output through a pipe or sends it to a descriptor the test supplies, and hands both results
 * back. A sentinel status tells the tests that the function gave no answer.
 */
#include "app/command_line.hpp"

#include "build_config.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

// Stands for the empty optional in the child's exit status, so it must differ from the 0 and 1
// that real answers give.
constexpr int NO_ANSWER = 99;

struct Outcome {
  int status;
  std::string out;
};

// Runs answer_command_line in a child process whose standard output is
// `stdout_fd`, or a pipe read back when that is -1.
Outcome answer(const std::vector<const char*>& arguments, int stdout_fd = -1) {
  std::vector<std::string> storage{"varnel"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into `storage`, so it must be complete before this loop; growing it later
  // could move the strings.
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  if (stdout_fd == -1) {
    if (pipe(pipe_fds) != 0) return {-1, "pipe failed"};
    stdout_fd = pipe_fds[1];
  }
  // Text still buffered here would be copied into the child and could be written a second time,
  // into the captured output.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(stdout_fd, STDOUT_FILENO);
    const auto status = answer_command_line(static_cast<int>(storage.size()), argv.data());
    // Leaves without exit handlers or a stdio flush, so the child never runs on into the rest of
    // the test program.
    _exit(status.value_or(NO_ANSWER));
  }
  std::string out;
  if (pipe_fds[1] != -1) {
    // The read loop ends only once every write end is closed, the parent's own included.
    close(pipe_fds[1]);
    char buffer[512];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
  }
  int wait_status = 0;
  if (child < 0 || waitpid(child, &wait_status, 0) != child || !WIFEXITED(wait_status)) return {-1, out};
  return {WEXITSTATUS(wait_status), out};
}

TEST(CommandLine, VersionPrintsTheNameAndVersion) {
  for (const auto& arguments : std::vector<std::vector<const char*>>{{"--version"}, {"--unknown", "--version"}}) {
    const Outcome outcome = answer(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "Varnel 1.0.6\n");
  }
}

TEST(CommandLine, HelpNamesBothOptions) {
  const Outcome outcome = answer({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.out.starts_with("Usage: varnel ")) << outcome.out;
  EXPECT_NE(outcome.out.find("--version"), std::string::npos);
  EXPECT_NE(outcome.out.find(SERVICE_DOMAIN), std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with("\n"));
}

TEST(CommandLine, TheFirstOfTheTwoWins) {
  EXPECT_EQ(answer({"--help", "--version"}).out, answer({"--help"}).out);
  EXPECT_EQ(answer({"--version", "--help"}).out, "Varnel 1.0.6\n");
}

TEST(CommandLine, OtherArgumentsLeaveTheShellToStart) {
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {}, {"--verbose"}, {"-v"}, {"-h"}, {"version"}, {"--version=1"}, {"--HELP"}, {""}}) {
    const Outcome outcome = answer(arguments);
    EXPECT_EQ(outcome.status, NO_ANSWER);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_NE(full, -1);
  EXPECT_EQ(answer({"--version"}, full).status, 1);
  EXPECT_EQ(answer({"--help"}, full).status, 1);
  close(full);
}

} // namespace
} // namespace varnel
