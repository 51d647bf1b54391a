#include "platform/url/url_pattern_regex.hpp"

#include "platform/url/url_pattern_tokenizer.hpp"

#include <unicode/regex.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace varnel::url {

struct CaptureGroup {
  bool named = false;
  std::int32_t icu_number = 0; // repeated atoms add groups of their own
  // The groups marking where each enclosing repeated atom's last iteration
  // began: ECMAScript clears an atom's captures on every iteration, ICU keeps
  // those of earlier ones.
  std::vector<std::int32_t> iteration_markers;
};

struct CompiledRegex {
  std::unique_ptr<icu::RegexPattern> pattern;
  std::vector<CaptureGroup> groups; // in order
};

namespace {

constexpr char32_t END = 0xFFFFFFFF;
// ICU refuses repeat counts above this.
constexpr std::uint64_t ICU_MAX_REPEAT = 0xFFFFFF;

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }
int hex_value(char32_t c) {
  if (is_digit(c)) return static_cast<int>(c - U'0');
  return static_cast<int>((c | 0x20) - U'a' + 10);
}
bool is_syntax_character(char32_t c) {
  return c < 0x80 && std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) != std::string_view::npos;
}
bool in(std::string_view set, char32_t c) {
  return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

void append_code_point(icu::UnicodeString& out, char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  out.append(icu::UnicodeString(buffer, -1, icu::UnicodeString::kInvariant));
}

void append_ascii(icu::UnicodeString& out, std::string_view text) {
  out.append(icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size()),
                                icu::UnicodeString::kInvariant));
}

icu::UnicodeSet word_characters() {
  icu::UnicodeSet set;
  set.add(U'0', U'9').add(U'A', U'Z').add(U'a', U'z').add(U'_');
  return set;
}

icu::UnicodeSet white_space() {
  icu::UnicodeSet set;
  set.add(0x09, 0x0D).add(0x20).add(0xA0).add(0x1680).add(0x2000, 0x200A);
  set.add(0x2028, 0x2029).add(0x202F).add(0x205F).add(0x3000).add(0xFEFF);
  return set;
}

// Where a group that opens at some "(" ends, and whether a capturing group
// opens within it (itself included).
struct GroupSpan {
  std::optional<std::size_t> end; // past its ")"; nullopt when unclosed
  bool captures = false;
};

// Reads an ECMAScript pattern ("v" flag) and writes the ICU pattern of the same meaning.
class Translator {
public:
  Translator(std::u32string source, bool ignore_case)
      : src_(std::move(source)), ignore_case_(ignore_case) {}

  bool run(icu::UnicodeString& out, std::vector<CaptureGroup>& groups) {
    if (!scan_groups()) return false;
    // A backreference may precede its group, whose ICU number the first pass finds.
    icu::UnicodeString first;
    if (!translate(first)) return false;
    for (const CaptureGroup& group : groups_) backref_numbers_.push_back(group.icu_number);
    for (CaptureGroup& group : groups_) group.iteration_markers.clear();
    pos_ = 0;
    groups_opened_ = 0;
    icu_groups_ = 0;
    if (!translate(out)) return false;
    groups = groups_;
    return true;
  }

private:
  std::u32string src_;
  bool ignore_case_;
  std::size_t pos_ = 0;
  std::vector<CaptureGroup> groups_;
  std::map<std::u32string, std::size_t> names_; // name -> group number
  std::unordered_map<std::size_t, GroupSpan> spans_; // by the position of "("
  std::size_t groups_opened_ = 0;
  std::int32_t icu_groups_ = 0;
  std::vector<std::int32_t> backref_numbers_; // by ECMAScript number - 1; empty in the first pass

  bool translate(icu::UnicodeString& out) {
    bool nullable = false;
    return disjunction(out, nullable) && pos_ == src_.size();
  }

  bool opens_capture(std::size_t i) const {
    if (i + 1 >= src_.size() || src_[i + 1] != U'?') return true;
    return i + 3 < src_.size() && src_[i + 2] == U'<' && src_[i + 3] != U'=' &&
           src_[i + 3] != U'!';
  }

  // Numbers and names the capturing groups, which backreferences may precede,
  // and records every group's span: one pass over the parentheses that are
  // neither escaped nor inside a class. Unbalanced ones are left to the parse,
  // which refuses them.
  bool scan_groups() {
    std::vector<std::size_t> open; // positions of the groups not yet closed
    std::size_t class_depth = 0;
    for (std::size_t i = 0; i < src_.size(); ++i) {
      char32_t c = src_[i];
      if (c == U'\\') {
        ++i;
      } else if (c == U'[') {
        ++class_depth;
      } else if (c == U']' && class_depth > 0) {
        --class_depth;
      } else if (class_depth == 0 && c == U'(') {
        const bool captures = opens_capture(i);
        if (captures && !add_group(i)) return false;
        spans_[i].captures = captures;
        open.push_back(i);
      } else if (class_depth == 0 && c == U')' && !open.empty()) {
        GroupSpan& span = spans_[open.back()];
        span.end = i + 1;
        open.pop_back();
        if (span.captures && !open.empty()) spans_[open.back()].captures = true;
      }
    }
    return true;
  }

  // The capturing group whose "(" is at `i`, with its name if it has one.
  bool add_group(std::size_t i) {
    if (src_[i + 1] != U'?') {
      groups_.emplace_back();
      return true;
    }
    std::size_t close = src_.find(U'>', i + 3);
    if (close == std::u32string::npos) return false;
    std::u32string name = src_.substr(i + 3, close - i - 3);
    if (name.empty() || names_.count(name)) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
      if (!is_valid_name_code_point(name[k], k == 0)) return false;
    groups_.emplace_back().named = true;
    names_[name] = groups_.size();
    return true;
  }

  std::string backreference(std::size_t number) const {
    std::size_t icu = backref_numbers_.empty() ? number : backref_numbers_[number - 1];
    return "\\" + std::to_string(icu);
  }

  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : END;
  }
  bool accept(char32_t c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  bool accept(std::u32string_view text) {
    if (src_.compare(pos_, text.size(), text) != 0) return false;
    pos_ += text.size();
    return true;
  }

  // `nullable`: whether what was read can match the empty string.
  bool disjunction(icu::UnicodeString& out, bool& nullable) {
    if (!alternative(out, nullable)) return false;
    while (accept(U'|')) {
      out.append(u'|');
      bool other = false;
      if (!alternative(out, other)) return false;
      nullable = nullable || other;
    }
    return true;
  }

  bool alternative(icu::UnicodeString& out, bool& nullable) {
    nullable = true;
    while (peek() != END && peek() != U'|' && peek() != U')') {
      bool term_nullable = false;
      if (!term(out, term_nullable)) return false;
      nullable = nullable && term_nullable;
    }
    return true;
  }

  bool group_body(icu::UnicodeString& out, bool& nullable) {
    if (!disjunction(out, nullable) || !accept(U')')) return false;
    out.append(u')');
    return true;
  }

  bool term(icu::UnicodeString& out, bool& nullable) {
    nullable = true;
    // Assertions: none of them takes a quantifier.
    if (accept(U'^')) {
      out.append(u'^');
      return !is_quantifier_start();
    }
    if (accept(U'$')) {
      append_ascii(out, "\\z");
      return !is_quantifier_start();
    }
    if (peek() == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
      bool boundary = peek(1) == U'b';
      pos_ += 2;
      // ICU's \b knows Unicode words; ECMAScript's knows [0-9A-Za-z_].
      icu::UnicodeString w;
      emit_set(w, word_characters());
      const icu::UnicodeString close(u")");
      const icu::UnicodeString after_word = icu::UnicodeString(u"(?<=") + w + close;
      const icu::UnicodeString after_other = icu::UnicodeString(u"(?<!") + w + close;
      const icu::UnicodeString before_word = icu::UnicodeString(u"(?=") + w + close;
      const icu::UnicodeString before_other = icu::UnicodeString(u"(?!") + w + close;
      out.append(u"(?:");
      if (boundary) out += after_word + before_other + u"|" + after_other + before_word;
      else out += after_word + before_word + u"|" + after_other + before_other;
      out.append(u')');
      return !is_quantifier_start();
    }
    for (std::u32string_view look : {U"(?=", U"(?!", U"(?<=", U"(?<!"}) {
      if (accept(look)) {
        for (char32_t c : look) out.append(static_cast<UChar>(c));
        bool ignored = false;
        return group_body(out, ignored) && !is_quantifier_start();
      }
    }

    // A repeated atom holding captures is wrapped with an empty group that
    // marks where its last iteration began.
    GroupSpan span;
    if (auto found = spans_.find(pos_); peek() == U'(' && found != spans_.end()) span = found->second;
    const bool marked = span.captures && span.end && *span.end < src_.size() && in("*+?{", src_[*span.end]);
    const std::size_t first_group = groups_opened_;
    std::int32_t marker = 0;
    std::int32_t marker_offset = 0;
    if (marked) {
      out.append(u"(?:");
      marker_offset = out.length();
      out.append(u"()");
      marker = ++icu_groups_;
    }
    bool atom_nullable = false;
    if (!atom(out, atom_nullable)) return false;
    icu::UnicodeString repeat;
    std::uint64_t min = 1;
    if (!quantifier(repeat, min)) return false;
    nullable = atom_nullable || min == 0;
    if (marked) {
      if (atom_nullable && min == 0) {
        // ECMAScript refuses an iteration past the minimum that matches
        // empty, and with it that iteration's captures; ICU takes it. The
        // marker captures the rest of the input instead, so that an iteration
        // can be refused when the rest is unchanged after it.
        icu::UnicodeString rest(u"(?=([\\x{0}-\\x{10FFFF}]*))");
        out.replace(marker_offset, 2, rest);
        append_ascii(out, "(?!\\" + std::to_string(marker) + "\\z)");
      }
      out.append(u')');
      for (std::size_t g = first_group; g < groups_opened_; ++g)
        groups_[g].iteration_markers.push_back(marker);
    }
    out += repeat;
    return true;
  }

  bool atom(icu::UnicodeString& out, bool& nullable) {
    nullable = false;
    char32_t c = peek();
    if (c == U'(') {
      ++pos_;
      if (accept(U"?:")) {
        out.append(u"(?:");
        return group_body(out, nullable);
      }
      if (accept(U"?<")) {
        std::size_t close = src_.find(U'>', pos_);
        if (close == std::u32string::npos) return false;
        pos_ = close + 1; // the name was checked by scan_groups
      } else if (peek() == U'?') {
        return false;
      }
      if (groups_opened_ >= groups_.size()) return false;
      groups_[groups_opened_++].icu_number = ++icu_groups_;
      out.append(u'(');
      return group_body(out, nullable);
    }
    if (c == U'.') {
      ++pos_;
      icu::UnicodeSet line_terminators;
      line_terminators.add(0x0A).add(0x0D).add(0x2028, 0x2029);
      emit_set(out, line_terminators.complement());
      return true;
    }
    if (c == U'[') {
      ++pos_;
      icu::UnicodeSet set;
      if (!character_class(set)) return false;
      emit_set(out, set);
      return true;
    }
    if (c == U'\\') {
      ++pos_;
      return atom_escape(out, nullable);
    }
    if (c == END || is_syntax_character(c)) return false;
    ++pos_;
    append_code_point(out, c);
    return true;
  }

  bool atom_escape(icu::UnicodeString& out, bool& nullable) {
    char32_t c = peek();
    if (c >= U'1' && c <= U'9') {
      std::size_t n = 0;
      while (is_digit(peek()) && n <= groups_.size()) n = n * 10 + (src_[pos_++] - U'0');
      if (n > groups_.size()) return false;
      append_ascii(out, backreference(n));
      nullable = true;
      return true;
    }
    if (c == U'k') {
      ++pos_;
      if (!accept(U'<')) return false;
      std::size_t close = src_.find(U'>', pos_);
      if (close == std::u32string::npos) return false;
      auto found = names_.find(src_.substr(pos_, close - pos_));
      if (found == names_.end()) return false;
      pos_ = close + 1;
      append_ascii(out, backreference(found->second));
      nullable = true;
      return true;
    }
    icu::UnicodeSet set;
    switch (class_escape(set)) {
    case Escape::set: emit_set(out, set); return true;
    case Escape::malformed: return false;
    case Escape::none: break;
    }
    char32_t value = 0;
    if (!character_escape(value, false)) return false;
    append_code_point(out, value);
    return true;
  }

  enum class Escape { none, set, malformed };

  // \d \D \s \S \w \W \p{..} \P{..}; leaves the position alone when it is none of them.
  Escape class_escape(icu::UnicodeSet& set) {
    char32_t c = peek();
    if (!in("dDsSwWpP", c)) return Escape::none;
    ++pos_;
    bool negated = c == U'D' || c == U'S' || c == U'W' || c == U'P';
    if (c == U'd' || c == U'D') {
      set.add(U'0', U'9');
    } else if (c == U's' || c == U'S') {
      set = white_space();
    } else if (c == U'w' || c == U'W') {
      set = word_characters();
      // With ignoreCase ECMAScript counts these two as word characters as well.
      if (ignore_case_) set.add(0x017F).add(0x212A);
    } else if (!property(set)) {
      return Escape::malformed;
    }
    if (negated) complement(set);
    return Escape::set;
  }

  bool property(icu::UnicodeSet& set) {
    if (!accept(U'{')) return false;
    std::size_t close = src_.find(U'}', pos_);
    if (close == std::u32string::npos || close == pos_) return false;
    std::string text;
    for (std::size_t i = pos_; i < close; ++i) {
      char32_t c = src_[i];
      if (!(c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == U'_' || c == U'=')))
        return false;
      text += static_cast<char>(c);
    }
    pos_ = close + 1;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) {
      std::string name = text.substr(0, eq);
      if (name != "General_Category" && name != "gc" && name != "Script" && name != "sc" &&
          name != "Script_Extensions" && name != "scx")
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern(u"[\\p{");
    append_ascii(pattern, text);
    pattern.append(u"}]");
    set.applyPattern(pattern, status);
    return U_SUCCESS(status);
  }

  void complement(icu::UnicodeSet& set) const {
    // Case-insensitive matching closes a set over case; close before
    // complementing so that [^a] refuses "A" as ECMAScript does.
    if (ignore_case_) set.closeOver(USET_CASE_INSENSITIVE);
    set.removeAllStrings();
    set.complement();
  }

  // A CharacterEscape; `in_class` admits the escapes only a "v" class allows.
  bool character_escape(char32_t& value, bool in_class) {
    char32_t c = peek();
    if (c == END) return false;
    ++pos_;
    switch (c) {
    case U'f': value = 0x0C; return true;
    case U'n': value = 0x0A; return true;
    case U'r': value = 0x0D; return true;
    case U't': value = 0x09; return true;
    case U'v': value = 0x0B; return true;
    case U'c':
      if (c = peek(); (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
        ++pos_;
        value = c % 32;
        return true;
      }
      return false;
    case U'0':
      if (is_digit(peek())) return false;
      value = 0;
      return true;
    case U'x':
      if (!is_hex(peek()) || !is_hex(peek(1))) return false;
      value = static_cast<char32_t>(hex_value(peek()) * 16 + hex_value(peek(1)));
      pos_ += 2;
      return true;
    case U'u': return unicode_escape(value);
    default: break;
    }
    if (is_syntax_character(c) || c == U'/') {
      value = c;
      return true;
    }
    if (in_class && (c == U'b' || in("&-!#%,:;<=>@`~", c))) {
      value = c == U'b' ? 0x08 : c;
      return true;
    }
    return false;
  }

  bool hex4(char32_t& value) {
    for (std::size_t i = 0; i < 4; ++i)
      if (!is_hex(peek(i))) return false;
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value * 16 + static_cast<char32_t>(hex_value(src_[pos_++]));
    return true;
  }

  bool unicode_escape(char32_t& value) {
    if (accept(U'{')) {
      value = 0;
      std::size_t digits = 0;
      while (is_hex(peek())) {
        value = value * 16 + static_cast<char32_t>(hex_value(src_[pos_++]));
        if (value > 0x10FFFF) return false;
        ++digits;
      }
      return digits > 0 && accept(U'}');
    }
    if (!hex4(value)) return false;
    if (value >= 0xD800 && value <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
      std::size_t save = pos_;
      pos_ += 2;
      char32_t trail = 0;
      if (hex4(trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
        value = 0x10000 + ((value - 0xD800) << 10) + (trail - 0xDC00);
        return true;
      }
      pos_ = save;
    }
    return true;
  }

  bool is_quantifier_start() const {
    char32_t c = peek();
    return c == U'*' || c == U'+' || c == U'?' || c == U'{';
  }

  bool number(std::uint64_t& value) {
    if (!is_digit(peek())) return false;
    value = 0;
    while (is_digit(peek())) value = std::min<std::uint64_t>(value * 10 + (src_[pos_++] - U'0'), 1u << 31);
    return true;
  }

  // `min` is left alone when no quantifier follows.
  bool quantifier(icu::UnicodeString& out, std::uint64_t& min) {
    char32_t c = peek();
    if (c == U'*' || c == U'+' || c == U'?') {
      ++pos_;
      min = c == U'+' ? 1 : 0;
      out.append(static_cast<UChar>(c));
    } else if (c == U'{') {
      ++pos_;
      std::uint64_t max = 0;
      if (!number(min) || min > ICU_MAX_REPEAT) return false;
      std::string text = "{" + std::to_string(min);
      if (accept(U',')) {
        text += ",";
        if (number(max)) {
          if (max < min) return false;
          // No URL component repeats anything that often: past ICU's limit
          // the bound is left open.
          if (max <= ICU_MAX_REPEAT) text += std::to_string(max);
        }
      }
      if (!accept(U'}')) return false;
      append_ascii(out, text + "}");
    } else {
      return true;
    }
    if (accept(U'?')) out.append(u'?');
    return !is_quantifier_start();
  }

  // After "[": ClassContents and the closing "]".
  bool character_class(icu::UnicodeSet& set) {
    bool negated = accept(U'^');
    if (!class_contents(set) || !accept(U']')) return false;
    if (negated) {
      if (set.hasStrings()) return false;
      complement(set);
    }
    return true;
  }

  bool class_contents(icu::UnicodeSet& set) {
    if (peek() == U']') return true;
    bool was_range = false;
    if (!class_operand(set, true, was_range)) return false;
    if (peek() == U'&' && peek(1) == U'&') {
      if (was_range) return false;
      while (accept(U"&&")) {
        if (peek() == U'&') return false;
        icu::UnicodeSet other;
        if (!class_operand(other, false, was_range)) return false;
        set.retainAll(other);
      }
      return peek() == U']';
    }
    if (peek() == U'-' && peek(1) == U'-') {
      if (was_range) return false;
      while (accept(U"--")) {
        icu::UnicodeSet other;
        if (!class_operand(other, false, was_range)) return false;
        set.removeAll(other);
      }
      return peek() == U']';
    }
    while (peek() != U']') {
      if ((peek() == U'&' && peek(1) == U'&') || (peek() == U'-' && peek(1) == U'-')) return false;
      icu::UnicodeSet other;
      if (!class_operand(other, true, was_range)) return false;
      set.addAll(other);
    }
    return true;
  }

  // A nested class, a class escape, \q{...}, a character, or (when allowed) a range.
  bool class_operand(icu::UnicodeSet& set, bool range_allowed, bool& was_range) {
    was_range = false;
    if (accept(U'[')) return character_class(set);
    if (peek() == U'\\') {
      ++pos_;
      switch (class_escape(set)) {
      case Escape::set: return true;
      case Escape::malformed: return false;
      case Escape::none: break;
      }
      if (accept(U"q{")) return class_strings(set);
      --pos_;
    }
    char32_t low = 0;
    if (!class_set_character(low)) return false;
    if (range_allowed && peek() == U'-' && peek(1) != U'-') {
      ++pos_;
      char32_t high = 0;
      if (!class_set_character(high) || high < low) return false;
      set.add(static_cast<UChar32>(low), static_cast<UChar32>(high));
      was_range = true;
      return true;
    }
    set.add(static_cast<UChar32>(low));
    return true;
  }

  bool class_set_character(char32_t& value) {
    char32_t c = peek();
    if (c == END) return false;
    if (c == U'\\') {
      ++pos_;
      return character_escape(value, true);
    }
    if (in("()[]{}/-|", c)) return false;
    if (in("&!#$%*+,.:;<=>?@^`~", c) && peek(1) == c) return false;
    ++pos_;
    value = c;
    return true;
  }

  // After "\q{": strings separated by "|", up to "}".
  bool class_strings(icu::UnicodeSet& set) {
    icu::UnicodeString current;
    for (;;) {
      if (accept(U'}')) {
        set.add(current);
        return true;
      }
      if (accept(U'|')) {
        set.add(current);
        current.remove();
        continue;
      }
      char32_t c = 0;
      if (!class_set_character(c)) return false;
      current.append(static_cast<UChar32>(c));
    }
  }

  // Strings first, longest first, as a "v" class tries them.
  void emit_set(icu::UnicodeString& out, const icu::UnicodeSet& set) const {
    std::vector<icu::UnicodeString> strings;
    if (set.hasStrings()) {
      icu::UnicodeSetIterator it(set);
      it.skipToStrings();
      while (it.next()) strings.push_back(it.getString());
    }
    std::stable_sort(strings.begin(), strings.end(),
                     [](const auto& a, const auto& b) { return a.length() > b.length(); });
    icu::UnicodeString ranges;
    if (set.getRangeCount() == 0) {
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
    out.append(u"(?:");
    bool has_empty = false;
    for (const auto& s : strings) {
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
};

} // namespace

std::optional<PatternRegex> compile_regex(std::string_view source, bool ignore_case) {
  Translator translator(decode_utf8(source), ignore_case);
  icu::UnicodeString icu_source;
  auto compiled = std::make_shared<CompiledRegex>();
  if (!translator.run(icu_source, compiled->groups)) return std::nullopt;
  UParseError parse_error{};
  UErrorCode status = U_ZERO_ERROR;
  compiled->pattern.reset(icu::RegexPattern::compile(
      icu_source, ignore_case ? UREGEX_CASE_INSENSITIVE : 0, parse_error, status));
  if (U_FAILURE(status) || !compiled->pattern) return std::nullopt;
  return PatternRegex{std::move(compiled)};
}

std::optional<RegexGroups> regex_exec(const PatternRegex& regex, std::string_view input) {
  if (!regex.compiled) return std::nullopt;
  // The matcher keeps a reference to its input, which must outlive it.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(input.data(), static_cast<std::int32_t>(input.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(regex.compiled->pattern->matcher(text, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  RegexGroups groups;
  const auto& all = regex.compiled->groups;
  for (const CaptureGroup& group : all) {
    if (group.named) continue;
    std::int32_t start = matcher->start(group.icu_number, status);
    bool taken = start >= 0;
    for (std::int32_t marker : group.iteration_markers) {
      std::int32_t iteration = matcher->start(marker, status);
      if (iteration < 0 || start < iteration) taken = false;
    }
    if (!taken) {
      groups.emplace_back();
      continue;
    }
    std::string value;
    matcher->group(group.icu_number, status).toUTF8String(value);
    groups.emplace_back(std::move(value));
  }
  if (U_FAILURE(status)) return std::nullopt;
  return groups;
}

} // namespace varnel::url
