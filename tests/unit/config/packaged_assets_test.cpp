/*
 * Checks the table of embedded pages and the lookup that decompresses them. The expected page is
 * written out in full and compared byte for byte, so a change to the placeholder page must be made
 * here too. Failed lookups are tried both ways: paths absent from the real table, and broken data
 * under a path that is present.
 */
#include "config/packaged_assets.hpp"

#include "build_config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

std::string expected_page() {
  std::string page = R"(<!doctype html>
<html lang="ar">
  <head>
    <meta charset="utf-8" />
    <title>Orvane</title>
    <style>
      html,
      body {
        margin: 0;
        height: 100%;
        background: #020617;
      }
    </style>
  </head>
  <body>
    <!-- Frontend placeholder only. The application loads the live chat from https://DOMAIN. -->
  </body>
</html>)";
  // Puts the configured domain in place of the six letters of the marker, which occurs once in
  // capitals.
  return page.replace(page.find("DOMAIN"), 6, SERVICE_DOMAIN);
}

TEST(PackagedAssets, TheTableHoldsOnlyThePlaceholderPage) {
  const AssetTable table = packaged_assets();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].path, "/index.html");
}

TEST(PackagedAssets, ThePageDecompressesToTheExactDocument) {
  const auto page = read_asset(packaged_assets(), "/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, expected_page());
  // The size depends on the length of the domain, so the fixed number holds for this one only.
  if (SERVICE_DOMAIN == "orvane.app") {
    EXPECT_EQ(page->size(), 362u);
  }
  // Stored compressed, not merely embedded.
  EXPECT_LT(packaged_assets()[0].brotli.size(), page->size());
}

TEST(PackagedAssets, PathsTheTableDoesNotHoldGiveNothing) {
  // Near misses of the one stored path: the lookup neither folds case, strips a query nor
  // normalises "/./".
  for (const std::string_view path : {"", "/", "index.html", "/index.htm", "/INDEX.html", "/index.html/",
                                      "/index.html?x", "/./index.html", "/dist/index.html"})
    EXPECT_FALSE(read_asset(packaged_assets(), path).has_value()) << path;
}

TEST(PackagedAssets, BytesThatDoNotDecompressGiveNothing) {
  const std::string_view stored = packaged_assets()[0].brotli;
  // Named strings, because the cases below keep only views of them.
  const std::string truncated(stored.substr(0, stored.size() / 2));
  const std::string trailing = std::string(stored) + "x";
  const std::string corrupt = "\xff\xff\xff\xff not brotli";
  const struct {
    const char* name;
    std::string_view bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", truncated},
      {"bytes after the stream", trailing},
      {"not brotli", corrupt},
  };
  for (const auto& c : cases) {
    const PackagedAsset asset{"/a.html", c.bytes};
    // The path matches the single entry, so an empty result can come only from its bytes.
    EXPECT_FALSE(read_asset(AssetTable(&asset, 1), "/a.html").has_value()) << c.name;
  }
}

} // namespace
} // namespace varnel
