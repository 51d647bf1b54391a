#include "platform/url/url_pattern_regex.hpp"

#include "platform/url/url_pattern_regex_class.hpp"
#include "platform/url/url_pattern_regex_reader.hpp"
#include "platform/url/url_pattern_tokenizer.hpp"

#include <unicode/regex.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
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

using regex::END;
using regex::Escape;
using regex::in;
using regex::is_digit;
using regex::is_syntax_character;

// ICU refuses repeat counts above this.
constexpr std::uint64_t ICU_MAX_REPEAT = 0xFFFFFF;

// The bounds of one match. At each step it may undo, ICU saves a frame that
// holds every capture slot of the expression, and it counts its steps in
// units of 10,000 saved frames: its "time limit" counts work, not a clock.
// The allowance is in words of frames saved, so that it costs about the same
// whatever the number of groups: a fixed part, and a part in proportion to
// the input, so that an expression whose work grows with its input alone
// always decides.
constexpr std::int64_t MATCH_WORDS = 1'000'000;
constexpr std::int64_t MATCH_WORDS_PER_INPUT_UNIT = 64;
constexpr std::int64_t ICU_FRAMES_PER_TIME_UNIT = 10'000;
constexpr std::int32_t MATCH_STACK_LIMIT = 8 << 20; // bytes, ICU's default

std::int32_t match_work_limit(std::int32_t groups, std::int32_t input_length) {
  const std::int64_t frame_words = 4 + 2 * std::int64_t{groups};
  const std::int64_t frames = (MATCH_WORDS + MATCH_WORDS_PER_INPUT_UNIT * input_length) / frame_words;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(frames / ICU_FRAMES_PER_TIME_UNIT, 1, std::numeric_limits<std::int32_t>::max()));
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

void append_ascii(icu::UnicodeString& out, std::string_view text) {
  out.append(icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size()),
                                icu::UnicodeString::kInvariant));
}

// ICU's \b knows Unicode words; ECMAScript's knows [0-9A-Za-z_].
void append_word_boundary(icu::UnicodeString& out, bool boundary) {
  icu::UnicodeString w;
  regex::append_set(w, regex::word_characters());
  const icu::UnicodeString close(u")");
  const icu::UnicodeString after_word = icu::UnicodeString(u"(?<=") + w + close;
  const icu::UnicodeString after_other = icu::UnicodeString(u"(?<!") + w + close;
  const icu::UnicodeString before_word = icu::UnicodeString(u"(?=") + w + close;
  const icu::UnicodeString before_other = icu::UnicodeString(u"(?!") + w + close;
  out.append(u"(?:");
  if (boundary) out += after_word + before_other + u"|" + after_other + before_word;
  else out += after_word + before_word + u"|" + after_other + before_other;
  out.append(u')');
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
  Translator(std::u32string source, bool ignore_case) : in_{std::move(source), ignore_case} {}

  bool run(icu::UnicodeString& out, std::vector<CaptureGroup>& groups) {
    if (!scan_groups()) return false;
    // A backreference may precede its group, whose ICU number the first pass finds.
    icu::UnicodeString first;
    if (!translate(first)) return false;
    for (const CaptureGroup& group : groups_) backref_numbers_.push_back(group.icu_number);
    for (CaptureGroup& group : groups_) group.iteration_markers.clear();
    in_.pos = 0;
    groups_opened_ = 0;
    icu_groups_ = 0;
    if (!translate(out)) return false;
    groups = groups_;
    return true;
  }

private:
  regex::RegexReader in_;
  std::vector<CaptureGroup> groups_;
  std::map<std::u32string, std::size_t> names_; // name -> group number
  std::unordered_map<std::size_t, GroupSpan> spans_; // by the position of "("
  std::size_t groups_opened_ = 0;
  std::int32_t icu_groups_ = 0;
  std::vector<std::int32_t> backref_numbers_; // by ECMAScript number - 1; empty in the first pass

  char32_t peek(std::size_t ahead = 0) const { return in_.peek(ahead); }
  template <typename Text>
  bool accept(Text text) { return in_.accept(text); }

  bool translate(icu::UnicodeString& out) {
    bool nullable = false;
    return disjunction(out, nullable) && in_.pos == in_.source.size();
  }

  bool opens_capture(std::size_t i) const {
    const std::u32string& src = in_.source;
    if (i + 1 >= src.size() || src[i + 1] != U'?') return true;
    return i + 3 < src.size() && src[i + 2] == U'<' && src[i + 3] != U'=' && src[i + 3] != U'!';
  }

  // Numbers and names the capturing groups, which backreferences may precede,
  // and records every group's span: one pass over the parentheses that are
  // neither escaped nor inside a class. Unbalanced ones are left to the parse,
  // which refuses them.
  bool scan_groups() {
    const std::u32string& src = in_.source;
    std::vector<std::size_t> open; // positions of the groups not yet closed
    std::size_t class_depth = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
      char32_t c = src[i];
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
    const std::u32string& src = in_.source;
    if (src[i + 1] != U'?') {
      groups_.emplace_back();
      return true;
    }
    std::size_t close = src.find(U'>', i + 3);
    if (close == std::u32string::npos) return false;
    std::u32string name = src.substr(i + 3, close - i - 3);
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

  // After the opening of any group: its body and ")".
  bool group_body(icu::UnicodeString& out, bool& nullable) {
    if (!regex::read_nested(in_, [&] { return disjunction(out, nullable) && accept(U')'); })) return false;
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
      append_word_boundary(out, peek(1) == U'b');
      in_.pos += 2;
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
    if (auto found = spans_.find(in_.pos); peek() == U'(' && found != spans_.end()) span = found->second;
    const bool marked = span.captures && span.end && *span.end < in_.source.size() &&
                        in("*+?{", in_.source[*span.end]);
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
      ++in_.pos;
      if (accept(U"?:")) {
        out.append(u"(?:");
        return group_body(out, nullable);
      }
      if (accept(U"?<")) {
        std::size_t close = in_.source.find(U'>', in_.pos);
        if (close == std::u32string::npos) return false;
        in_.pos = close + 1; // the name was checked by scan_groups
      } else if (peek() == U'?') {
        return false;
      }
      if (groups_opened_ >= groups_.size()) return false;
      groups_[groups_opened_++].icu_number = ++icu_groups_;
      out.append(u'(');
      return group_body(out, nullable);
    }
    if (c == U'.') {
      ++in_.pos;
      icu::UnicodeSet line_terminators;
      line_terminators.add(0x0A).add(0x0D).add(0x2028, 0x2029);
      regex::append_set(out, line_terminators.complement());
      return true;
    }
    if (c == U'[') {
      ++in_.pos;
      icu::UnicodeSet set;
      if (!regex::read_class(in_, set)) return false;
      regex::append_set(out, set);
      return true;
    }
    if (c == U'\\') {
      ++in_.pos;
      return atom_escape(out, nullable);
    }
    if (c == END || is_syntax_character(c)) return false;
    ++in_.pos;
    regex::append_code_point(out, c);
    return true;
  }

  bool atom_escape(icu::UnicodeString& out, bool& nullable) {
    char32_t c = peek();
    if (c >= U'1' && c <= U'9') {
      std::size_t n = 0;
      while (is_digit(peek()) && n <= groups_.size()) n = n * 10 + (in_.source[in_.pos++] - U'0');
      if (n > groups_.size()) return false;
      append_ascii(out, backreference(n));
      nullable = true;
      return true;
    }
    if (c == U'k') {
      ++in_.pos;
      if (!accept(U'<')) return false;
      std::size_t close = in_.source.find(U'>', in_.pos);
      if (close == std::u32string::npos) return false;
      auto found = names_.find(in_.source.substr(in_.pos, close - in_.pos));
      if (found == names_.end()) return false;
      in_.pos = close + 1;
      append_ascii(out, backreference(found->second));
      nullable = true;
      return true;
    }
    icu::UnicodeSet set;
    switch (regex::read_class_escape(in_, set)) {
    case Escape::set: regex::append_set(out, set); return true;
    case Escape::malformed: return false;
    case Escape::none: break;
    }
    char32_t value = 0;
    if (!regex::read_character_escape(in_, value, false)) return false;
    regex::append_code_point(out, value);
    return true;
  }

  bool is_quantifier_start() const {
    char32_t c = peek();
    return c == U'*' || c == U'+' || c == U'?' || c == U'{';
  }

  bool number(std::uint64_t& value) {
    if (!is_digit(peek())) return false;
    value = 0;
    while (is_digit(peek())) value = std::min<std::uint64_t>(value * 10 + (in_.source[in_.pos++] - U'0'), 1u << 31);
    return true;
  }

  // `min` is left alone when no quantifier follows.
  bool quantifier(icu::UnicodeString& out, std::uint64_t& min) {
    char32_t c = peek();
    if (c == U'*' || c == U'+' || c == U'?') {
      ++in_.pos;
      min = c == U'+' ? 1 : 0;
      out.append(static_cast<UChar>(c));
    } else if (c == U'{') {
      ++in_.pos;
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

BoundedMatch<RegexGroups> regex_exec(const PatternRegex& regex, std::string_view input) {
  if (!regex.compiled) return {};
  // The matcher keeps a reference to its input, which must outlive it.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(input.data(), static_cast<std::int32_t>(input.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(regex.compiled->pattern->matcher(text, status));
  if (U_FAILURE(status)) return {.value = std::nullopt, .undecided = true};
  matcher->setTimeLimit(match_work_limit(matcher->groupCount(), text.length()), status);
  matcher->setStackLimit(MATCH_STACK_LIMIT, status);
  const bool found = U_SUCCESS(status) && matcher->find(status);
  // Out of steps (U_REGEX_TIME_OUT), of stack, or of memory.
  if (U_FAILURE(status)) return {.value = std::nullopt, .undecided = true};
  if (!found) return {};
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
  if (U_FAILURE(status)) return {.value = std::nullopt, .undecided = true};
  return {.value = std::move(groups)};
}

} // namespace varnel::url
