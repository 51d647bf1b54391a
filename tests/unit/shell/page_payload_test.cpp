/*
 * Runs the page payload decoder over a table of JSON texts and checks which yield a URL and which
 * are refused. Each row is decoded as both the open-window and the open-external record, and the
 * two must agree on success and on the URL. The rows become separately named tests, so a failure
 * points at its text. A last test pins the two event names as literal strings.
 */
#include "shell/page_event.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnel {
namespace {

struct PayloadCase {
  // Also supplies the test's name, so names must stay distinct after every character other than a
  // letter or digit becomes an underscore.
  const char* name;
  // A std::string rather than a C string, because two rows hold a NUL byte that would otherwise
  // end the text early and hide what follows it.
  std::string text;
  std::optional<std::string> url; // nullopt: decoding fails
};

// For depth 2 this gives {"url":"x","deep":[[]]}. At the depth of 100000 used below, a decoder
// that recursed once per bracket could run out of stack.
std::string deep(std::size_t depth) {
  return R"({"url":"x","deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// A url counts only as a string member of the outermost object, or as the sole string in an
// outermost array. Nested url members neither supply the value nor count as duplicates, while two
// at the top level refuse the text. Ignored members must still be well formed.
const PayloadCase PAYLOAD_CASES[] = {
    // accepted
    {"object", R"({"url":"https://orvane.app/room/a"})", "https://orvane.app/room/a"},
    {"extra members of every type",
     R"({"target":"_blank","n":-1.5e3,"b":true,"z":null,"o":{"url":1,"a":[{"url":{}}]},"url":"u","t":[1,"x"]})",
     "u"},
    {"array of one string", R"(["https://x.test/"])", "https://x.test/"},
    {"json white space around", " \t\r\n{ \"url\" : \"u\" }\n\r\t ", "u"},
    {"empty url", R"({"url":""})", ""},
    {"escapes decoded", R"({"url":"a\"b\\c\/d\u00e9\ud83d\ude00"})", "a\"b\\c/d\xC3\xA9\xF0\x9F\x98\x80"},
    {"escaped key", R"({"\u0075rl":"u"})", "u"},
    {"raw UTF-8 kept", "{\"url\":\"https://x.test/\xD8\xB9\"}", "https://x.test/\xD8\xB9"},
    {"deeply nested ignored member", deep(100000), "x"},
    // refused
    {"empty text", "", std::nullopt},
    {"white space only", " \n", std::nullopt},
    {"empty object", "{}", std::nullopt},
    {"URL in capitals", R"({"URL":"u"})", std::nullopt},
    {"url number", R"({"url":1})", std::nullopt},
    {"url null", R"({"url":null})", std::nullopt},
    {"url bool", R"({"url":true})", std::nullopt},
    {"url object", R"({"url":{"url":"u"}})", std::nullopt},
    {"url array", R"({"url":["u"]})", std::nullopt},
    {"two url members", R"({"url":"a","url":"b"})", std::nullopt},
    {"two url members, first not string", R"({"url":"a","x":1,"url":2})", std::nullopt},
    {"null", "null", std::nullopt},
    {"true", "true", std::nullopt},
    {"number", "42", std::nullopt},
    {"bare string", R"("https://x.test/")", std::nullopt},
    {"empty array", "[]", std::nullopt},
    {"array of two strings", R"(["a","b"])", std::nullopt},
    {"array of a number", "[1]", std::nullopt},
    {"array of an array", R"([["a"]])", std::nullopt},
    {"array of an object", R"([{"url":"a"}])", std::nullopt},
    {"text after the value", R"({"url":"u"}x)", std::nullopt},
    {"second value", R"({"url":"u"} {})", std::nullopt},
    {"NUL after the value", std::string(R"({"url":"u"})") + '\0', std::nullopt},
    {"NUL then text after the value", std::string(R"({"url":"u"})") + std::string(1, '\0') + "x", std::nullopt},
    {"trailing comma in object", R"({"url":"u",})", std::nullopt},
    {"trailing comma in array", R"(["u",])", std::nullopt},
    {"unterminated", R"({"url":"u")", std::nullopt},
    {"single quotes", "{'url':'u'}", std::nullopt},
    {"comment", R"(/**/{"url":"u"})", std::nullopt},
    {"byte-order mark", "\xEF\xBB\xBF{\"url\":\"u\"}", std::nullopt},
    {"form feed is not white space", "\f{\"url\":\"u\"}", std::nullopt},
    {"no-break space is not white space", "\xC2\xA0{\"url\":\"u\"}", std::nullopt},
    {"invalid UTF-8 in url", "{\"url\":\"\xFF\"}", std::nullopt},
    {"overlong UTF-8 in ignored member", "{\"url\":\"u\",\"x\":\"\xC0\xAF\"}", std::nullopt},
    {"lone high surrogate", R"({"url":"\ud800"})", std::nullopt},
    {"lone low surrogate", R"({"url":"\udc00x"})", std::nullopt},
    {"raw control character", "{\"url\":\"a\nb\"}", std::nullopt},
    {"unbalanced deep nesting", R"({"url":"x","d":)" + std::string(100000, '[') + "}", std::nullopt},
};

class PagePayload : public testing::TestWithParam<PayloadCase> {};

TEST_P(PagePayload, DecodesBothRecordsAlike) {
  const PayloadCase& c = GetParam();
  auto window = decode_page_payload<OpenWindowPayload>(c.text);
  auto external = decode_page_payload<OpenExternalPayload>(c.text);
  // These assertions end the test on a mismatch, so the dereferences below never touch an empty
  // optional.
  ASSERT_EQ(window.has_value(), c.url.has_value());
  ASSERT_EQ(external.has_value(), c.url.has_value());
  if (c.url) {
    EXPECT_EQ(window->url, *c.url);
    EXPECT_EQ(external->url, *c.url);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PagePayload, testing::ValuesIn(PAYLOAD_CASES),
                         [](const testing::TestParamInfo<PayloadCase>& info) {
                           // GoogleTest takes only letters, digits and underscores here: "two url
                           // members, first not string" becomes two_url_members__first_not_string.
                           // The cast matters because isalnum is undefined for negative char
                           // values.
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// Spelled out as literals, so that changing either constant fails here.
TEST(PageEventNames, AreTheSharedNames) {
  EXPECT_EQ(EVENT_OPEN_WINDOW, "tesk-open-window");
  EXPECT_EQ(EVENT_OPEN_EXTERNAL, "tesk-open-external");
}

} // namespace
} // namespace varnel
