/*
 * Splits a pattern written as one string into a pattern string for each component. A state machine
 * walks the tokens, and change_state cuts out the text between the component's start and the
 * current separator. Where the meaning of the text depends on a later separator, the parser scans
 * ahead, rewinds and reads it again in the right state. The protocol is compiled on the way,
 * because whether it matches a special scheme decides if an authority follows and what an omitted
 * path means.
 */
#include "platform/url/url_pattern_constructor.hpp"

#include "platform/url/url_pattern_canonicalize.hpp"
#include "platform/url/url_pattern_component.hpp"
#include "platform/url/url_pattern_tokenizer.hpp"

#include <optional>
#include <vector>

namespace varnel::url {
namespace {

// In init it is still open whether there is a protocol, and in authority whether there is a
// username. These two and done have no field to store text in.
enum class ParserState {
  init, protocol, authority, username, password, hostname, port, pathname, search, hash, done,
};

// Positions count tokens, not characters. token_increment is 1 for an ordinary step; a state
// change or rewind sets it to 0, so that the loop reads the token at the new token_index next. The
// token list must not be empty, since safe_token falls back on its last entry.
struct ConstructorStringParser {
  std::string_view input;
  std::vector<Token> tokens;
  UrlPatternInit result;
  std::size_t component_start = 0;
  std::size_t token_index = 0;
  std::size_t token_increment = 1;
  std::size_t group_depth = 0;
  std::size_t hostname_ipv6_bracket_depth = 0;
  bool protocol_matches_special_scheme = false;
  ParserState state = ParserState::init;
  std::optional<std::string> error;

  const Token& safe_token(std::size_t index) const {
    return index < tokens.size() ? tokens[index] : tokens.back();
  }

  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_char ||
           token.type == TokenType::invalid_char;
  }

  bool is_char(std::string_view value) const {
    return is_non_special_pattern_char(token_index, value);
  }

  // An unescaped "?" can also be the modifier that makes a group optional. After a name, regexp,
  // closing brace or asterisk it is read as that modifier, so "/:id?" stays all pathname, while
  // "/a?b" starts a search at the "?".
  bool is_search_prefix() const {
    if (is_char("?")) return true;
    if (tokens[token_index].value != "?") return false;
    if (token_index == 0) return true;
    TokenType previous = safe_token(token_index - 1).type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index + 1, "/") &&
           is_non_special_pattern_char(token_index + 2, "/");
  }

  // Token indexes are offsets into input. The current token is the separator, and its own text is
  // left out.
  std::string make_component_string() const {
    std::size_t start = safe_token(component_start).index;
    std::size_t end = tokens[token_index].index;
    return std::string(input.substr(start, end - start));
  }

  std::optional<std::string>* field(ParserState s) {
    switch (s) {
    case ParserState::protocol: return &result.protocol;
    case ParserState::username: return &result.username;
    case ParserState::password: return &result.password;
    case ParserState::hostname: return &result.hostname;
    case ParserState::port: return &result.port;
    case ParserState::pathname: return &result.pathname;
    case ParserState::search: return &result.search;
    case ParserState::hash: return &result.hash;
    default: return nullptr;
    }
  }

  // Stores the component being left, fills in those jumped over, then moves on. skip counts the
  // separator tokens to drop: 3 for "://", 1 for "?" and 0 before a pathname whose "/" belongs to
  // it.
  void change_state(ParserState new_state, std::size_t skip) {
    if (auto* f = field(state)) *f = make_component_string();
    if (state != ParserState::init && new_state != ParserState::done) {
      // Components between the ones written take their empty or default value.
      bool before_hostname = state == ParserState::protocol || state == ParserState::authority ||
                             state == ParserState::username || state == ParserState::password;
      bool before_pathname = before_hostname || state == ParserState::hostname ||
                             state == ParserState::port;
      if (before_hostname &&
          (new_state == ParserState::port || new_state == ParserState::pathname ||
           new_state == ParserState::search || new_state == ParserState::hash) &&
          !result.hostname)
        result.hostname = "";
      if (before_pathname &&
          (new_state == ParserState::search || new_state == ParserState::hash) &&
          !result.pathname)
        result.pathname = protocol_matches_special_scheme ? "/" : "";
      if ((before_pathname || state == ParserState::pathname) && new_state == ParserState::hash &&
          !result.search)
        result.search = "";
    }
    state = new_state;
    token_index += skip;
    component_start = token_index;
    token_increment = 0;
  }

  void rewind() {
    token_index = component_start;
    token_increment = 0;
  }

  void rewind_and_set_state(ParserState s) {
    rewind();
    state = s;
  }

  // Must run while token_index is on the ":" that ends the protocol, because make_component_string
  // cuts there. Setting error ends the loop in run.
  void compute_protocol_matches_special_scheme() {
    auto protocol = compile_component(make_component_string(), canonicalize_protocol,
                                      DEFAULT_OPTIONS);
    if (!protocol) {
      error = "invalid protocol pattern";
      return;
    }
    const MatchOutcome special = matches_special_scheme(*protocol);
    if (special == MatchOutcome::undecided) error = UNDECIDED_PROTOCOL_ERROR;
    protocol_matches_special_scheme = special == MatchOutcome::match;
  }

  void step() {
    switch (state) {
    case ParserState::init:
      // A literal ":" shows that the text so far is a protocol. The rewind lets the protocol state
      // walk it again and stop at the same ":".
      if (is_char(":")) rewind_and_set_state(ParserState::protocol);
      break;
    case ParserState::protocol:
      if (is_char(":")) {
        compute_protocol_matches_special_scheme();
        if (error) return;
        ParserState next = ParserState::pathname;
        std::size_t skip = 1;
        if (next_is_authority_slashes()) {
          next = ParserState::authority;
          skip = 3;
        } else if (protocol_matches_special_scheme) {
          next = ParserState::authority;
        }
        change_state(next, skip);
      }
      break;
    case ParserState::authority:
      // An "@" shows that the text since the slashes began with a username; a "/", "?" or "#"
      // first shows it was the host. Either way it is read again from component_start.
      if (is_char("@")) rewind_and_set_state(ParserState::username);
      else if (is_char("/") || is_search_prefix() || is_char("#"))
        rewind_and_set_state(ParserState::hostname);
      break;
    case ParserState::username:
      if (is_char(":")) change_state(ParserState::password, 1);
      else if (is_char("@")) change_state(ParserState::hostname, 1);
      break;
    case ParserState::password:
      if (is_char("@")) change_state(ParserState::hostname, 1);
      break;
    case ParserState::hostname:
      if (is_char("[")) ++hostname_ipv6_bracket_depth;
      else if (is_char("]")) --hostname_ipv6_bracket_depth;
      else if (is_char(":") && hostname_ipv6_bracket_depth == 0)
        change_state(ParserState::port, 1);
      else if (is_char("/")) change_state(ParserState::pathname, 0);
      else if (is_search_prefix()) change_state(ParserState::search, 1);
      else if (is_char("#")) change_state(ParserState::hash, 1);
      break;
    case ParserState::port:
      if (is_char("/")) change_state(ParserState::pathname, 0);
      else if (is_search_prefix()) change_state(ParserState::search, 1);
      else if (is_char("#")) change_state(ParserState::hash, 1);
      break;
    case ParserState::pathname:
      if (is_search_prefix()) change_state(ParserState::search, 1);
      else if (is_char("#")) change_state(ParserState::hash, 1);
      break;
    case ParserState::search:
      if (is_char("#")) change_state(ParserState::hash, 1);
      break;
    case ParserState::hash:
    case ParserState::done: break;
    }
  }

  // Tests the end token first, then groups, and only then lets step look for separators. The end
  // may be met more than once, since init and authority rewind from it and read the text again.
  void run() {
    while (token_index < tokens.size() && !error) {
      token_increment = 1;
      if (tokens[token_index].type == TokenType::end) {
        if (state == ParserState::init) {
          // No protocol: a relative pattern, starting at the first component it names.
          rewind();
          if (is_char("#")) change_state(ParserState::hash, 1);
          else if (is_search_prefix()) change_state(ParserState::search, 1);
          else change_state(ParserState::pathname, 0);
          token_index += token_increment;
          continue;
        }
        if (state == ParserState::authority) {
          rewind_and_set_state(ParserState::hostname);
          token_index += token_increment;
          continue;
        }
        change_state(ParserState::done, 0);
        break;
      }
      if (tokens[token_index].type == TokenType::open) {
        ++group_depth;
        token_index += token_increment;
        continue;
      }
      // Separators within braces do not split the pattern, so "{a/b}" stays in one component.
      // Opening braces are counted above, which lets groups nest. The closing brace goes on to
      // step, where it matches no separator.
      if (group_depth > 0) {
        if (tokens[token_index].type == TokenType::close) {
          --group_depth;
        } else {
          token_index += token_increment;
          continue;
        }
      }
      step();
      token_index += token_increment;
    }
    // A hostname without a port means the default port, not any port.
    if (result.hostname && !result.port) result.port = "";
  }
};

} // namespace

std::variant<UrlPatternInit, std::string> parse_constructor_string(std::string_view input) {
  // The lenient policy keeps characters that fit no pattern syntax as tokens, which this parser
  // needs to see separators such as the ":" before "//".
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return "invalid protocol pattern";
  ConstructorStringParser parser;
  parser.input = input;
  parser.tokens = std::move(*tokens);
  parser.run();
  // The string alternative carries an error message, which compile_pattern passes on as a
  // PatternError.
  if (parser.error) return std::move(*parser.error);
  return std::move(parser.result);
}

} // namespace varnel::url
