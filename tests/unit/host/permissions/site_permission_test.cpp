// Capability prompts: who is asked, who is refused without a prompt, and what
// an earlier answer decides.
#include "platform/host/permissions/site_permission.hpp"

#include "tests/unit/host/service_origins.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using enum SiteCapability;

// One request: who asks, for what, and the decision expected.
struct Case {
  const char* name;
  std::string page;
  // Decided together with one result: a single capability that is refused refuses the whole
  // request.
  std::vector<SiteCapability> asked;
  // False for a request from a sub-frame, which is expected to be denied even where the same page
  // at top level would be asked or allowed.
  bool main_frame;
  SiteDecision expected;
};

// Being asked is narrower than being allowed to call host commands: plain-http localhost and the
// packaged page may do the latter, yet are denied here without a prompt. An empty request is
// denied too, so that having nothing to object to does not count as consent.
TEST(SitePermission, OnlyTheServicesOwnHttpsTopLevelPagesAreAsked) {
  const Case cases[] = {
      {"service page, notifications", SITE + "/desktop?is_desktop_app=true", {notifications}, true,
       SiteDecision::prompt},
      {"subdomain, microphone and camera", CHAT + "/room/a", {microphone, camera}, true, SiteDecision::prompt},
      {"clipboard reading", SITE + "/room/a", {clipboard_read}, true, SiteDecision::prompt},
      {"screen sharing", SITE + "/room/a", {screen}, true, SiteDecision::prompt},
      {"screen sharing in a sub-frame", SITE + "/room/a", {screen}, false, SiteDecision::deny},
      {"screen sharing for a foreign page", "https://elsewhere.test/", {screen}, true, SiteDecision::deny},
      {"service site on another port, which the set does not cover", SITE + ":8443/room/a", {camera}, true,
       SiteDecision::deny},
      {"service page in a sub-frame", SITE + "/room/a", {notifications}, false, SiteDecision::deny},
      {"geolocation and the like", SITE + "/desktop", {other}, true, SiteDecision::deny},
      {"an unlisted one beside a listed one", SITE + "/desktop", {camera, other}, true, SiteDecision::deny},
      {"nothing asked", SITE + "/desktop", {}, true, SiteDecision::deny},
      {"foreign page", "https://elsewhere.test/", {notifications}, true, SiteDecision::deny},
      {"look-alike domain", "https://x" + DOMAIN + "/", {notifications}, true, SiteDecision::deny},
      {"the domain inside another", "https://" + DOMAIN + ".elsewhere.test/", {camera}, true, SiteDecision::deny},
      {"plain http on the service", "http://" + DOMAIN + "/desktop", {notifications}, true, SiteDecision::deny},
      {"plain-http localhost, which may call the host", "http://localhost/", {notifications}, true,
       SiteDecision::deny},
      {"https localhost", "https://localhost/", {notifications}, true, SiteDecision::deny},
      {"packaged page", "varnel://localhost/index.html", {notifications}, true, SiteDecision::deny},
      {"blank page", "about:blank", {notifications}, true, SiteDecision::deny},
      {"no URL", "", {notifications}, true, SiteDecision::deny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No remembered answers are passed, so allow cannot come from an earlier choice and the page,
    // the frame and the capabilities alone decide.
    EXPECT_EQ(decide_site_permission(permissions(), c.page, c.asked, c.main_frame, {}), c.expected);
  }
}

// Remembered answers come into play only after the page and frame have passed the checks above: an
// earlier allow helps neither a sub-frame nor a foreign page.
TEST(SitePermission, EarlierAnswersDecideForTheirOriginOnly) {
  RememberedAnswers remembered;
  remember(remembered, SITE, notifications, SiteAnswer::allow);
  remember(remembered, SITE, microphone, SiteAnswer::allow);
  remember(remembered, SITE, camera, SiteAnswer::deny);
  // Stands for a line written into the answers file by hand; the origin is still checked against
  // the permission set when the decision is made.
  remember(remembered, "https://elsewhere.test", notifications, SiteAnswer::allow);
  // One allow and one deny for screen sharing, on two origins, to show that neither has any
  // effect: both are prompted again below.
  remember(remembered, SITE, screen, SiteAnswer::allow);
  remember(remembered, CHAT, screen, SiteAnswer::deny);

  // With microphone allowed and camera denied, asking for both gives deny. An answer covers one
  // origin and one capability, so the allow for notifications on SITE leaves CHAT to be prompted.
  const Case cases[] = {
      {"allowed before", SITE + "/room/x", {notifications}, true, SiteDecision::allow},
      {"allowed, but now from a sub-frame", SITE + "/room/x", {notifications}, false, SiteDecision::deny},
      {"denied before", SITE + "/desktop", {camera}, true, SiteDecision::deny},
      {"one of two denied", SITE + "/desktop", {microphone, camera}, true, SiteDecision::deny},
      {"another capability is asked", SITE + "/desktop", {clipboard_read}, true, SiteDecision::prompt},
      {"another service origin is asked", CHAT + "/", {notifications}, true, SiteDecision::prompt},
      {"a foreign answer in the file grants nothing", "https://elsewhere.test/", {notifications}, true,
       SiteDecision::deny},
      {"screen sharing allowed before is asked again", SITE + "/desktop", {screen}, true, SiteDecision::prompt},
      {"screen sharing denied before is asked again", CHAT + "/", {screen}, true, SiteDecision::prompt},
      {"screen sharing allowed before, now from a sub-frame", SITE + "/desktop", {screen}, false,
       SiteDecision::deny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_site_permission(permissions(), c.page, c.asked, c.main_frame, remembered), c.expected);
  }
}

// Answers are looked up by this origin, so different spellings of one address must give the same
// key, or a user would be asked again for a site already answered.
TEST(SitePermission, AnswersAreKeptUnderTheOriginNotThePage) {
  // Path, query and fragment are dropped.
  EXPECT_EQ(promptable_origin(permissions(), SITE + "/room/a?x=1#y"), SITE);
  // Scheme and host are lowered and the default port 443 is removed, so this spelling shares its
  // answers with CHAT.
  EXPECT_EQ(promptable_origin(permissions(), "HTTPS://CHAT." + DOMAIN + ":443/"), CHAT);
}

// Writes answers out and reads them back, then reads a text with bad lines in it.
TEST(RememberedAnswers, SurviveTheirFileAndDropWhatDoesNotRead) {
  RememberedAnswers remembered;
  remember(remembered, SITE, notifications, SiteAnswer::allow);
  remember(remembered, CHAT, camera, SiteAnswer::deny);
  remember(remembered, SITE, clipboard_read, SiteAnswer::allow);
  remember(remembered, SITE, other, SiteAnswer::allow);             // never kept
  remember(remembered, SITE, screen, SiteAnswer::allow);            // asked each time
  remember(remembered, "https://a b", notifications, SiteAnswer::allow); // would break its line

  const RememberedAnswers read = parse_remembered_answers(serialise_remembered_answers(remembered));
  // Equality with the original, together with the count of three, shows that the last three calls
  // were turned away by remember itself and not merely lost in writing or reading.
  EXPECT_EQ(read.answers, remembered.answers);
  EXPECT_EQ(read.answers.size(), 3u);

  // Six lines, of which the first and the last are good. The bad ones sit between them, so reading
  // has to skip a line it does not accept and carry on, not stop there.
  const std::string damaged = "allow notifications " + SITE + "\n" +
                              "maybe camera " + SITE + "\n" +        // unknown answer
                              "allow geolocation " + SITE + "\n" +   // never kept
                              "allow display-capture " + SITE + "\n" + // asked each time, never read
                              "deny camera\n" +                       // no origin
                              "deny microphone " + CHAT;              // last line without newline
  const RememberedAnswers parsed = parse_remembered_answers(damaged);
  EXPECT_EQ(find_answer(parsed, SITE, notifications), SiteAnswer::allow);
  // An unknown answer word leaves the question open: it is taken neither as allow nor as deny.
  EXPECT_EQ(find_answer(parsed, SITE, camera), std::nullopt);
  EXPECT_EQ(find_answer(parsed, CHAT, microphone), SiteAnswer::deny);
  EXPECT_EQ(find_answer(parsed, SITE, screen), std::nullopt);
  // The count also catches a bad line kept under some key that the lookups above do not try.
  EXPECT_EQ(parsed.answers.size(), 2u);
}

} // namespace
} // namespace varnel::host
