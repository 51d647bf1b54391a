#include "config/semantic_version.hpp"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(SemanticVersion, ParsesEveryPart) {
  const struct {
    const char* text;
    SemanticVersion version;
  } cases[] = {
      {"1.0.6", {1, 0, 6, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"1.0.6-rc.1", {1, 0, 6, "rc.1", ""}},
      {"1.0.6+build.5", {1, 0, 6, "", "build.5"}},
      {"1.0.6-alpha-2.0a+001.exp-sha", {1, 0, 6, "alpha-2.0a", "001.exp-sha"}},
      {"1.0.6-x+y-z", {1, 0, 6, "x", "y-z"}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_semantic_version(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.version) << c.text;
  }
}

TEST(SemanticVersion, RefusesWhatIsNotOne) {
  for (const char* text : {
           "",
           "1.0",                       // too few parts
           "1.0.6.0",                   // too many
           "01.0.6",                    // leading zero
           "1.00.6",                    // leading zero
           "1..6",                      // empty part
           "1.0.6-",                    // empty pre-release
           "1.0.6+",                    // empty build metadata
           "1.0.6-rc..1",               // empty identifier
           "1.0.6-01",                  // numeric pre-release with a leading zero
           "1.0.6-rc_1",                // character outside [0-9A-Za-z-]
           "1.0.6+a+b",                 // "+" inside build metadata
           "v1.0.6",                    // prefix
           " 1.0.6",                    // blank
           "1.0.6 ",                    // blank
           "1.-1.6",                    // sign
           "18446744073709551616.0.0",  // beyond 64 bits
       })
    EXPECT_FALSE(parse_semantic_version(text).has_value()) << '"' << text << '"';
}

} // namespace
} // namespace varnel
