/*
 * Reads the sets of an ECMAScript pattern by recursive descent and writes them back as ICU text
 * made of numeric code points. The readers share one RegexReader, and the public ones expect the
 * opening "[" or "\" to be consumed already. A class passes from read_class through its contents
 * to single operands, which may be classes again, and gathers in a UnicodeSet that append_set can
 * print. A failed read may leave the position part way through, so the failure is passed up and
 * not retried.
 */
#include "platform/url/url_pattern_regex_class.hpp"

#include <unicode/usetiter.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace varnel::url::regex {

namespace {

// The union of ECMAScript's white space and line terminators. Unicode's White_Space property is no
// substitute: it has U+0085, which \s does not match, and lacks U+FEFF, which \s does.
icu::UnicodeSet white_space() {
  icu::UnicodeSet set;
  set.add(0x09, 0x0D).add(0x20).add(0xA0).add(0x1680).add(0x2000, 0x200A);
  set.add(0x2028, 0x2029).add(0x202F).add(0x205F).add(0x3000).add(0xFEFF);
  return set;
}

void complement(icu::UnicodeSet& set, bool ignore_case) {
  // Case-insensitive matching closes a set over case; close before
  // complementing so that [^a] refuses "A" as ECMAScript does.
  if (ignore_case) set.closeOver(USET_CASE_INSENSITIVE);
  // Closing over case can add strings, such as "ss" for "ß". The complement is one of single code
  // points, so no string may survive into it.
  set.removeAllStrings();
  set.complement();
}

// After "\p" or "\P".
bool property(RegexReader& r, icu::UnicodeSet& set) {
  if (!r.accept(U'{')) return false;
  std::size_t close = r.source.find(U'}', r.pos);
  if (close == std::u32string::npos || close == r.pos) return false;
  std::string text;
  // Only ASCII letters, digits, "_" and "=" get through, so the text can neither end the ICU
  // pattern built below early nor bring ICU's own set syntax into it.
  for (std::size_t i = r.pos; i < close; ++i) {
    char32_t c = r.source[i];
    if (!(c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == U'_' || c == U'='))) return false;
    text += static_cast<char>(c);
  }
  r.pos = close + 1;
  std::size_t eq = text.find('=');
  // With "=", only these property names pass: "Script=Greek" goes on to ICU, "Block=Arrows" is
  // refused here. A lone name is left for ICU to judge.
  if (eq != std::string::npos) {
    std::string name = text.substr(0, eq);
    if (name != "General_Category" && name != "gc" && name != "Script" && name != "sc" &&
        name != "Script_Extensions" && name != "scx")
      return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString pattern(u"[\\p{");
  pattern.append(icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size()),
                                    icu::UnicodeString::kInvariant));
  pattern.append(u"}]");
  set.applyPattern(pattern, status);
  return U_SUCCESS(status);
}

// Checks all four digits before consuming any, so a failure leaves the position alone.
bool hex4(RegexReader& r, char32_t& value) {
  for (std::size_t i = 0; i < 4; ++i)
    if (!is_hex(r.peek(i))) return false;
  value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value * 16 + static_cast<char32_t>(hex_value(r.source[r.pos++]));
  return true;
}

// After "\u".
bool unicode_escape(RegexReader& r, char32_t& value) {
  if (r.accept(U'{')) {
    value = 0;
    std::size_t digits = 0;
    while (is_hex(r.peek())) {
      value = value * 16 + static_cast<char32_t>(hex_value(r.source[r.pos++]));
      // Tested after each digit, so the value cannot overflow however many digits follow; leading
      // zeros are harmless.
      if (value > 0x10FFFF) return false;
      ++digits;
    }
    return digits > 0 && r.accept(U'}');
  }
  if (!hex4(r, value)) return false;
  if (value >= 0xD800 && value <= 0xDBFF && r.peek() == U'\\' && r.peek(1) == U'u') {
    std::size_t save = r.pos;
    r.pos += 2;
    char32_t trail = 0;
    if (hex4(r, trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
      value = 0x10000 + ((value - 0xD800) << 10) + (trail - 0xDC00);
      return true;
    }
    // Not a trail surrogate: the lead stands alone and the second escape is read again as a
    // character of its own.
    r.pos = save;
  }
  return true;
}

bool class_set_character(RegexReader& r, char32_t& value) {
  char32_t c = r.peek();
  if (c == END) return false;
  if (c == U'\\') {
    ++r.pos;
    return read_character_escape(r, value, true);
  }
  if (in("()[]{}/-|", c)) return false;
  // Doubled punctuation is reserved in a "v" class: "&" alone is a literal, "&&" is not.
  if (in("&!#$%*+,.:;<=>?@^`~", c) && r.peek(1) == c) return false;
  ++r.pos;
  value = c;
  return true;
}

// After "\q{": strings separated by "|", up to "}".
bool class_strings(RegexReader& r, icu::UnicodeSet& set) {
  icu::UnicodeString current;
  for (;;) {
    if (r.accept(U'}')) {
      // ICU keeps a string of one code point as a plain member, so \q{abc|d|} adds the string
      // "abc", the code point "d" and the empty string.
      set.add(current);
      return true;
    }
    if (r.accept(U'|')) {
      set.add(current);
      current.remove();
      continue;
    }
    char32_t c = 0;
    if (!class_set_character(r, c)) return false;
    current.append(static_cast<UChar32>(c));
  }
}

// A nested class, a class escape, \q{...}, a character, or (when allowed) a range.
bool class_operand(RegexReader& r, icu::UnicodeSet& set, bool range_allowed, bool& was_range) {
  was_range = false;
  if (r.accept(U'[')) return read_class(r, set);
  if (r.peek() == U'\\') {
    ++r.pos;
    switch (read_class_escape(r, set)) {
    case Escape::set: return true;
    case Escape::malformed: return false;
    case Escape::none: break;
    }
    if (r.accept(U"q{")) return class_strings(r, set);
    // Back to the backslash, which class_set_character consumes itself.
    --r.pos;
  }
  char32_t low = 0;
  if (!class_set_character(r, low)) return false;
  // "a-z" is a range but "a--z" is a difference, so a second "-" leaves both for class_contents.
  if (range_allowed && r.peek() == U'-' && r.peek(1) != U'-') {
    ++r.pos;
    char32_t high = 0;
    if (!class_set_character(r, high) || high < low) return false;
    set.add(static_cast<UChar32>(low), static_cast<UChar32>(high));
    was_range = true;
    return true;
  }
  set.add(static_cast<UChar32>(low));
  return true;
}

// ClassContents: a union, or operands joined by "&&" or by "--", never mixed.
bool class_contents(RegexReader& r, icu::UnicodeSet& set) {
  if (r.peek() == U']') return true;
  bool was_range = false;
  if (!class_operand(r, set, true, was_range)) return false;
  if (r.peek() == U'&' && r.peek(1) == U'&') {
    // A bare range cannot be an operand of "&&" or "--": [a-z&&b] is refused, [[a-z]&&b] is
    // accepted.
    if (was_range) return false;
    while (r.accept(U"&&")) {
      if (r.peek() == U'&') return false;
      icu::UnicodeSet other;
      if (!class_operand(r, other, false, was_range)) return false;
      set.retainAll(other);
    }
    return r.peek() == U']';
  }
  if (r.peek() == U'-' && r.peek(1) == U'-') {
    if (was_range) return false;
    while (r.accept(U"--")) {
      icu::UnicodeSet other;
      if (!class_operand(r, other, false, was_range)) return false;
      set.removeAll(other);
    }
    return r.peek() == U']';
  }
  // An unclosed class ends this loop too, since class_operand fails at the end of the source.
  while (r.peek() != U']') {
    if ((r.peek() == U'&' && r.peek(1) == U'&') || (r.peek() == U'-' && r.peek(1) == U'-')) return false;
    // Each operand needs a set of its own: \s and \w assign over the set they are given, and a
    // nested [^...] complements all of it.
    icu::UnicodeSet other;
    if (!class_operand(r, other, true, was_range)) return false;
    set.addAll(other);
  }
  return true;
}

} // namespace

bool read_class(RegexReader& reader, icu::UnicodeSet& set) {
  return read_nested(reader, [&] {
    bool negated = reader.accept(U'^');
    if (!class_contents(reader, set) || !reader.accept(U']')) return false;
    if (negated) {
      // Must come before complement, which drops strings: [^\q{ab}] is an error, not a class that
      // quietly forgets "ab".
      if (set.hasStrings()) return false;
      complement(set, reader.ignore_case);
    }
    return true;
  });
}

Escape read_class_escape(RegexReader& reader, icu::UnicodeSet& set) {
  char32_t c = reader.peek();
  if (!in("dDsSwWpP", c)) return Escape::none;
  ++reader.pos;
  bool negated = c == U'D' || c == U'S' || c == U'W' || c == U'P';
  if (c == U'd' || c == U'D') {
    set.add(U'0', U'9');
  } else if (c == U's' || c == U'S') {
    set = white_space();
  } else if (c == U'w' || c == U'W') {
    set = word_characters();
    // With ignoreCase ECMAScript counts these two as word characters as well.
    if (reader.ignore_case) set.add(0x017F).add(0x212A);
  } else if (!property(reader, set)) {
    return Escape::malformed;
  }
  // With ignore_case the set is closed over case first, so \P{Lu} refuses "a" as well as "A".
  if (negated) complement(set, reader.ignore_case);
  return Escape::set;
}

bool read_character_escape(RegexReader& reader, char32_t& value, bool in_class) {
  char32_t c = reader.peek();
  if (c == END) return false;
  ++reader.pos;
  switch (c) {
  case U'f': value = 0x0C; return true;
  case U'n': value = 0x0A; return true;
  case U'r': value = 0x0D; return true;
  case U't': value = 0x09; return true;
  case U'v': value = 0x0B; return true;
  case U'c':
    if (c = reader.peek(); (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
      ++reader.pos;
      // Both cases of a letter give the same control character: "J" is 74 and "j" is 106, and each
      // leaves 10.
      value = c % 32;
      return true;
    }
    return false;
  case U'0':
    // "\0" is NUL only when no digit follows; "\01" is refused, not read as octal.
    if (is_digit(reader.peek())) return false;
    value = 0;
    return true;
  case U'x':
    if (!is_hex(reader.peek()) || !is_hex(reader.peek(1))) return false;
    value = static_cast<char32_t>(hex_value(reader.peek()) * 16 + hex_value(reader.peek(1)));
    reader.pos += 2;
    return true;
  case U'u': return unicode_escape(reader, value);
  default: break;
  }
  if (is_syntax_character(c) || c == U'/') {
    value = c;
    return true;
  }
  // "\b" is a backspace only inside a class; outside one this function refuses it.
  if (in_class && (c == U'b' || in("&-!#%,:;<=>@`~", c))) {
    value = c == U'b' ? 0x08 : c;
    return true;
  }
  return false;
}

icu::UnicodeSet word_characters() {
  icu::UnicodeSet set;
  set.add(U'0', U'9').add(U'A', U'Z').add(U'a', U'z').add(U'_');
  return set;
}

void append_code_point(icu::UnicodeString& out, char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  out.append(icu::UnicodeString(buffer, -1, icu::UnicodeString::kInvariant));
}

void append_set(icu::UnicodeString& out, const icu::UnicodeSet& set) {
  std::vector<icu::UnicodeString> strings;
  if (set.hasStrings()) {
    icu::UnicodeSetIterator it(set);
    it.skipToStrings();
    while (it.next()) strings.push_back(it.getString());
  }
  // An alternation takes the first branch that fits, so "abc" has to stand before "ab" or it would
  // not be tried first.
  std::stable_sort(strings.begin(), strings.end(),
                   [](const auto& a, const auto& b) { return a.length() > b.length(); });
  icu::UnicodeString ranges;
  if (set.getRangeCount() == 0) {
    // An empty set must match nothing, and a negative lookahead for nothing fails at every
    // position.
    ranges = u"(?!)";
  } else {
    ranges = u"[";
    for (std::int32_t i = 0; i < set.getRangeCount(); ++i) {
      append_code_point(ranges, static_cast<char32_t>(set.getRangeStart(i)));
      if (set.getRangeEnd(i) != set.getRangeStart(i)) {
        ranges.append(u'-');
        append_code_point(ranges, static_cast<char32_t>(set.getRangeEnd(i)));
      }
    }
    ranges.append(u']');
  }
  if (strings.empty()) {
    out += ranges;
    return;
  }
  // The group makes the alternatives one atom, so a quantifier written after it applies to all of
  // them.
  out.append(u"(?:");
  bool has_empty = false;
  for (const auto& s : strings) {
    // The empty string is held back until after the ranges, as it is the shortest choice:
    // \q{abc|d|} is written as (?:\x{61}\x{62}\x{63}|[\x{64}]|).
    if (s.isEmpty()) {
      has_empty = true;
      continue;
    }
    for (std::int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
      append_code_point(out, static_cast<char32_t>(s.char32At(i)));
    out.append(u'|');
  }
  out += ranges;
  if (has_empty) out.append(u'|');
  out.append(u')');
}

} // namespace varnel::url::regex
