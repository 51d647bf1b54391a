/*
 * Checks which pages may call which host commands, from the permission set the build makes down to
 * the glob that matches a label. A table of page URLs is crossed with window labels and with
 * granted and ungranted commands, and every combination goes through check_permission. Further
 * tests pin the exact contents of the built set, then use altered or hand-made sets to reach rules
 * it does not exercise: deny entries, view patterns and patterns too costly to decide. URLs are
 * built from the configured service domain, so the tables hold for whichever domain is built in.
 */
#include "config/permission_set.hpp"
#include "platform/host/permissions/permission_check.hpp"

#include "build_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

// Made into a std::string so that the tables below can join it to literals with +.
const std::string DOMAIN(SERVICE_DOMAIN);

std::string upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold for bytes above 0x7F.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The domain with its first "o" or "a" swapped for the Cyrillic letter that looks the same.
std::string lookalike(std::string text) {
  std::size_t at = text.find_first_of("oa");
  // A domain with neither letter gets a Cyrillic letter in front instead, so the result differs
  // from the real domain in every case.
  if (at == std::string::npos) return "\xD0\xB0" + text;
  // One byte becomes the two UTF-8 bytes of the Cyrillic letter, so the text grows by one. The
  // replacement is chosen from text[at] before replace changes the text.
  text.replace(at, 1, text[at] == 'o' ? "\xD0\xBE" : "\xD0\xB0");
  return text;
}

// One page address and whether it may call the granted commands; why is printed when a check
// fails.
struct OriginCase {
  std::string why;
  std::string page;
  bool allowed; // the nine granted commands; every other command is refused regardless
};

// Built on the first call and shared afterwards. Most refused rows differ from an allowed one in a
// single part, such as scheme, port, user information or one extra character in the host, so a
// failure points at the part that was matched too loosely.
const std::vector<OriginCase>& origin_cases() {
  static const std::vector<OriginCase> cases = {
      {"main page", "https://" + DOMAIN + "/desktop?is_desktop_app=true&lang=ar", true},
      {"room page", "https://" + DOMAIN + "/room/r1?is_desktop_app=true&lang=ar", true},
      {"service root, explicit default port", "https://" + DOMAIN + ":443/", true},
      {"host in capitals", "https://" + upper(DOMAIN) + "/x", true},
      {"with credentials and fragment", "https://u:p@" + DOMAIN + "/a#b", true},
      {"subdomain", "https://chat." + DOMAIN + "/room/r1", true},
      {"nested subdomain", "https://a.b." + DOMAIN + "/", true},
      {"packaged page", "varnel://localhost/index.html", true},
      {"local web server", "http://localhost/", true},
      {"local web server, deep path and query", "http://localhost/room/x?y=1", true},
      {"plain HTTP on the domain", "http://" + DOMAIN + "/desktop", false},
      {"plain HTTP on a subdomain", "http://chat." + DOMAIN + "/", false},
      {"websocket scheme on the domain", "wss://" + DOMAIN + "/", false},
      {"other port on the domain", "https://" + DOMAIN + ":8443/", false},
      {"other port on a subdomain", "https://chat." + DOMAIN + ":444/", false},
      {"domain as a prefix of a foreign host", "https://" + DOMAIN + ".evil.test/", false},
      {"domain as a suffix without a dot", "https://evil" + DOMAIN + "/", false},
      {"domain with a longer top-level label", "https://" + DOMAIN + "s/", false},
      {"domain in the path of a foreign host", "https://evil.test/" + DOMAIN + "/", false},
      {"domain in the userinfo of a foreign host", "https://" + DOMAIN + "@evil.test/", false},
      {"fully qualified domain with trailing dot", "https://" + DOMAIN + "./", false},
      {"Cyrillic lookalike of the domain", "https://" + lookalike(DOMAIN) + "/", false},
      {"HTTPS localhost", "https://localhost/", false},
      {"localhost on another port", "http://localhost:1420/", false},
      {"subdomain of localhost", "http://app.localhost/", false},
      {"loopback address, plain", "http://127.0.0.1/", false},
      {"loopback address, HTTPS", "https://127.0.0.1/", false},
      {"loopback address with port", "http://127.0.0.1:8080/", false},
      {"foreign site", "https://example.com/", false},
      {"local scheme on another host", "varnel://other/index.html", false},
      {"local scheme with a port", "varnel://localhost:8080/index.html", false},
      {"local scheme with user information", "varnel://user@localhost/index.html", false},
      {"file page", "file:///index.html", false},
      {"blank page", "about:blank", false},
      {"data page", "data:text/html,hi", false},
      {"not a URL", "not a url", false},
      {"empty URL", "", false},
  };
  return cases;
}

// The last three entries are near misses: a granted name in capitals, one with a trailing space,
// and the empty string. They hold only if command names are compared exactly.
const char* const NOT_GRANTED[] = {
    "event.unlisten", "event.emit_to",  "window.create", "window.show",     "window.hide",
    "window.set_size", "window.set_title", "path.resolve", "app.version", "tray.new",
    "EVENT.EMIT",     "event.emit ",    "",
};

// Labels must make no difference with the built set, whose entries all carry the window pattern
// "*". The one with a slash, a colon and an underscore shows that "*" does not stop at
// punctuation.
const char* const WINDOW_LABELS[] = {"main", "room-r1", "room-page", "a/b:c_d", "later-window"};

// The same label is passed as window and as view, so the outcome here depends on the page and the
// command alone.
TEST(PermissionCheck, OriginTimesCommandTable) {
  const PermissionSet set = build_permission_set();
  for (const OriginCase& c : origin_cases()) {
    for (const char* window : WINDOW_LABELS) {
      for (std::string_view command : GRANTED_COMMANDS)
        EXPECT_EQ(check_permission(set, command, window, window, c.page),
                  c.allowed ? Permission::allow : Permission::refuse)
            << c.why << ": " << c.page << " calling " << command << " in " << window;
      // Refusal is expected even for allowed pages: a trusted origin gives no right to a command
      // that has no grant.
      for (const char* command : NOT_GRANTED)
        EXPECT_EQ(check_permission(set, command, window, window, c.page), Permission::refuse)
            << c.why << ": " << c.page << " calling " << command << " in " << window;
    }
  }
}

// Pins the set entry by entry, so that adding, removing or reordering a grant has to be done here
// as well.
TEST(PermissionSet, IsTheNineCommandsWithFourOriginsEach) {
  const PermissionSet set = build_permission_set();
  // Compared by index below, so the order matters as well as the names.
  const std::vector<std::string> expected_commands = {
      "event.emit",   "event.listen",      "window.close",
      "window.maximize", "window.minimize", "window.focus",
      "window.begin_move", "window.toggle_maximized", "window.unmaximize"};
  // An assertion rather than an expectation, because the loop indexes expected_commands by the
  // size of the set and would run past its end if the set were longer.
  ASSERT_EQ(set.grants.size(), expected_commands.size());
  // Order counts here too: entry 0 of each command is the local content, and these are entries 1
  // to 3.
  const std::string expected_sources[] = {"https://" + DOMAIN + "/*", "https://*." + DOMAIN + "/*",
                                          "http://localhost/*"};
  for (std::size_t i = 0; i < set.grants.size(); ++i) {
    const CommandEntries& row = set.grants[i];
    EXPECT_EQ(row.command, expected_commands[i]);
    // Stops the test before entries[k + 1], which reaches index 3, could read beyond the row.
    ASSERT_EQ(row.entries.size(), 4u) << row.command;
    EXPECT_TRUE(std::holds_alternative<LocalContent>(row.entries[0].origin));
    for (std::size_t k = 0; k < 3; ++k) {
      // get_if gives null when the entry holds another kind of origin, so the assertion must come
      // before remote is used.
      const auto* remote = std::get_if<RemotePattern>(&row.entries[k + 1].origin);
      ASSERT_NE(remote, nullptr);
      EXPECT_EQ(remote->source, expected_sources[k]);
      // The source text alone is not enough: an entry can carry the right source and still have no
      // compiled pattern.
      EXPECT_TRUE(remote->pattern.has_value()) << remote->source << " did not compile";
    }
    for (const CommandGrant& entry : row.entries) {
      // "*" already covers "main"; both are expected, in sorted order, "*" (0x2A) coming before
      // the letters.
      EXPECT_EQ(entry.window_patterns, (std::vector<std::string>{"*", "main"}));
      EXPECT_TRUE(std::is_sorted(entry.window_patterns.begin(), entry.window_patterns.end()));
      EXPECT_TRUE(entry.view_patterns.empty());
      EXPECT_FALSE(entry.scope.has_value());
    }
  }
  EXPECT_TRUE(set.denies.empty());
}

// The shipped set has no deny entries and only window patterns; these sets
// show the rest of the rule: refusals first, and a view label can grant.
TEST(PermissionCheck, DenyEntriesWinAndViewPatternsGrant) {
  PermissionSet set = build_permission_set();
  const std::string page = "https://" + DOMAIN + "/";
  // Borrows the origin of entry 1, the bare domain over HTTPS, and limits the refusal to labels
  // that match room-*. The grant for window.close stays in place, so room-r1 is refused only
  // because the deny entry outranks it, while main falls through to the grant.
  set.denies.push_back({"window.close", {{set.grants[0].entries[1].origin, {"room-*"}, {}, {}}}});
  EXPECT_EQ(check_permission(set, "window.close", "room-r1", "room-r1", page), Permission::refuse);
  EXPECT_EQ(check_permission(set, "window.close", "main", "main", page), Permission::allow);
  EXPECT_EQ(check_permission(set, "window.close", "room-r1", "room-r1", "https://chat." + DOMAIN + "/"),
            Permission::allow)
      << "the deny entry's origin is the domain alone";

  PermissionSet by_view;
  // Window pattern "main", view pattern "panel-?": either one matching is enough. Window room-r1
  // with view panel-1 passes by its view, panel-12 fails because "?" takes one character, and
  // window main passes even with view x.
  by_view.grants.push_back({"window.focus", {{LocalContent{}, {"main"}, {"panel-?"}, {}}}});
  const char* local = "varnel://localhost/index.html";
  EXPECT_EQ(check_permission(by_view, "window.focus", "room-r1", "panel-1", local), Permission::allow);
  EXPECT_EQ(check_permission(by_view, "window.focus", "room-r1", "panel-12", local), Permission::refuse);
  EXPECT_EQ(check_permission(by_view, "window.focus", "main", "x", local), Permission::allow);
}

// Matching is bounded by work: a pattern that cannot decide within it
// refuses, whether it would grant or deny.
TEST(PermissionCheck, UndecidedPatternRefuses) {
  // Each "a" can match through either branch of (?:a|a), so a backtracking matcher has 2 to the
  // power n ways to try n letters before it can report that the final "c" is missing.
  auto costly = url::compile_pattern("https://" + DOMAIN + "/((?:a|a)*)c");
  ASSERT_TRUE(std::holds_alternative<url::UrlPattern>(costly));
  const RemotePattern remote{"costly", std::get<url::UrlPattern>(costly)};
  // With 24 letters and no "c" that is 2^24, or 16,777,216 ways, which is beyond the work limit.
  const std::string undecided_page = "https://" + DOMAIN + "/" + std::string(24, 'a');

  PermissionSet grants;
  grants.grants.push_back({"window.focus", {{remote, {"*"}, {}, {}}}});
  EXPECT_EQ(check_permission(grants, "window.focus", "main", "main", undecided_page), Permission::refuse);
  // The same pattern still grants when it can be decided: "aac" ends in the "c" it needs.
  EXPECT_EQ(check_permission(grants, "window.focus", "main", "main", "https://" + DOMAIN + "/aac"),
            Permission::allow);

  // Starts from the built set, which grants window.focus to this page, so the refusal below can
  // come only from the undecided deny entry.
  PermissionSet denies = build_permission_set();
  denies.denies.push_back({"window.focus", {{remote, {"*"}, {}, {}}}});
  EXPECT_EQ(check_permission(denies, "window.focus", "main", "main", undecided_page), Permission::refuse);
  // "/b" plainly does not match the deny pattern, so the grant applies again.
  EXPECT_EQ(check_permission(denies, "window.focus", "main", "main", "https://" + DOMAIN + "/b"),
            Permission::allow);
}

// A glob has to cover the whole label: "main" does not match "main2". "*" takes any run of
// characters, the empty one included, and "?" takes exactly one character, not one byte: the two
// bytes C3 A9 are a single letter. "a*b*c" fails on "a-c-b" because nothing may follow the "c".
TEST(LabelGlob, Matches) {
  struct Case {
    const char* glob;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"*", "main", true},           {"*", "", true},
      {"main", "main", true},        {"main", "main2", false},
      {"main", "mai", false},        {"room-*", "room-r1", true},
      {"room-*", "room-", true},     {"room-*", "rooms", false},
      {"*-page", "room-page", true}, {"*-page", "room-pages", false},
      {"r?om-*", "room-x", true},    {"r?om-*", "rom-x", false},
      {"?", "\xC3\xA9", true},       {"a*b*c", "a-b-x-c", true},
      {"a*b*c", "a-c-b", false},     {"", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(label_matches(c.glob, c.label), c.matches) << c.glob << " vs " << c.label;
}

} // namespace
} // namespace varnel::host
