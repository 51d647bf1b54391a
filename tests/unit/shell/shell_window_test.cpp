/*
 * Checks the windows the shell asks its host to build, using the in-process test host. Main and
 * room windows must carry the same options and the same bridge script, and differ only in label
 * and address. Further tests cover the text of the embedded bridge and the direct use of
 * build_shell_window, including the error a host returns.
 */
#include "shell/shell_window.hpp"

#include "bridge/bridge_script.hpp"
#include "build_config.hpp"
#include "running_shell.hpp"
#include "shell/shell_constants.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

// A failed ASSERT returns from this helper only, and the calling test carries on. The size check
// on the scripts guards the indexing after it.
void expect_standard_window(const host::WindowRequest& window) {
  const auto& o = window.options;
  EXPECT_EQ(o.title, "Varnel");
  ASSERT_TRUE(o.inner_size.has_value());
  EXPECT_EQ(o.inner_size->width, 1280);
  EXPECT_EQ(o.inner_size->height, 850);
  ASSERT_TRUE(o.min_inner_size.has_value());
  EXPECT_EQ(o.min_inner_size->width, 850);
  EXPECT_EQ(o.min_inner_size->height, 600);
  EXPECT_TRUE(o.centred);
  EXPECT_TRUE(o.resizable);
  EXPECT_FALSE(o.decorations);
  EXPECT_EQ(o.theme, host::Theme::light);
  ASSERT_EQ(window.init_scripts.size(), 1u);
  EXPECT_EQ(window.init_scripts[0].source, BRIDGE_SCRIPT);
  EXPECT_TRUE(window.init_scripts[0].top_level_only);
}

// The windows carry the embedded text, so it must be the configured bridge.
TEST(ShellWindow, TheEmbeddedBridgeHoldsTheBuildSettings) {
  const std::string bridge(BRIDGE_SCRIPT);
  // The single quotes are part of the search, so the domain must appear as a complete quoted
  // string and not merely inside a longer one.
  EXPECT_NE(bridge.find("'" + std::string(SERVICE_DOMAIN) + "'"), std::string::npos);
  EXPECT_NE(bridge.find("VarnelDesktopApp/" + std::string(VERSION)), std::string::npos);
  EXPECT_EQ(VERSION, "1.0.6");
  EXPECT_NE(bridge.find("window.__VARNEL_IPC__"), std::string::npos);
  // Finding nothing is the pass here: a placeholder still present would mean the build settings
  // were not filled in.
  EXPECT_EQ(bridge.find("@SERVICE_DOMAIN@"), std::string::npos);
  EXPECT_EQ(bridge.find("@PROJECT_VERSION@"), std::string::npos);
}

TEST(ShellWindow, MainWindowLoadsTheDesktopPageWithTheStandardOptions) {
  EXPECT_EQ(MAIN_URL, "https://" + std::string(SERVICE_DOMAIN) + "/desktop?is_desktop_app=true&lang=ar");
  shell_test::RunningShell shell;
  auto main = shell.host.window("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->url, MAIN_URL);
  expect_standard_window(*main);
}

TEST(ShellWindow, RoomWindowsDifferOnlyInLabelAndAddress) {
  shell_test::RunningShell shell;
  // open waits until the host is idle, so the room window can be looked up straight away.
  shell.open("https://" + std::string(SERVICE_DOMAIN) + "/room/abc");
  auto main = shell.host.window("main");
  auto room = shell.host.window("room-abc");
  ASSERT_TRUE(main.has_value());
  ASSERT_TRUE(room.has_value());
  expect_standard_window(*room);
  // Overwriting the two fields that may differ lets one comparison cover the rest, including
  // options the helper does not check.
  room->label = main->label;
  room->url = main->url;
  EXPECT_TRUE(*room == *main);
}

TEST(ShellWindow, BuildsTheParsedAddressAndPassesHostErrorsBack) {
  host::testing::TestHost host;
  host::App app(host);
  // Parsing lowers the scheme and host, drops 443 as the default https port and resolves the dot
  // segments, so /a/./b/../c becomes /a/c. The window must load that form.
  auto address = url::parse("HTTPS://Example.COM:443/a/./b/../c");
  ASSERT_TRUE(address.has_value());

  auto built = build_shell_window(app, "w", *address);
  ASSERT_TRUE(std::holds_alternative<host::Window>(built));
  EXPECT_EQ(std::get<host::Window>(built).label, "w");
  EXPECT_EQ(host.window("w")->url, "https://example.com/a/c");

  // The label is still in use by the first window, so the second build must return the host's
  // error text unchanged.
  auto again = build_shell_window(app, "w", *address);
  ASSERT_TRUE(std::holds_alternative<host::Error>(again));
  EXPECT_EQ(std::get<host::Error>(again).text, "a window with the label \"w\" already exists");
}

} // namespace
} // namespace varnel
