/*
 * Splits a URL pattern string into tokens, each with its type, byte offset and text. The input is
 * decoded to code points first, and run then picks a token type from the code point at index,
 * leaving names and regular expression groups to their own scanners. Scanners read ahead through
 * next_index, while index moves only when a token is added. What cannot be tokenized either fails
 * the whole input or becomes an invalid_char token, depending on the policy.
 */
#include "platform/url/url_pattern_tokenizer.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace varnel::url {
namespace {

struct CodePoints {
  std::vector<char32_t> points;
  // The extra entry lets a token that reaches the end of the input look up its end offset like any
  // other.
  std::vector<std::size_t> offsets; // byte offset of each code point, plus the end
};

CodePoints decode(std::string_view input) {
  CodePoints out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  const auto length = static_cast<std::int32_t>(input.size());
  std::int32_t i = 0;
  while (i < length) {
    out.offsets.push_back(static_cast<std::size_t>(i));
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // Malformed bytes count as U+FFFD, but the offsets still refer to the input, so token text
    // keeps the original bytes. For "é*" the offsets are 0, 2, 3.
    out.points.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  out.offsets.push_back(input.size());
  return out;
}

// The standard's tokenizer; positions count code points.
struct Tokenizer {
  std::string_view input;
  CodePoints cps;
  TokenizePolicy policy;
  std::vector<Token> tokens;
  std::size_t index = 0;
  std::size_t next_index = 0;
  char32_t code_point = 0;
  bool failed = false;

  std::size_t size() const { return cps.points.size(); }

  // Has no bounds check: callers make sure that next_index is below size() first.
  void get_next_code_point() { code_point = cps.points[next_index++]; }

  void seek_and_get_next_code_point(std::size_t at) {
    next_index = at;
    get_next_code_point();
  }

  // The recorded offset is that of index, where the token starts, not of its value: ":id" gives
  // the value "id" at the offset of ":". Moving index on is what advances run.
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    std::size_t from = cps.offsets[value_position];
    std::size_t to = cps.offsets[value_position + value_length];
    tokens.push_back({type, cps.offsets[index], std::string(input.substr(from, to - from))});
    index = next_position;
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token(TokenType type) { add_token(type, next_index, index); }

  // Under the strict policy index stays put and run stops on the flag. Otherwise scanning resumes
  // at next_position: for an unclosed "(a" only "(" becomes invalid_char, and "a" is read again as
  // a plain character.
  void error(std::size_t next_position, std::size_t value_position) {
    if (policy == TokenizePolicy::strict) {
      failed = true;
      return;
    }
    add_token(TokenType::invalid_char, next_position, value_position);
  }

  void name() {
    std::size_t name_position = next_index;
    const std::size_t name_start = name_position;
    while (name_position < size()) {
      seek_and_get_next_code_point(name_position);
      // The rejected code point has already moved next_index past itself, so the name ends at
      // name_position.
      if (!is_valid_name_code_point(code_point, name_position == name_start)) break;
      name_position = next_index;
    }
    if (name_position <= name_start) {
      error(name_start, index);
      return;
    }
    add_token(TokenType::name, name_position, name_start);
  }

  // Called with next_index just past "(", which depth already counts. The body must be ASCII and
  // must not start with "?".
  void regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index;
    const std::size_t regexp_start = regexp_position;
    while (regexp_position < size()) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point > 0x7F || (regexp_position == regexp_start && code_point == U'?')) {
        error(regexp_start, index);
        return;
      }
      // An escaped code point is skipped whole, so "\(" and "\)" do not change the depth.
      if (code_point == U'\\') {
        if (regexp_position == size() - 1) {
          error(regexp_start, index);
          return;
        }
        get_next_code_point();
        if (code_point > 0x7F) {
          error(regexp_start, index);
          return;
        }
        regexp_position = next_index;
        continue;
      }
      if (code_point == U')') {
        if (--depth == 0) {
          regexp_position = next_index;
          break;
        }
      } else if (code_point == U'(') {
        ++depth;
        if (regexp_position == size() - 1) {
          error(regexp_start, index);
          return;
        }
        // Only non-capturing constructs may nest: groups are numbered by the pattern.
        std::size_t temporary_position = next_index;
        get_next_code_point();
        if (code_point != U'?') {
          error(regexp_start, index);
          return;
        }
        // The "?" was only looked at; the loop reads it again as part of the body.
        next_index = temporary_position;
      }
      regexp_position = next_index;
    }
    if (depth != 0) {
      error(regexp_start, index);
      return;
    }
    // The position is past the closing ")", which is left out: for "(\d+)" it is 5 and the start
    // is 1, giving length 3.
    std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) {
      error(regexp_start, index);
      return;
    }
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
  }

  void run() {
    // Ends because each pass either adds a token that moves index forward or sets failed.
    while (index < size() && !failed) {
      seek_and_get_next_code_point(index);
      switch (code_point) {
      case U'*': add_token(TokenType::asterisk); break;
      case U'+':
      case U'?': add_token(TokenType::other_modifier); break;
      case U'\\':
        if (index == size() - 1) {
          error(next_index, index);
          break;
        }
        {
          // The value is the escaped code point alone, without its backslash.
          std::size_t escaped_index = next_index;
          get_next_code_point();
          add_token(TokenType::escaped_char, next_index, escaped_index);
        }
        break;
      case U'{': add_token(TokenType::open); break;
      case U'}': add_token(TokenType::close); break;
      case U':': name(); break;
      case U'(': regexp(); break;
      default: add_token(TokenType::character); break;
      }
    }
    // The end token has empty text and the input's byte length as its offset.
    if (!failed) add_token(TokenType::end, index, index);
  }
};

} // namespace

std::optional<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  Tokenizer t{input, decode(input), policy, {}};
  t.run();
  if (t.failed) return std::nullopt;
  return std::move(t.tokens);
}

bool is_valid_name_code_point(char32_t code_point, bool first) {
  auto c = static_cast<UChar32>(code_point);
  if (code_point == U'$') return true;
  if (first) return code_point == U'_' || u_hasBinaryProperty(c, UCHAR_ID_START);
  // The two joiners, U+200C and U+200D, are allowed only after the first code point. A digit may
  // continue a name but not start one, so ":1" has no name.
  return code_point == 0x200C || code_point == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

char32_t first_code_point(std::string_view text) {
  // Empty text gives 0, the same result as text that starts with a NUL.
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

} // namespace varnel::url
