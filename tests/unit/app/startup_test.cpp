/*
 * Starts the shell on a test host and checks the order of its steps and how each failure ends.
 * run_shell gets two callables: one stands in for running the real host, the other supplies the
 * folder states, so a test can look at the process just as the host would begin. Failures before
 * or in the host's run come back as an exit status with a line on standard error. Failures to open
 * the main window end the process, so those tests run in a death-test child.
 */
#include "app/startup.hpp"

#include "config/packaged_context.hpp"
#include "platform/host/testing/test_host.hpp"
#include "../shell/running_shell.hpp"
#include "shell/main_window.hpp"
#include "app/setup.hpp"
#include "shell/shell_constants.hpp"
#include "shell/win_registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace varnel {
namespace {

using ::testing::ElementsAre;

using shell_test::usable_folders;

// Passes the state and set-up hook straight to the test host, with folders that are all usable,
// for tests in which only the host's behaviour matters.
int run_on(host::testing::TestHost& host) {
  return run_shell([&](const PackagedContext&, host::ManagedState state, host::SetupHook setup) {
    return host.run(std::move(state), setup);
  }, usable_folders);
}

TEST(Startup, ReplacesInheritedBrowserArgumentsBeforeTheHostRuns) {
  // The last argument overwrites an existing value, so the inherited flags are surely in place
  // before the start.
  ASSERT_EQ(::setenv(std::string(BROWSER_ARGUMENTS_VARIABLE).c_str(), "--inherited --flags", 1), 0);
  std::optional<std::string> seen_by_host;
  host::testing::TestHost host;
  int status = run_shell([&](const PackagedContext&, host::ManagedState state, host::SetupHook setup) {
    // Read inside the callback because the value must be replaced by the time the host runs; a
    // check after run_shell could not show that order.
    const char* value = std::getenv(std::string(BROWSER_ARGUMENTS_VARIABLE).c_str());
    if (value != nullptr) seen_by_host = value;
    return host.run(std::move(state), setup);
  }, usable_folders);
  EXPECT_EQ(status, EXIT_SUCCESS);
  EXPECT_EQ(seen_by_host, BROWSER_ARGUMENTS);
  // Pins the length, so an accidental edit of the constant fails here even though the comparison
  // above would still hold.
  EXPECT_EQ(BROWSER_ARGUMENTS.size(), 92u);
}

TEST(Startup, ListenersComeBeforeTheMainWindowAndTheRegistryStartsEmpty) {
  host::testing::TestHost host;
  std::vector<std::string> listening_at_build;
  host.watch_calls([&](std::string_view call) {
    // Takes the list of listeners at the moment the main window is built. A listener added after
    // that would be absent from the copy and fail the test.
    if (call == "build main") listening_at_build = host.listened_events();
  });
  EXPECT_EQ(run_on(host), EXIT_SUCCESS);
  EXPECT_THAT(listening_at_build, ElementsAre("tesk-open-window", "tesk-open-external"));
  EXPECT_THAT(host.calls(), ElementsAre("build main"));
  EXPECT_TRUE(host::App(host).state<WinRegistry>().room_labels.empty());
}

TEST(Startup, AHostThatCannotRunIsFatal) {
  host::testing::TestHost host;
  host.fail_run("no display");
  ::testing::internal::CaptureStderr();
  int status = run_shell([&](const PackagedContext&, host::ManagedState state, host::SetupHook setup) {
    return host.run(std::move(state), setup);
  }, usable_folders);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error while running application: no display\n");
  EXPECT_EQ(status, EXIT_FAILURE);
  EXPECT_TRUE(host.calls().empty());
}

// The folders are those of the packaged identifier, probed before the host
// runs; one that cannot be used stops the start with its line, a data folder
// that cannot be written in only warns.
TEST(Startup, FoldersAreCheckedBeforeTheHostRuns) {
  // `status` and `host_ran` are separate because a warning still lets the host run, while an
  // unusable folder must stop the start before the callback is reached.
  struct Case {
    const char* name;
    std::optional<std::string> data_unusable;
    bool data_writable;
    int status;
    bool host_ran;
    std::string line;
  };
  const Case cases[] = {
      {"usable", std::nullopt, true, EXIT_SUCCESS, true, ""},
      {"data unusable", "Not a directory", true, EXIT_FAILURE, false,
       "cannot use the data folder /home/user/.local/share/id: Not a directory\n"},
      {"data read-only", std::nullopt, false, EXIT_SUCCESS, true,
       "cannot write in the data folder /home/user/.local/share/id: sign-ins and permission answers will not be "
       "kept\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string asked_for;
    bool host_ran = false;
    host::testing::TestHost host;
    ::testing::internal::CaptureStderr();
    int status = run_shell(
        [&](const PackagedContext&, host::ManagedState state, host::SetupHook setup) {
          host_ran = true;
          return host.run(std::move(state), setup);
        },
        [&](std::string_view identifier) {
          // Records the identifier but answers with folders for "id", which keeps the expected
          // lines independent of the packaged identifier; the last check compares the recorded
          // one.
          asked_for = identifier;
          os::ProfileFolders folders = usable_folders("id");
          folders.data->unusable = c.data_unusable;
          folders.data->writable = c.data_writable;
          return folders;
        });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(host_ran, c.host_ran);
    EXPECT_EQ(asked_for, build_packaged_context().settings.identifier);
  }
}

class StartupDeath : public ::testing::Test {
 protected:
  // The threadsafe style runs the test program afresh for the child instead of continuing in a
  // bare fork, which matters because a test host has a worker thread.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};


// The pattern is anchored at both ends, so the message has to be all that the child writes to
// standard error.
TEST_F(StartupDeath, MainWindowBuildFailureEndsTheProcess) {
  EXPECT_EXIT(
      {
        host::testing::TestHost host;
        host.fail_next_build("cannot create the view");
        run_on(host);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "^failed to build main window: cannot create the view\n$");
}

// The label is taken before the start, so the shell's own build of the main window collides with
// it.
TEST_F(StartupDeath, TakenMainLabelEndsTheProcess) {
  EXPECT_EXIT(
      {
        host::testing::TestHost host;
        host.build_window({.label = "main", .url = "about:blank", .options = {}, .init_scripts = {}});
        run_on(host);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE),
      "^failed to build main window: a window with the label \"main\" already exists\n$");
}

// The space in the host makes the address invalid. The window opener is called directly because it
// takes the address as an argument, and the pattern leaves the parser's reason open.
TEST_F(StartupDeath, UnparsableMainUrlEndsTheProcess) {
  EXPECT_EXIT(
      {
        host::testing::TestHost host;
        open_main_window(host::App(host), "https://orvane app/desktop");
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "^fail to parse main url: .+\n$");
}

} // namespace
} // namespace varnel
