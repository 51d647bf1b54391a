#include "app/startup.hpp"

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

int run_on(host::testing::TestHost& host) {
  return run_shell([&](const PackagedContext&, host::ManagedState state, host::SetupHook setup) { return host.run(std::move(state), setup); });
}

TEST(Startup, ReplacesInheritedBrowserArgumentsBeforeTheHostRuns) {
  ASSERT_EQ(::setenv(std::string(BROWSER_ARGUMENTS_VARIABLE).c_str(), "--inherited --flags", 1), 0);
  std::optional<std::string> seen_by_host;
  host::testing::TestHost host;
  int status = run_shell([&](const PackagedContext&, host::ManagedState state, host::SetupHook setup) {
    const char* value = std::getenv(std::string(BROWSER_ARGUMENTS_VARIABLE).c_str());
    if (value != nullptr) seen_by_host = value;
    return host.run(std::move(state), setup);
  });
  EXPECT_EQ(status, EXIT_SUCCESS);
  EXPECT_EQ(seen_by_host, BROWSER_ARGUMENTS);
  EXPECT_EQ(BROWSER_ARGUMENTS.size(), 92u);
}

TEST(Startup, ListenersComeBeforeTheMainWindowAndTheRegistryStartsEmpty) {
  host::testing::TestHost host;
  std::vector<std::string> listening_at_build;
  host.watch_calls([&](std::string_view call) {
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
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error while running application: no display\n");
  EXPECT_EQ(status, EXIT_FAILURE);
  EXPECT_TRUE(host.calls().empty());
}

class StartupDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};


TEST_F(StartupDeath, MainWindowBuildFailureEndsTheProcess) {
  EXPECT_EXIT(
      {
        host::testing::TestHost host;
        host.fail_next_build("cannot create the view");
        run_on(host);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "^failed to build main window: cannot create the view\n$");
}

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
