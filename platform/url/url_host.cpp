/*
 * Turns the host part of a URL into its serialised form. Bracketed input is parsed as an IPv6
 * address and written back compressed, and opaque hosts are only checked and percent-encoded. Any
 * other input is percent-decoded, passed through the domain conversion, and then read as IPv4 if
 * its last label looks like a number. That last test works on the converted text, so digits or
 * dots produced by decoding or mapping count too. The string-returning entry point repairs
 * ill-formed UTF-8 first, which the other leaves to its caller.
 */
#include "platform/url/url_host.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/url/code_points.hpp"
#include "platform/url/percent_encode.hpp"
#include "platform/url/url.hpp"
#include "platform/url/utf8.hpp"

namespace varnel::url {
namespace {

constexpr std::uint64_t SATURATED = 0x100000000ull;

// An IPv4 part in decimal, octal (leading 0) or hex (0x). Values past 2^32 are
// clamped there: any such value fails later, so its exact size never matters.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  // Hex is tested before octal since both start with "0". A bare "0x" leaves no digits and
  // evaluates to 0, while a lone "0" fails both size tests and is read as decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned digit = 0;
    if (radix == 16) {
      if (!is_ascii_hex_digit(c)) return std::nullopt;
      digit = static_cast<unsigned>(hex_value(c));
    } else {
      if (!is_ascii_digit(c) || static_cast<unsigned>(c - '0') >= radix) return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
    }
    // Because value is clamped after each digit, this step stays below 2^37 and cannot overflow,
    // however long the part is.
    value = value * radix + digit;
    if (value > SATURATED) value = SATURATED;
  }
  return value;
}

// Decides whether a host has to be an IPv4 address. With "a.1" the answer is yes, parse_ipv4 then
// rejects "a", and the whole host fails instead of passing as a domain.
bool ends_in_a_number(std::string_view s) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  const std::size_t dot = s.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (!last.empty()) {
    // An all-digit label counts even when it is no valid number, as in "09", where the leading
    // zero selects octal and 9 is out of range.
    bool digits = true;
    for (const char ch : last) digits = digits && is_ascii_digit(static_cast<unsigned char>(ch));
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view s) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    const std::string_view part =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // This fires when a fifth part turns up, before it could be written past the array.
    if (count == numbers.size()) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part may use the 5 - count bytes left over. With two parts the limit is 2^24, so
  // "1.16777215" passes and "1.16777216" does not. With one part it is 2^32, which the clamped
  // value also fails.
  if (numbers[count - 1] >= (1ull << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  out.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
}

using Ipv6 = std::array<std::uint16_t, 8>;

// Fills pieces from the left and remembers where "::" stood. The pieces after it are moved to the
// right end once the total is known. The input comes without its brackets, and at() gives -1 past
// the end, so looking ahead needs no bounds check.
std::optional<Ipv6> parse_ipv6(std::string_view in) {
  Ipv6 address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = in.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(in[i]) : -1; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" takes one piece itself, so compress is the index of the first piece after it.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at(p))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex were really the first decimal part, so step back and read them
      // again. The IPv4 tail fills two pieces and therefore has to start at piece 6 or earlier.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts share one piece: 192 then 168 gives 192 * 0x100 + 168 = 0xC0A8. The
        // piece index moves on after the second and fourth part.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single trailing colon is an error, as in "1:". The second colon of "::" is handled at
      // the top of the loop instead.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first. For "1::2", compress is 2 and piece
    // is 3, so one swap exchanges slots 7 and 2 and leaves 1,0,0,0,0,0,0,2.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// First longest run of two or more zero pieces, if any.
std::optional<std::size_t> compressed_piece_index(const Ipv6& address) {
  std::optional<std::size_t> longest_index;
  // Starting at 1 means a single zero piece is never compressed, and the strict comparison lets
  // the earlier of two equal runs win.
  std::size_t longest_size = 1;
  std::optional<std::size_t> found_index;
  std::size_t found_size = 0;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (address[i] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index.reset();
      found_size = 0;
    } else {
      if (!found_index) found_index = i;
      ++found_size;
    }
  }
  // A run that reaches the last piece is not closed inside the loop, so it is compared here.
  if (found_size > longest_size) return found_index;
  return longest_index;
}

void serialize_ipv6(const Ipv6& address, std::string& out) {
  static constexpr char HEX[] = "0123456789abcdef";
  out.assign(1, '[');
  const auto compress = compressed_piece_index(address);
  bool ignore0 = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // After an earlier piece its own trailing colon is already written, so one more completes
      // "::". At index 0 both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[i];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Skips leading zeros but keeps the last digit, so 0x00A0 prints as "a0" and 0 as "0".
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      out += HEX[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
}

// Percent signs pass through undecoded and letter case is kept. Empty input succeeds with an empty
// host, unlike on the domain path.
bool parse_opaque_host(std::string_view input, std::string& out) {
  for (const char ch : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) return false;
  }
  out.clear();
  append_percent_encoded(out, input, EncodeSet::c0_control);
  return true;
}

} // namespace

// The input must not view out, which is cleared or resized while the input is still being read.
bool parse_host_into(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    // The size test keeps a lone "[" from reaching the substr below, where size - 2 would wrap
    // around.
    if (input.size() < 2 || input.back() != ']') return false;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return false;
    serialize_ipv6(*address, out);
    return true;
  }
  if (is_opaque) return parse_opaque_host(input, out);

  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    domain = decoded;
    // Decoded bytes that are not UTF-8 read as U+FFFD, which no domain may hold.
    if (!is_valid_utf8(domain)) return false;
  }
  if (!domain_to_ascii_into(domain, out)) return false;
  if (ends_in_a_number(out)) {
    const auto address = parse_ipv4(out);
    if (!address) return false;
    serialize_ipv4(*address, out);
  }
  return true;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  std::string storage;
  if (!is_valid_utf8(input)) {
    storage = to_scalar_values(input);
    input = storage;
  }
  std::string out;
  if (!parse_host_into(input, is_opaque, out)) return std::nullopt;
  return out;
}

} // namespace varnel::url
