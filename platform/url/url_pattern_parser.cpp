/*
 * Parses a pattern string into parts by tokenizing it strictly and then walking the tokens once
 * from left to right. Plain characters gather in a pending buffer, which is flushed as one
 * fixed-text part before any part that follows it, so the list keeps the order of the input. Fixed
 * text, prefixes and suffixes go through the caller's encoding callback. An error sets a failure
 * flag that stops the walk, and the caller then gets nullopt instead of a partial list.
 */
#include "platform/url/url_pattern_parser.hpp"

#include "platform/url/url_pattern_generate.hpp"
#include "platform/url/url_pattern_tokenizer.hpp"

namespace varnel::url {
namespace {

// Made for a single run. It keeps references to the callback and the options, which must outlive
// it, and its methods pass around pointers into tokens, so that vector must not change once
// parsing has begun.
struct PatternParser {
  PatternParser(std::vector<Token> t, const EncodingCallback& e, const PatternOptions& o)
      : tokens(std::move(t)), encode(e), segment_wildcard(segment_wildcard_regexp(o)), options(o) {}

  std::vector<Token> tokens;
  const EncodingCallback& encode;
  std::string segment_wildcard;
  const PatternOptions& options;
  std::vector<Part> parts;
  // Literal text not yet turned into a part. Collecting it lets the callback see a whole run such
  // as "/books" rather than single characters.
  std::string pending_fixed_value;
  std::size_t index = 0;
  // Counts unnamed groups only, so in ":a(x)(y)(z)" the regexp after the name belongs to "a" and
  // the next two are "0" and "1".
  std::size_t next_numeric_name = 0;
  bool failed = false;

  // On a mismatch the index stays put, so callers can try one token type after another.
  const Token* try_consume(TokenType type) {
    if (index >= tokens.size() || tokens[index].type != type) return nullptr;
    return &tokens[index++];
  }

  const Token* try_consume_modifier() {
    if (const Token* t = try_consume(TokenType::other_modifier)) return t;
    return try_consume(TokenType::asterisk);
  }

  // After a name an asterisk is left for the modifier step: ":id*" is a repeated name, while a
  // lone "*" is a wildcard and "**" a repeated wildcard.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::regexp);
    if (!name_token && !t) t = try_consume(TokenType::asterisk);
    return t;
  }

  void consume_required(TokenType type) {
    if (!try_consume(type)) failed = true;
  }

  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* t = try_consume(TokenType::character);
      if (!t) t = try_consume(TokenType::escaped_char);
      if (!t) break;
      result += t->value;
    }
    return result;
  }

  std::optional<std::string> encoded(std::string_view text) {
    auto value = encode(text);
    if (!value) failed = true;
    return value;
  }

  void maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value.empty()) return;
    auto value = encoded(pending_fixed_value);
    pending_fixed_value.clear();
    if (!value) return;
    parts.push_back({PartType::fixed_text, std::move(*value), PartModifier::none, "", "", ""});
  }

  bool is_duplicate_name(std::string_view name) const {
    for (const Part& p : parts)
      if (p.name == name) return true;
    return false;
  }

  // Decides the part's type from which tokens are present. With neither name nor matcher, the text
  // of the group arrives in prefix.
  void add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                const std::string& suffix, const Token* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token) {
      if (modifier_token->value == "?") modifier = PartModifier::optional;
      else if (modifier_token->value == "*") modifier = PartModifier::zero_or_more;
      else if (modifier_token->value == "+") modifier = PartModifier::one_or_more;
    }
    if (!name_token && !regexp_or_wildcard && modifier == PartModifier::none) {
      // A plain "{text}" group joins the surrounding fixed text.
      pending_fixed_value += prefix;
      return;
    }
    // Earlier text has to be pushed before this part, or the list would be out of order.
    maybe_add_part_from_pending_fixed_value();
    if (failed) return;
    if (!name_token && !regexp_or_wildcard) {
      // An empty group with a modifier, such as "{}?", matches nothing and adds no part.
      if (prefix.empty()) return;
      auto value = encoded(prefix);
      if (!value) return;
      parts.push_back({PartType::fixed_text, std::move(*value), modifier, "", "", ""});
      return;
    }
    std::string regexp_value;
    if (!regexp_or_wildcard) regexp_value = segment_wildcard;
    else if (regexp_or_wildcard->type == TokenType::asterisk) regexp_value = FULL_WILDCARD_REGEXP;
    else regexp_value = regexp_or_wildcard->value;

    // A regexp spelled like a wildcard is that wildcard.
    PartType type = PartType::regexp;
    // The value is cleared because the generator rebuilds a wildcard's regexp from the options.
    // With "/" as delimiter, "([^\/]+?)" therefore yields the same part type as a plain ":name".
    if (regexp_value == segment_wildcard) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == FULL_WILDCARD_REGEXP) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }

    std::string name;
    if (name_token) name = name_token->value;
    else name = std::to_string(next_numeric_name++);
    if (is_duplicate_name(name)) {
      failed = true;
      return;
    }
    auto encoded_prefix = encoded(prefix);
    auto encoded_suffix = encoded(suffix);
    if (!encoded_prefix || !encoded_suffix) return;
    parts.push_back({type, std::move(regexp_value), modifier, std::move(name),
                     std::move(*encoded_prefix), std::move(*encoded_suffix)});
  }

  void run() {
    while (index < tokens.size() && !failed) {
      // The character is read first because it may be the prefix of what follows. For the pathname
      // "/a/:id", "/" and "a" become pending text, then the second "/" is taken together with the
      // name and becomes its prefix.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? char_token->value : "";
        // Only the component's own prefix character attaches to the part; another one is ordinary
        // text. Hostnames have no prefix, so in "a.:b" the dot stays in the fixed text.
        if (!prefix.empty() && prefix != options.prefix) {
          pending_fixed_value += prefix;
          prefix.clear();
        }
        maybe_add_part_from_pending_fixed_value();
        if (failed) return;
        const Token* modifier_token = try_consume_modifier();
        add_part(prefix, name_token, regexp_or_wildcard, "", modifier_token);
        continue;
      }
      const Token* fixed_token = char_token;
      // An escaped character is consumed on its own and so never becomes a prefix: "\/:id" gives
      // the text "/" and an unprefixed "id".
      if (!fixed_token) fixed_token = try_consume(TokenType::escaped_char);
      if (fixed_token) {
        pending_fixed_value += fixed_token->value;
        continue;
      }
      if (try_consume(TokenType::open)) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        // A group holds at most one name or matcher with text around it, so a second one or a
        // nested "{" fails here.
        consume_required(TokenType::close);
        if (failed) return;
        const Token* modifier_token = try_consume_modifier();
        add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier_token);
        continue;
      }
      maybe_add_part_from_pending_fixed_value();
      if (failed) return;
      // Whatever is left must be the end token. A stray "}" or a modifier with nothing to modify
      // fails here, which also ensures that each pass either consumes a token or stops the loop.
      consume_required(TokenType::end);
    }
  }
};

} // namespace

// Matches one or more characters up to the delimiter, as few as possible: "." gives "[^\.]+?". The
// parser compares regexps with this exact text, so both sides must build it here.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::optional<std::vector<Part>> parse_pattern_string(std::string_view input,
                                                      const PatternOptions& options,
                                                      const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::strict);
  if (!tokens) return std::nullopt;
  PatternParser parser(std::move(*tokens), encode, options);
  parser.run();
  if (parser.failed) return std::nullopt;
  return std::move(parser.parts);
}

} // namespace varnel::url
