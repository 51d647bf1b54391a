// The host's front: what every backend gets without writing it, checked
// through the test host's backend.
#include "build_config.hpp"
#include "platform/host/testing/test_host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string SITE = "https://" + std::string(SERVICE_DOMAIN);

// Fixes the calling window to "room-a", the label that the expected backend calls below carry. The
// arguments are taken by value so they can be moved into the call.
host::PageCall call(std::string command, std::string page_url, std::string event = "", std::string payload = "") {
  return {.command = std::move(command),
          .window_label = "room-a",
          .page_url = std::move(page_url),
          .event = std::move(event),
          .payload = std::move(payload)};
}

// Covers two grounds for refusal: the page's address (foreign, plain http, look-alike, blank or
// missing) and, on the service's own page, a command that is not granted or not known.
TEST(HostFront, RefusedCallsChangeNothing) {
  struct Case {
    const char* name;
    std::string command;
    std::string page_url;
  };
  const Case cases[] = {
      {"foreign page emits", "event.emit", "https://elsewhere.example/"},
      {"plain http on the service", "event.emit", "http://" + std::string(SERVICE_DOMAIN) + "/desktop"},
      {"https localhost", "window.close", "https://localhost/"},
      {"a look-alike domain", "window.close", "https://x" + std::string(SERVICE_DOMAIN) + "/"},
      {"ungranted command", "event.emit_to", SITE + "/desktop"},
      {"unlisten is not granted", "event.unlisten", SITE + "/desktop"},
      {"window creation", "window.create", SITE + "/desktop"},
      {"unknown command", "shell.execute", SITE + "/desktop"},
      {"no page URL", "window.close", ""},
      {"blank page", "window.close", "about:blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host per case keeps its call record and listeners apart, so the checks below speak for
    // this one call.
    host::testing::TestHost host;
    int heard = 0;
    // The listener is there so that an emit that got through would be counted. listen gives back
    // an error or nothing, so false means it was registered.
    ASSERT_FALSE(host.listen("tesk-open-window", [&](std::string_view) { ++heard; }));
    auto refused = host.page_call(call(c.command, c.page_url, "tesk-open-window", R"({"url":"x"})"));
    // Any work still queued has to finish first: a count of 0 read too early would prove nothing.
    host.wait_idle();
    EXPECT_TRUE(refused.has_value());
    EXPECT_EQ(heard, 0);
    EXPECT_THAT(host.calls(), IsEmpty());
  }
}

TEST(HostFront, EmitReachesNativeListenersAndListeningPages) {
  host::testing::TestHost host;
  std::vector<std::string> heard;
  ASSERT_FALSE(host.listen("tesk-open-window", [&](std::string_view payload) { heard.emplace_back(payload); }));
  const std::string payload = R"({"url":"https://a.example/\u00e9","n":[1,{"x":null}]})";
  EXPECT_FALSE(host.page_call(call("event.listen", SITE + "/desktop", "tesk-open-window")));
  EXPECT_FALSE(host.page_call(call("event.emit", "https://chat." + std::string(SERVICE_DOMAIN) + "/room/a",
                                   "tesk-open-window", payload)));
  host.wait_idle();
  EXPECT_THAT(heard, ElementsAre(payload));
  EXPECT_THAT(host.calls(), ElementsAre("page-listen room-a tesk-open-window", "page-emit tesk-open-window"));
}

TEST(HostFront, EventNamesFollowTheRule) {
  host::testing::TestHost host;
  // Both calls come from the service's own page with commands it may use, so the refusal is down
  // to the name: one holds a blank, the other is empty.
  EXPECT_TRUE(host.page_call(call("event.emit", SITE + "/", "bad name", "{}")).has_value());
  EXPECT_TRUE(host.page_call(call("event.listen", SITE + "/", "")).has_value());
  EXPECT_THAT(host.calls(), IsEmpty());
}

TEST(HostFront, WindowCommandsActOnTheCallingWindow) {
  host::testing::TestHost host;
  const char* commands[] = {"window.minimize", "window.maximize", "window.unmaximize", "window.toggle_maximized",
                            "window.focus",    "window.begin_move", "window.close"};
  for (const char* command : commands) EXPECT_FALSE(host.page_call(call(command, "varnel://localhost/index.html")));
  EXPECT_THAT(host.calls(), ElementsAre("minimize room-a", "maximize room-a", "unmaximize room-a",
                                        "toggle_maximized room-a", "focus room-a", "begin_move room-a",
                                        "close room-a"));
}

TEST(HostFront, LabelsAreUniqueAndFollowTheRule) {
  host::testing::TestHost host;
  auto request = [](std::string label) {
    return host::WindowRequest{.label = std::move(label), .url = "about:blank", .options = {}, .init_scripts = {}};
  };
  EXPECT_TRUE(std::holds_alternative<host::Window>(host.build_window(request("a"))));
  // The label is taken while window "a" is open; closing it below frees it for the last build.
  EXPECT_TRUE(std::holds_alternative<host::Error>(host.build_window(request("a"))));
  EXPECT_TRUE(std::holds_alternative<host::Error>(host.build_window(request("a.b"))));
  host.close({"a"});
  EXPECT_TRUE(std::holds_alternative<host::Window>(host.build_window(request("a"))));
  // A label outside the rule never reaches the backend.
  EXPECT_THAT(host.calls(), ElementsAre("build a", "close a", "build a"));
  // Native listeners obey the same name rule as pages.
  ASSERT_TRUE(host.listen("bad name", [](std::string_view) {}).has_value());
  EXPECT_FALSE(host.listen("tesk-open-window", [](std::string_view) {}).has_value());
}

} // namespace
} // namespace varnel
