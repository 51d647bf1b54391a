// Which downloads a page may start: the service's own top-level page a few
// without a click, anything else only on the user's click.
#include "platform/host/downloads/download_admission.hpp"
#include "platform/host/downloads/download_progress.hpp"

#include "tests/unit/host/service_origins.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {
namespace {

// In these cases a click admits the start whatever the page or frame. Without one the page must be
// https on the service's domain or a subdomain, and the start must come from the top-level frame;
// when the frame is unknown, the address's origin has to equal the page's instead.
TEST(DownloadAdmission, OnlyTheServicesTopLevelPageStartsOneWithoutAClick) {
  using enum DownloadFrame;
  struct Case {
    const char* name;
    std::string page;
    bool user_gesture;
    DownloadFrame frame;
    // Without a click this matters only when the frame is unknown: a top-level start on a CHAT
    // page may fetch a foreign address, while an unknown frame on a SITE page may not even fetch
    // from CHAT. For a blob address the origin is the one after "blob:".
    std::string url; // what is downloaded
    bool admitted;
  };
  const std::string file = SITE + "/download/a.txt";
  const Case cases[] = {
      {"service page", SITE + "/desktop", false, top_level, file, true},
      {"service subdomain", CHAT + "/room/a", false, top_level, "https://elsewhere.test/a", true},
      {"a sub-frame of the service page", SITE + "/desktop", false, sub_frame, file, false},
      {"a foreign top-level page", "https://elsewhere.test/", false, top_level, file, false},
      {"a look-alike host", "https://" + DOMAIN + ".evil.test/", false, top_level, file, false},
      {"plain http on the service host", "http://" + DOMAIN + "/", false, top_level, file, false},
      {"no page yet", "", false, top_level, file, false},
      // A download attribute: the frame is not told, the address's origin is.
      {"download attribute, the page's origin", SITE + "/desktop", false, unknown, file, true},
      {"download attribute, the page's blob", SITE + "/desktop",
       false, unknown, "blob:" + SITE + "/6f2c1d1e-5b0a-4c3e-9d7a-0b1c2d3e4f50", true},
      {"download attribute, another service origin", SITE + "/desktop",
       false, unknown, CHAT + "/download/a.txt", false},
      {"download attribute, a foreign frame's blob", SITE + "/desktop",
       false, unknown, "blob:https://elsewhere.test/6f2c1d1e-5b0a-4c3e-9d7a-0b1c2d3e4f50", false},
      {"download attribute, a data address", SITE + "/desktop", false, unknown, "data:,x", false},
      {"a click in a foreign sub-frame", "https://elsewhere.test/",
       true, sub_frame, "https://elsewhere.test/a", true},
      {"a click, frame not told", SITE + "/desktop", true, unknown, "data:,x",
       true},
  };
  for (const Case& c : cases) {
    // A new object per case, because it counts the starts admitted without a click: a shared one
    // would let earlier cases use up the bound for later ones.
    DownloadAdmission admission(permissions(), c.page);
    EXPECT_EQ(admission.admit({.user_gesture = c.user_gesture, .frame = c.frame, .url = c.url}), c.admitted)
        << c.name;
  }
}

TEST(DownloadAdmission, ADocumentStartsFewWithoutAClickAndAnyNumberWithOne) {
  DownloadAdmission admission(permissions(), SITE + "/desktop");
  const std::string file = SITE + "/download/a.txt";
  // user_gesture is left out and takes its default; the refusals below rely on that being false.
  const DownloadStart unclicked{.frame = DownloadFrame::top_level, .url = file};
  const DownloadStart clicked{.user_gesture = true, .frame = DownloadFrame::top_level, .url = file};
  for (int i = 0; i < DOWNLOADS_WITHOUT_CLICK; ++i) {
    EXPECT_TRUE(admission.admit(unclicked)) << i;
    EXPECT_TRUE(admission.admit(clicked)) << "clicks do not use up the bound, " << i;
  }
  // The bound is used up by exactly DOWNLOADS_WITHOUT_CLICK admitted starts; asking twice shows
  // that a refusal neither frees a place nor resets the count.
  EXPECT_FALSE(admission.admit(unclicked));
  EXPECT_FALSE(admission.admit(unclicked));
  EXPECT_TRUE(admission.admit(clicked));
  // Refusals inside a sub-frame use up nothing of the page's.
  DownloadAdmission fresh(permissions(), SITE + "/desktop");
  for (int i = 0; i < 20; ++i) fresh.admit({.frame = DownloadFrame::sub_frame, .url = file});
  EXPECT_TRUE(fresh.admit(unclicked));
  // The next document starts over.
  admission = DownloadAdmission(permissions(), SITE + "/room/b");
  // The old object refused an unclicked start above; the count lives in the object, so replacing
  // it is what resets the bound.
  EXPECT_TRUE(admission.admit(unclicked));
}

TEST(RecentNavigations, AnAddressReachedTwiceIsGrantedOnlyIfGrantedEachTime) {
  const std::string clicked = SITE + "/download/clicked.txt";
  const std::string other = "https://elsewhere.test/download/b.bin";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> remembered; // oldest first
    // nullopt means the address is not remembered at all, unlike false, which is remembered
    // without a grant. Several entries for one address are joined by "and": one false among them
    // gives false, in either order.
    std::optional<bool> granted;                          // of `clicked`
  };
  const Case cases[] = {
      {"never seen", {{other, true}}, std::nullopt},
      {"clicked", {{other, false}, {clicked, true}}, true},
      {"clicked twice", {{clicked, true}, {clicked, true}}, true},
      {"not clicked", {{clicked, false}}, false},
      // Another frame went there first, or after: neither counts as clicked.
      {"unclicked, then clicked", {{clicked, false}, {clicked, true}}, false},
      {"clicked, then unclicked", {{clicked, true}, {clicked, false}}, false},
  };
  for (const Case& c : cases) {
    RecentNavigations recent;
    for (const auto& [url, granted] : c.remembered) recent.remember(url, granted);
    EXPECT_EQ(recent.recall(clicked), c.granted) << c.name;
  }
}

TEST(RecentNavigations, OnlyTheLatestAreKept) {
  RecentNavigations recent;
  recent.remember(SITE + "/first", false);
  // Together with "/first" this makes exactly REMEMBERED entries, so the oldest is still there.
  // The comparison with false below needs a held value: an empty optional does not equal false.
  for (std::size_t i = 0; i < RecentNavigations::REMEMBERED - 1; ++i) recent.remember(SITE + "/" + std::to_string(i), true);
  EXPECT_EQ(recent.recall(SITE + "/first"), false);
  // One entry over the limit drops just the oldest, "/first"; "/0" stays.
  recent.remember(SITE + "/last", true);
  EXPECT_EQ(recent.recall(SITE + "/first"), std::nullopt);
  EXPECT_EQ(recent.recall(SITE + "/0"), true);
}

TEST(DownloadProgress, RunningDownloadsMakeOneFigure) {
  struct Case {
    const char* name;
    // With every expected length known, the figure is total received over total expected: (100 +
    // 0) / (100 + 300) = 0.25, where averaging the estimates would give 0.5. If one expected
    // length is 0, the estimates are averaged instead: (0.2 + 0.6) / 2 = 0.4. The result is held
    // to 0..1, so 150 of 100 gives 1.0.
    std::vector<DownloadProgress> running;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"nothing runs", {}, std::nullopt},
      {"one half done", {{.received = 50, .expected = 100, .estimate = 0.5}}, 0.5},
      {"bytes weigh, not downloads",
       {{.received = 100, .expected = 100, .estimate = 1}, {.received = 0, .expected = 300, .estimate = 0}}, 0.25},
      {"more bytes than announced", {{.received = 150, .expected = 100, .estimate = 1}}, 1.0},
      {"a length unknown: estimates alike",
       {{.received = 10, .expected = 0, .estimate = 0.2}, {.received = 90, .expected = 100, .estimate = 0.6}}, 0.4},
      {"wild estimates are held to 0..1", {{.received = 0, .expected = 0, .estimate = 7}}, 1.0},
      {"just started", {{.received = 0, .expected = 0, .estimate = 0}}, 0.0},
  };
  for (const Case& c : cases) {
    const auto got = combined_progress(c.running);
    // Stops at a mismatch, so both optionals are known to hold a value when they are read below.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.name;
    }
  }
}

} // namespace
} // namespace varnel::host
