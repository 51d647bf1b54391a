/*
 * Checks the encoding a URL gets before it is handed to another program: double quotes, blanks and
 * control characters become percent escapes, and other bytes stay as they are. A table pins the
 * exact text for each kind of input. A second test parses web URLs before and after, to show that
 * the encoding does not change which URL is meant.
 */
#include "shell/argument_safe_url.hpp"

#include "platform/url/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

struct Case {
  const char* name;
  std::string received;
  std::string handed_on;
};

// Embedded NULs need explicit lengths.
const std::string NUL_IN_PATH("https://example.com/\0@evil.test", 31);

// NUL_IN_PATH has to be defined above this table, because both are initialised at run time in
// order of definition. The "cher" literals are split off since a hex escape takes in all hex
// digits that follow, and would swallow the c.
const Case CASES[] = {
    {"a mail address keeps its quotes and blank in its opaque path", R"(mailto:"a b"@example.com)",
     "mailto:%22a%20b%22@example.com"},
    {"a quote cannot close the handler's argument and add a switch", R"(mailto:x" --new-window "y@example.com)",
     "mailto:x%22%20--new-window%20%22y@example.com"},
    {"tab, line breaks, DEL", "https://example.com/a\tb\nc\rd\x7F", "https://example.com/a%09b%0Ac%0Dd%7F"},
    {"other C0 controls", "https://example.com/\x01\x1B\x1F", "https://example.com/%01%1B%1F"},
    {"a NUL cannot end the system's text early", NUL_IN_PATH, "https://example.com/%00@evil.test"},
    {"characters a command interpreter would read are left alone",
     "https://example.com/search?q=a&b=c|d^e%PATH%<y>'z'`{}\\!", "https://example.com/search?q=a&b=c|d^e%PATH%<y>'z'`{}\\!"},
    {"existing escapes are not escaped again", "mailto:a%20b@example.com?subject=%22hi%22",
     "mailto:a%20b@example.com?subject=%22hi%22"},
    {"non-ASCII bytes stay as they are", "https://b\xC3\xBC" "cher.example/\xE2\x82\xAC", "https://b\xC3\xBC" "cher.example/\xE2\x82\xAC"},
    {"nothing to encode", "https://example.com/", "https://example.com/"},
    {"empty", "", ""},
};

TEST(ArgumentSafeUrl, EncodesOnlyWhatSplitsACommandLine) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(argument_safe_url(c.received), c.handed_on);
  }
}

// A web URL's parser escapes the same bytes itself: both texts are one URL.
TEST(ArgumentSafeUrl, AWebUrlStaysTheSameUrl) {
  // The first two texts place such bytes in path, query and fragment alike, as the parser treats
  // each part by its own rules.
  for (const std::string& received : {std::string(R"(https://example.com/a b/"c"?q=d "e"#f "g")"),
                                     std::string("https://example.com/\x01?\x7F#\x1Fg"), NUL_IN_PATH}) {
    SCOPED_TRACE(received);
    auto before = url::parse(received);
    auto after = url::parse(argument_safe_url(received));
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->href(), before->href());
  }
}

} // namespace
} // namespace varnel
