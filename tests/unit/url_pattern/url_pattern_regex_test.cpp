// ECMAScript meanings that ICU's own reading of the same text would change;
// the shared conformance data does not reach these.
#include "platform/url/url_pattern.hpp"
#include "platform/url/url_pattern_regex.hpp"
#include "platform/url/url_pattern_regex_reader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnel::url {
namespace {

struct MatchCase {
  const char* source;
  const char* input;
  bool matches;
  bool ignore_case = false;
};

TEST(PatternRegex, KeepsEcmaScriptMeaning) {
  const MatchCase cases[] = {
      {"^\\d$", "7", true},
      {"^\\d$", "\xD9\xA3", false},               // ARABIC-INDIC DIGIT THREE
      {"^\\w$", "\xC3\xA9", false},               // é is no ECMAScript word character
      {"^\\W$", "\xC3\xA9", true},
      {"^\\s$", "\xEF\xBB\xBF", true},            // U+FEFF is white space
      {"^\\s$", "\xC2\x85", false},               // U+0085 is not
      {"^\\v$", "\x0B", true},                    // \v is one character, not a class
      {"^\\v$", "\n", false},
      {"^.$", "\xC2\x85", true},                  // "." stops only at \n \r U+2028 U+2029
      {"^.$", "\n", false},
      {"^a$", "a\n", false},                      // "$" is the end, not before a final newline
      {"^a\\b", "a\xC3\xA9", true},               // word boundary by ASCII word characters
      {"^[[:alpha:]]$", ":", true},               // a nested class of ":alph", not POSIX
      {"^[[:alpha:]]$", "b", false},
      {"^[\\q{abc|d}]$", "abc", true},
      {"^[\\q{abc|d}]$", "ab", false},
      {"^[[a-z]--[aeiou]]$", "e", false},
      {"^[\\w&&[a-f]]$", "f", true},
      {"^(?<n>a)\\k<n>$", "aa", true},
      {"^(?<n>a)\\k<n>$", "ab", false},
      {"^[^a]$", "A", false, true},               // ignoreCase complements after folding
      {"^[^a]$", "b", true, true},
      {"^\\u{1F600}$", "\xF0\x9F\x98\x80", true},
      {"^\\uD83D\\uDE00$", "\xF0\x9F\x98\x80", true},
      // Counts past ICU's limit: an upper bound becomes open.
      {"^x{0,4294967296}$", "xxx", true},
      {"^x{0,2147483647}$", "", true},
      {"^x{2,16777216}$", "x", false},
      {"^x{2,16777216}$", "xx", true},
  };
  for (const MatchCase& c : cases) {
    auto regex = compile_regex(c.source, c.ignore_case);
    ASSERT_TRUE(regex.has_value()) << c.source;
    EXPECT_EQ(regex_exec(*regex, c.input).value.has_value(), c.matches) << c.source << " on " << c.input;
  }
}

TEST(PatternRegex, RefusesWhatEcmaScriptRefuses) {
  for (const char* source : {"(?R)", "\\H", "\\h", "\\Q.\\E", "\\x{41}", "(?i)a", "(?#c)", "a++",
                             "(?>a)", "a{", "a}", "]", "\\1(a)(b)\\3", "\\k<x>", "(?<a>.)(?<a>.)",
                             "[a-]", "[a&&&b]", "[^\\q{ab}]", "[z-a]", "a{2,1}", "\\p{Foo=Bar}",
                             "\\-", "\\00", "\\c1", "^*", "x{16777216}", "x{16777216,}",
                             "x{4294967296,4294967297}"})
    EXPECT_FALSE(compile_regex(source, false).has_value()) << source;
}

TEST(PatternRegex, ReportsOnlyUnnamedGroups) {
  auto regex = compile_regex("^(?<x>a)(b)(?:(c))?(d)?$", false);
  ASSERT_TRUE(regex);
  auto groups = regex_exec(*regex, "ab").value;
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 3u);
  EXPECT_EQ((*groups)[0], "b");
  EXPECT_EQ((*groups)[1], std::nullopt);
  EXPECT_EQ((*groups)[2], std::nullopt);
}

// `inner` wrapped `depth` times in `open` and `close`.
std::string nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

struct NestingCase {
  const char* name;
  std::string source;
  std::optional<std::string> matches; // an input it matches; nullopt when refused
};

// Groups and classes are read by recursion: deep nesting is refused before
// it can exhaust the stack.
TEST(PatternRegex, NestingIsBounded) {
  constexpr std::size_t MAX = regex::MAX_NESTING;
  const std::string many_a(20000, 'a');
  const NestingCase cases[] = {
      {"classes up to the bound", "^" + nested(MAX, "[", "a", "]") + "$", "a"},
      {"groups up to ICU's own limit", "^" + nested(90, "(?:", "a", ")") + "$", "a"},
      {"classes one past the bound", nested(MAX + 1, "[", "a", "]"), std::nullopt},
      {"groups and classes counted together", nested(MAX / 2, "(?:", nested(MAX / 2 + 1, "[", "a", "]"), ")"),
       std::nullopt},
      {"20000 classes", nested(20000, "[", "a", "]"), std::nullopt},
      {"20000 groups", nested(20000, "(?:", "a", ")"), std::nullopt},
      {"20000 capturing groups", nested(20000, "(", "a", ")"), std::nullopt},
      {"20000 lookaheads", nested(20000, "(?=", "a", ")") + "a", std::nullopt},
      {"20000 unclosed groups", nested(20000, "(?:", "a", ""), std::nullopt},
      // Depth is nesting, not count: closed groups and classes give it back.
      {"20000 groups in a row", "^" + nested(20000, "", "", "(?:a)") + "$", many_a},
      {"20000 classes in a row", "^" + nested(20000, "", "", "[a]") + "$", many_a},
  };
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto regex = compile_regex(c.source, false);
    ASSERT_EQ(regex.has_value(), c.matches.has_value());
    if (regex) {
      EXPECT_TRUE(regex_exec(*regex, *c.matches).value.has_value());
    }
  }
}

TEST(UrlPattern, DeeplyNestedRegexpIsAnError) {
  UrlPatternInit init;
  init.pathname = "/(" + nested(20000, "(?:", "a", ")") + ")";
  auto compiled = compile_pattern(init);
  ASSERT_TRUE(std::holds_alternative<PatternError>(compiled));
}

struct GroupsCase {
  const char* source;
  const char* input;
  RegexGroups groups;
};

// Each iteration of a repeated atom clears the captures inside it, and an
// iteration past the minimum that matches empty does not count.
TEST(PatternRegex, RepeatedAtomsKeepOnlyTheLastIterationsCaptures) {
  const auto none = std::nullopt;
  const GroupsCase cases[] = {
      {"^(?:(a*))?$", "", {none}},
      {"^(a*)*$", "", {none}},
      {"^(a*)*$", "aa", {"aa"}},
      {"^(a*){0,3}$", "", {none}},
      {"^(a*)+$", "", {""}},              // the one required iteration may be empty
      {"^(?:(a*)b)?$", "b", {""}},        // an iteration that took "b" keeps its empty capture
      {"^(?:(a)|b)*$", "ab", {none}},
      {"^(?:(a)|b)*$", "ba", {"a"}},
      {"^(?:(a)|(b))+$", "ab", {none, "b"}},
      {"^(?:x(a)?)*$", "xax", {none}},
      {"^(?:(?:(a))?b)*$", "abb", {none}}, // the outer repeat clears the inner group
      {"^(?:(a)|b)*(c)\\2$", "bcc", {none, "c"}}, // backreferences survive the added groups
  };
  for (const GroupsCase& c : cases) {
    auto regex = compile_regex(c.source, false);
    ASSERT_TRUE(regex.has_value()) << c.source;
    auto groups = regex_exec(*regex, c.input).value;
    ASSERT_TRUE(groups.has_value()) << c.source << " on " << c.input;
    EXPECT_EQ(*groups, c.groups) << c.source << " on " << c.input;
  }
}

// Every match may take only so many of the engine's steps. One that would
// backtrack exponentially ends undecided, which is no match; the same
// expression still decides where it needs little work.
TEST(PatternRegex, MatchThatNeedsTooMuchWorkIsUndecided) {
  auto regex = compile_regex("^(?:a|a)*c$", false);
  ASSERT_TRUE(regex);
  const std::string many_a(24, 'a');
  auto exhausted = regex_exec(*regex, many_a);
  EXPECT_FALSE(exhausted.value);
  EXPECT_TRUE(exhausted.undecided);
  auto quick = regex_exec(*regex, many_a + "c");
  EXPECT_TRUE(quick.value);
  EXPECT_FALSE(quick.undecided);
}

// A pattern with a group per "*" in its protocol, tried against each special
// scheme while compiling, once took minutes; it now fails to compile, saying
// why. A costly pathname compiles, but cannot match.
TEST(UrlPattern, CostlyPatternsFailOrMatchNothing) {
  const std::string stars(31, '*');
  const std::string protocols[] = {
      stars + "il:**\x90\x90\x90**(foo)*))",
      stars + "il:**(foo)",
  };
  for (const std::string& text : protocols) {
    auto compiled = compile_pattern(text);
    ASSERT_TRUE(std::holds_alternative<PatternError>(compiled)) << text;
    EXPECT_EQ(std::get<PatternError>(compiled).message, UNDECIDED_PROTOCOL_ERROR) << text;
  }
  UrlPatternInit init;
  init.protocol = stars + "il";
  auto compiled = compile_pattern(init);
  ASSERT_TRUE(std::holds_alternative<PatternError>(compiled));
  EXPECT_EQ(std::get<PatternError>(compiled).message, UNDECIDED_PROTOCOL_ERROR);

  auto costly = compile_pattern("https://example.com/((?:a|a)*)c");
  ASSERT_TRUE(std::holds_alternative<UrlPattern>(costly));
  const UrlPattern& pattern = std::get<UrlPattern>(costly);
  const std::string many_a(24, 'a');
  auto page = parse("https://example.com/" + many_a);
  ASSERT_TRUE(page);
  EXPECT_EQ(test(pattern, *page), MatchOutcome::undecided);
  EXPECT_FALSE(exec(pattern, *page));
  // Another component that does not match decides.
  EXPECT_EQ(test(pattern, *parse("https://example.org/" + many_a)), MatchOutcome::no_match);
  EXPECT_EQ(test(pattern, *parse("https://example.com/" + many_a + "c")), MatchOutcome::match);
}

TEST(UrlPattern, CompiledOnceMatchesFromManyThreads) {
  auto compiled = compile_pattern("https://*.example.com/:room/*");
  ASSERT_TRUE(std::holds_alternative<UrlPattern>(compiled));
  const UrlPattern& pattern = std::get<UrlPattern>(compiled);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string room = "r" + std::to_string(t * 1000 + i);
        auto result = exec(pattern, "https://a.example.com/" + room + "/x");
        if (!result || result->pathname.groups.at(0).second != room) ++wrong;
        if (exec(pattern, "https://example.org/" + room + "/x")) ++wrong;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace varnel::url
