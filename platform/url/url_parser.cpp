// The basic URL parser: one state machine over the input's UTF-8 bytes. Bytes
// of non-ASCII code points are never delimiters, and every encode set holds
// them all, so a byte-wise walk gives the same result as a code point walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/url/code_points.hpp"
#include "platform/url/url_host.hpp"
#include "platform/url/percent_encode.hpp"
#include "platform/url/url.hpp"
#include "platform/url/utf8.hpp"

namespace varnel::url {
namespace {

// Lies outside 0 to 255, so it cannot be mistaken for an input byte.
constexpr int EOF_CODE_POINT = -1;

// Only the first argument is folded, so the second has to be lower case already.
bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || iequals(s, "%2e"); }

// "%" is not in the path encode set, so an escaped dot typed as "%2e" or "%2E" reaches this test
// unchanged and counts as a dot.
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

bool includes_credentials(const Url& url) { return !url.username.empty() || !url.password.empty(); }

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

// memcpy allows any alignment. Byte order does not matter, as the callers only ask whether some
// byte in the word has a property.
std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Eight bytes per step: the input is read whole on every parse.
bool is_ascii(std::string_view s) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) seen |= load_word(s.data() + i);
  for (; i < s.size(); ++i) seen |= static_cast<unsigned char>(s[i]);
  return (seen & HIGH_BITS) == 0;
}

// Whether some byte is below `limit` (at most 0x80): a byte below it borrows
// into its own high bit, which only a byte of 0x80 or more could already set.
bool has_byte_below(std::string_view s, unsigned char limit) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t word = load_word(s.data() + i);
    // With limit 14, a tab gives 0x09 - 0x0E = 0xFB and its high bit survives the mask, while "A"
    // gives 0x33 and does not. A borrow can mark a higher byte wrongly, but only above one that is
    // truly below the limit, so the answer for the word is right.
    if (((word - EACH_BYTE * limit) & ~word & HIGH_BITS) != 0) return true;
  }
  for (; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) < limit) return true;
  }
  return false;
}

// Trims (for a fresh parse), drops tabs and newlines, and repairs ill-formed
// UTF-8. Copies into `storage` only when the input needs a change.
std::string_view prepare_input(std::string_view input, bool trim, std::string& storage) {
  if (trim) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  }
  const bool ascii = is_ascii(input);
  // The slower character search runs only if some byte is below 0x0E, the first value after "\r".
  const bool has_tab_or_newline =
      has_byte_below(input, '\r' + 1) && input.find_first_of("\t\n\r") != std::string_view::npos;
  if (!ascii && !is_valid_utf8(input)) {
    storage = to_scalar_values(input);
    input = storage;
  }
  if (has_tab_or_newline) {
    // A separate string is needed because input may already view storage after the repair above,
    // and filtering straight into storage would overwrite the text being read.
    std::string cleaned;
    cleaned.reserve(input.size());
    for (const char ch : input) {
      if (!is_tab_or_newline(ch)) cleaned += ch;
    }
    storage = std::move(cleaned);
    input = storage;
  }
  return input;
}

// Runs one handler per step for the current state. run() adds one to p_ after each step, so a
// handler leaves p_ on the last byte it used. "--p_" therefore gives the same byte to the next
// state, "++p_" consumes one more, and "p_ = q - 1" resumes at q.
class Parser {
public:
  // Both base and url must outlive the parser. in_ may view storage_, so a copied or moved Parser
  // would still look into the old object.
  Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override)
      : base_(base), url_(url), override_(state_override),
        state_(state_override.value_or(State::scheme_start)),
        special_(is_special_scheme(url.scheme)) {
    // Input for a state override is not trimmed, so a leading space in a new query is kept and
    // encoded as "%20".
    in_ = prepare_input(input, !state_override, storage_);
    n_ = static_cast<std::ptrdiff_t>(in_.size());
  }

  // False on failure; true on success and on the standard's early returns.
  bool run() {
    for (;;) {
      const int c = p_ < n_ ? static_cast<unsigned char>(in_[static_cast<std::size_t>(p_)])
                            : EOF_CODE_POINT;
      const Step step = dispatch(c);
      if (step == Step::fail) return false;
      if (step == Step::done) return true;
      if (p_ >= n_) return true;
      ++p_;
    }
  }

private:
  enum class Step { next, done, fail };

  std::string_view in_;
  std::string storage_;
  std::ptrdiff_t n_ = 0;
  // Signed because it can be -1 between a handler and the increment in run(), for instance after
  // stepping back from the first byte.
  std::ptrdiff_t p_ = 0;
  const Url* base_;
  Url& url_;
  std::optional<State> override_;
  State state_;
  // Caches whether url_.scheme is special. The parser changes the scheme only through set_scheme,
  // which keeps the two in step.
  bool special_;
  // Text gathered by the current state: raw for authority, host and port, lower-cased for a
  // scheme, already percent-encoded for a path segment.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;

  // Looks at the byte after p_, not at p_ itself.
  bool remaining_starts_with(char ch) const {
    return p_ + 1 < n_ && in_[static_cast<std::size_t>(p_ + 1)] == ch;
  }
  std::string_view rest() const { return in_.substr(static_cast<std::size_t>(p_)); }
  // Taken by value so that both a moved buffer and a copy of the base's scheme can be passed.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  // End of an authority, host or port: EOF, "/", "?", "#", or "\" if special.
  bool ends_authority(int c) const {
    return c == EOF_CODE_POINT || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  // Index of the first byte at or after p_ for which `stop` holds, or n_.
  template <class Stop> std::ptrdiff_t scan(Stop stop) const {
    std::ptrdiff_t q = p_;
    while (q < n_ && !stop(static_cast<unsigned char>(in_[static_cast<std::size_t>(q)]))) ++q;
    return q;
  }
  std::string_view span_to(std::ptrdiff_t q) const {
    return in_.substr(static_cast<std::size_t>(p_), static_cast<std::size_t>(q - p_));
  }

  Step dispatch(int c) {
    switch (state_) {
    case State::scheme_start: return scheme_start(c);
    case State::scheme: return scheme(c);
    case State::no_scheme: return no_scheme(c);
    case State::special_relative_or_authority: return special_relative_or_authority(c);
    case State::path_or_authority: return path_or_authority(c);
    case State::relative: return relative(c);
    case State::relative_slash: return relative_slash(c);
    case State::special_authority_slashes: return special_authority_slashes(c);
    case State::special_authority_ignore_slashes: return special_authority_ignore_slashes(c);
    case State::authority: return authority(c);
    case State::host:
    case State::hostname: return host(c);
    case State::port: return port(c);
    case State::file: return file(c);
    case State::file_slash: return file_slash(c);
    case State::file_host: return file_host(c);
    case State::path_start: return path_start(c);
    case State::path: return path(c);
    case State::opaque_path: return opaque_path(c);
    case State::query: return query(c);
    case State::fragment: return fragment(c);
    }
    return Step::fail;
  }

  Step scheme_start(int c) {
    if (is_ascii_alpha(c)) {
      buffer_ += ascii_lower(static_cast<char>(c));
      state_ = State::scheme;
    } else if (!override_) {
      state_ = State::no_scheme;
      --p_;
    } else {
      return Step::fail;
    }
    return Step::next;
  }

  static bool is_scheme_code_point(int c) {
    return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
  }

  Step scheme(int c) {
    if (is_scheme_code_point(c)) {
      // The byte at p_ already qualifies, so q lies past it and the step makes progress.
      const std::ptrdiff_t q = scan([](int b) { return !is_scheme_code_point(b); });
      for (const char ch : span_to(q)) buffer_ += ascii_lower(ch);
      p_ = q - 1;
      return Step::next;
    }
    if (c == ':') {
      if (override_) {
        const bool buffer_special = is_special_scheme(buffer_);
        // A scheme change between special and non-special, such as "https" to "foo", is ignored
        // and still counts as success. So is a change to "file" with credentials or a port
        // present, and a change away from "file" while the host is empty.
        if (special_ != buffer_special) return Step::done;
        if ((includes_credentials(url_) || url_.port) && buffer_ == "file") return Step::done;
        if (url_.scheme == "file" && url_.host && url_.host->empty()) return Step::done;
      }
      set_scheme(std::move(buffer_));
      buffer_.clear();
      if (override_) {
        // A port that was explicit under the old scheme can be the default of the new one: 443
        // under "http" vanishes on a change to "https".
        if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
        return Step::done;
      }
      if (url_.scheme == "file") {
        state_ = State::file;
      } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
        // With the base's own scheme, "https:x" is a relative reference. With a different special
        // scheme the same form names a host, so "http:x" against an https base has host "x".
        state_ = State::special_relative_or_authority;
      } else if (special_) {
        state_ = State::special_authority_slashes;
      } else if (remaining_starts_with('/')) {
        state_ = State::path_or_authority;
        // Steps over the slash just seen. Both later outcomes count on that: a second slash opens
        // an authority, anything else starts the first path segment.
        ++p_;
      } else {
        url_.path.clear();
        url_.opaque_path.emplace();
        state_ = State::opaque_path;
      }
      return Step::next;
    }
    if (!override_) {
      buffer_.clear();
      state_ = State::no_scheme;
      // What looked like a scheme was not one, as in "foo/bar". The increment in run() brings p_
      // to 0, so the input is read again from its first byte.
      p_ = -1;
      return Step::next;
    }
    return Step::fail;
  }

  Step no_scheme(int c) {
    // A base with an opaque path, such as "mailto:a", has no segments to resolve against, so only
    // a fragment can be applied to it.
    if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) return Step::fail;
    if (base_->has_opaque_path()) {
      set_scheme(base_->scheme);
      url_.path.clear();
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      url_.fragment.emplace();
      state_ = State::fragment;
    } else {
      // File bases go through their own state because drive letters need separate treatment.
      state_ = base_->scheme != "file" ? State::relative : State::file;
      --p_;
    }
    return Step::next;
  }

  Step special_relative_or_authority(int c) {
    if (c == '/' && remaining_starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++p_;
    } else {
      state_ = State::relative;
      --p_;
    }
    return Step::next;
  }

  Step path_or_authority(int c) {
    if (c == '/') {
      state_ = State::authority;
    } else {
      state_ = State::path;
      --p_;
    }
    return Step::next;
  }

  // The path is left out because the two callers differ: relative also takes over the base's path,
  // relative_slash starts with an empty one.
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // The relative states need a base; only a state override, which has none,
  // can reach them without one.
  Step relative(int c) {
    if (base_ == nullptr) return Step::fail;
    set_scheme(base_->scheme);
    if (c == '/' || (special_ && c == '\\')) {
      state_ = State::relative_slash;
      return Step::next;
    }
    copy_authority_from_base();
    url_.path = base_->path;
    url_.opaque_path.reset();
    // The base's query stays only if the input ends here or goes straight to a fragment. A new
    // query or path replaces or drops it below.
    url_.query = base_->query;
    if (c == '?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    } else if (c != EOF_CODE_POINT) {
      url_.query.reset();
      // Drops the base's last segment before the new ones are added: "c" against "/a/b" gives
      // "/a/c".
      shorten_path(url_);
      state_ = State::path;
      --p_;
    }
    return Step::next;
  }

  Step relative_slash(int c) {
    if (base_ == nullptr) return Step::fail;
    if (special_ && (c == '/' || c == '\\')) {
      state_ = State::special_authority_ignore_slashes;
    } else if (c == '/') {
      state_ = State::authority;
    } else {
      copy_authority_from_base();
      state_ = State::path;
      --p_;
    }
    return Step::next;
  }

  Step special_authority_slashes(int c) {
    state_ = State::special_authority_ignore_slashes;
    if (c == '/' && remaining_starts_with('/')) {
      ++p_;
    } else {
      --p_;
    }
    return Step::next;
  }

  Step special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::authority;
      --p_;
    }
    return Step::next;
  }

  // Called at each "@", so it adds to what earlier calls stored. The first colon over all the
  // calls splits username from password, and later colons belong to the password and are encoded
  // as "%3A".
  void take_credentials() {
    std::string_view text = buffer_;
    if (!password_token_seen_) {
      const std::size_t colon = text.find(':');
      append_percent_encoded(url_.username, text.substr(0, colon), EncodeSet::userinfo);
      if (colon == std::string_view::npos) return;
      password_token_seen_ = true;
      text.remove_prefix(colon + 1);
    }
    append_percent_encoded(url_.password, text, EncodeSet::userinfo);
  }

  Step authority(int c) {
    if (c == '@') {
      // The previous "@" turned out to belong to the credentials. For "a@b@h" the second call gets
      // "%40b", which makes the username "a%40b". The "%" is not encoded again, as the userinfo
      // set lacks it.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      take_credentials();
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return Step::fail;
      // Goes back to the first byte after the last "@" so the host state can read it. In
      // "u@host/", p_ is 6 and the buffer holds 4 bytes, so p_ becomes 1 and run() moves it to 2,
      // the "h". This needs buffer_ to match the input byte for byte.
      p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      const std::ptrdiff_t q = scan([this](int b) { return b == '@' || ends_authority(b); });
      buffer_.append(span_to(q));
      p_ = q - 1;
    }
    return Step::next;
  }

  Step host(int c) {
    // File URLs have host rules of their own, so an override is sent on to file_host with the same
    // byte.
    if (override_ && url_.scheme == "file") {
      --p_;
      state_ = State::file_host;
    } else if (c == ':' && !inside_brackets_) {
      // A colon inside brackets belongs to an IPv6 address and does not reach this branch.
      if (buffer_.empty()) return Step::fail;
      if (override_ == State::hostname) return Step::fail;
      std::string parsed;
      if (!parse_host_into(buffer_, !special_, parsed)) return Step::fail;
      url_.host = std::move(parsed);
      buffer_.clear();
      state_ = State::port;
    } else if (ends_authority(c)) {
      // The delimiter is left for path_start, which needs it to choose between path, query and
      // fragment.
      --p_;
      if (special_ && buffer_.empty()) return Step::fail;
      // An override may not empty the host while credentials or a port remain, since those cannot
      // stand without one.
      if (override_ && buffer_.empty() && (includes_credentials(url_) || url_.port)) {
        return Step::fail;
      }
      // Parsing into a local leaves url_.host as it was if the new host is rejected.
      std::string parsed;
      if (!parse_host_into(buffer_, !special_, parsed)) return Step::fail;
      url_.host = std::move(parsed);
      buffer_.clear();
      state_ = State::path_start;
      if (override_) return Step::done;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
      // Take the run of bytes that need no decision in one step.
      ++p_;
      const std::ptrdiff_t q =
          scan([this](int b) { return b == ':' || b == '[' || b == ']' || ends_authority(b); });
      buffer_.append(span_to(q));
      p_ = q - 1;
    }
    return Step::next;
  }

  Step port(int c) {
    if (is_ascii_digit(c)) {
      buffer_ += static_cast<char>(c);
      return Step::next;
    }
    // Under an override any non-digit ends the number, so "8080abc" sets 8080. In a full parse the
    // same text fails.
    if (ends_authority(c) || override_) {
      if (!buffer_.empty()) {
        std::uint32_t value = 0;
        for (const char digit : buffer_) {
          value = value * 10 + static_cast<std::uint32_t>(digit - '0');
          // Checking after each digit keeps the sum from wrapping: it is at most 65535 * 10 + 9.
          // Leading zeros are harmless, so "0080" is 80.
          if (value > 0xFFFF) return Step::fail;
        }
        const auto port = static_cast<std::uint16_t>(value);
        if (port == default_port(url_.scheme)) {
          url_.port.reset();
        } else {
          url_.port = port;
        }
        buffer_.clear();
        if (override_) return Step::done;
      }
      if (override_) return Step::fail;
      state_ = State::path_start;
      --p_;
      return Step::next;
    }
    return Step::fail;
  }

  Step file(int c) {
    set_scheme("file");
    url_.host.emplace();
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
    } else if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.opaque_path.reset();
      url_.query = base_->query;
      if (c == '?') {
        url_.query.emplace();
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::fragment;
      } else if (c != EOF_CODE_POINT) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(rest())) {
          shorten_path(url_);
        } else {
          url_.path.clear();
        }
        state_ = State::path;
        --p_;
      }
    } else {
      state_ = State::path;
      --p_;
    }
    return Step::next;
  }

  Step file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::file_host;
      return Step::next;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(rest()) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    state_ = State::path;
    --p_;
    return Step::next;
  }

  Step file_host(int c) {
    if (c != EOF_CODE_POINT && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return Step::next;
    }
    --p_;
    if (!override_ && is_windows_drive_letter(buffer_)) {
      // The buffer carries on as the first path segment.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host.emplace();
      if (override_) return Step::done;
      state_ = State::path_start;
    } else {
      std::string parsed;
      if (!parse_host_into(buffer_, !special_, parsed)) return Step::fail;
      if (parsed == "localhost") parsed.clear();
      url_.host = std::move(parsed);
      if (override_) return Step::done;
      buffer_.clear();
      state_ = State::path_start;
    }
    return Step::next;
  }

  Step path_start(int c) {
    if (special_) {
      state_ = State::path;
      if (c != '/' && c != '\\') --p_;
    } else if (!override_ && c == '?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (!override_ && c == '#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    } else if (c != EOF_CODE_POINT) {
      state_ = State::path;
      if (c != '/') --p_;
    } else if (override_ && !url_.host) {
      url_.path.emplace_back();
    }
    return Step::next;
  }

  // Under an override "?" and "#" do not end a segment. They are then encoded as "%3F" and "%23"
  // and stay in the path.
  bool ends_segment(int c) const {
    return c == EOF_CODE_POINT || c == '/' || (special_ && c == '\\') ||
           (!override_ && (c == '?' || c == '#'));
  }

  Step path(int c) {
    if (!ends_segment(c)) {
      const std::ptrdiff_t q = scan([this](int b) { return ends_segment(b); });
      append_percent_encoded(buffer_, span_to(q), EncodeSet::path);
      p_ = q - 1;
      return Step::next;
    }
    const bool slash = c == '/' || (special_ && c == '\\');
    if (is_double_dot_segment(buffer_)) {
      // For "/a/b/../c", "b" is popped and the result is "/a/c". If no slash follows, an empty
      // segment is added so that "/a/.." ends as "/" and keeps its trailing slash.
      shorten_path(url_);
      if (!slash) url_.path.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      // Only the first segment of a file path can be a drive, and "C|" is stored as "C:". The bar
      // is not in the path encode set, so it is still there to be recognised.
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      // Empty segments are kept, so "/a//b" has three.
      url_.path.push_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    }
    return Step::next;
  }

  Step opaque_path(int c) {
    // A parse that starts here through an override may have no opaque path yet.
    if (!url_.opaque_path) url_.opaque_path.emplace();
    if (c == '?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    } else if (c == ' ') {
      // A space right before the query or fragment is escaped so that the
      // opaque path never ends in a space that serialising could lose.
      const bool before_delimiter = remaining_starts_with('?') || remaining_starts_with('#');
      *url_.opaque_path += before_delimiter ? "%20" : " ";
    } else if (c != EOF_CODE_POINT) {
      const std::ptrdiff_t q = scan([](int b) { return b == '?' || b == '#' || b == ' '; });
      // Only control and non-ASCII bytes are escaped here, so quotes and angle brackets stay
      // literal.
      append_percent_encoded(*url_.opaque_path, span_to(q), EncodeSet::c0_control);
      p_ = q - 1;
    }
    return Step::next;
  }

  Step query(int c) {
    if (c == EOF_CODE_POINT) return Step::next;
    if (!override_ && c == '#') {
      url_.fragment.emplace();
      state_ = State::fragment;
      return Step::next;
    }
    // Creates the query only if there is none, so under an override new text is added to whatever
    // the record already holds.
    if (!url_.query) url_.query.emplace();
    const bool stop_at_hash = !override_;
    // Under an override the scan runs to the end, and a "#" is stored as "%23" instead of starting
    // a fragment.
    const std::ptrdiff_t q = scan([stop_at_hash](int b) { return stop_at_hash && b == '#'; });
    append_percent_encoded(*url_.query, span_to(q),
                           special_ ? EncodeSet::special_query : EncodeSet::query);
    p_ = q - 1;
    return Step::next;
  }

  Step fragment(int c) {
    if (c == EOF_CODE_POINT) return Step::next;
    if (!url_.fragment) url_.fragment.emplace();
    // Nothing ends a fragment, so the rest goes in at once. A further "#" stays literal, as the
    // fragment set does not hold it.
    append_percent_encoded(*url_.fragment, rest(), EncodeSet::fragment);
    p_ = n_ - 1;
    return Step::next;
  }
};

} // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
  Url url;
  if (!Parser(input, base, url, std::nullopt).run()) return std::nullopt;
  return url;
}

std::optional<Url> parse(std::string_view input, std::string_view base) {
  const auto base_url = parse(base);
  // A base that cannot be parsed fails the call even when the input is an absolute URL.
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

// Old values are not cleared first: path segments, query and fragment are added to what url holds,
// while scheme, host and port are replaced. A caller who wants a new path or query has to empty
// the old one beforehand. With no base, the relative states fail.
bool parse_with_state_override(std::string_view input, Url& url, State state) {
  return Parser(input, nullptr, url, state).run();
}

} // namespace varnel::url
