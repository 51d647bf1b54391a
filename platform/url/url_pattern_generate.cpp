/*
 * Turns a parsed part list back into text in two forms: an anchored regular expression with the
 * names of its capturing groups, and a pattern string in the syntax the parser reads. The second
 * form adds braces, escapes and parentheses wherever neighbouring parts would otherwise run
 * together, so it looks at the previous and next part too. Both need the options the list was
 * parsed with, because wildcard parts carry no regexp of their own and theirs is rebuilt here.
 */
#include "platform/url/url_pattern_generate.hpp"

#include "platform/url/url_pattern_tokenizer.hpp"

namespace varnel::url {
namespace {

std::string_view modifier_text(PartModifier modifier) {
  switch (modifier) {
  case PartModifier::zero_or_more: return "*";
  case PartModifier::optional: return "?";
  case PartModifier::one_or_more: return "+";
  case PartModifier::none: break;
  }
  return "";
}

// The parser numbers unnamed groups from "0", so a leading digit marks a name that must not be
// written out as ":name".
bool starts_with_ascii_digit(std::string_view text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: for "/é" (2F C3 A9) i goes
// from 3 to 2, and decoding starts at C3. Empty text gives 0.
char32_t last_code_point(std::string_view text) {
  std::size_t i = text.size();
  while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
  return i > 0 ? first_code_point(text.substr(i - 1)) : 0;
}

// Works byte by byte: both callers pass only ASCII specials, so the bytes of a longer UTF-8
// sequence go through unchanged.
std::string escape_with_backslash(std::string_view input, std::string_view specials) {
  std::string result;
  for (char c : input) {
    if (specials.find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

} // namespace

std::string escape_regexp_string(std::string_view input) {
  return escape_with_backslash(input, ".+*?^${}()[]|/\\");
}

std::string escape_pattern_string(std::string_view input) {
  return escape_with_backslash(input, "+*?:{}()\\");
}

// For one pathname part with prefix "/" and modifier zero_or_more, the source is
// ^(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))?$, whose group captures "a/b" from "/a/b".
GeneratedRegexp generate_regular_expression(const std::vector<Part>& parts,
                                            const PatternOptions& options) {
  GeneratedRegexp out;
  std::string& r = out.source;
  r = "^";
  for (const Part& part : parts) {
    std::string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")";
        r += modifier;
      }
      continue;
    }
    // Every branch below opens one capturing group for the part, while fixed text uses only
    // non-capturing ones, so names stay in step with the groups.
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard) value = segment_wildcard_regexp(options);
    else if (part.type == PartType::full_wildcard) value = FULL_WILDCARD_REGEXP;

    bool repeats = part.modifier == PartModifier::zero_or_more ||
                   part.modifier == PartModifier::one_or_more;
    // A repeated value sits in an inner non-capturing group so that the capture spans the whole
    // run, not just its last repetition.
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeats) r += "(" + value + ")" + std::string(modifier);
      else r += "((?:" + value + ")" + std::string(modifier) + ")";
      continue;
    }
    std::string prefix = escape_regexp_string(part.prefix);
    std::string suffix = escape_regexp_string(part.suffix);
    if (!repeats) {
      r += "(?:" + prefix + "(" + value + ")" + suffix + ")" + std::string(modifier);
      continue;
    }
    // The prefix leads and the suffix ends the whole run, and both separate repeats.
    r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
         suffix + ")";
    if (part.modifier == PartModifier::zero_or_more) r += "?";
  }
  r += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  const char32_t prefix_code_point = first_code_point(options.prefix);
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}";
      result += modifier_text(part.modifier);
      continue;
    }
    bool custom_name = !starts_with_ascii_digit(part.name);
    // The parser attaches a prefix equal to options.prefix without braces. Other prefixes, and all
    // suffixes, are read as such only inside them.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // An unnamed next part would have its "(" read as this name's regexp, so ":id" before a full
    // wildcard becomes "{:id}(.*)".
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next && next->prefix.empty() &&
        next->suffix.empty()) {
      // Keep a following name character from reading as part of this name.
      if (next->type == PartType::fixed_text)
        needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
      else
        needs_grouping = starts_with_ascii_digit(next->name);
    }
    // Without braces the parser would take the last character of the preceding text as this part's
    // prefix: "/" followed by an unprefixed "id" must be written "/{:id}", not "/:id".
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && prefix_code_point != 0 &&
        last_code_point(previous->value) == prefix_code_point)
      needs_grouping = true;

    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      // A bare "*" is a wildcard only where it cannot be read as a modifier. Directly after a
      // name, or after an unmodified group, it would be one, so "(.*)" is written there.
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty()))
        result += "*";
      else
        result += "(" + std::string(FULL_WILDCARD_REGEXP) + ")";
    }
    // The backslash ends the name inside the braces: name "id" with suffix "x" gives "{:id\x}",
    // where "{:idx}" would be a different name.
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false))
      result += "\\";
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_text(part.modifier);
  }
  return result;
}

} // namespace varnel::url
