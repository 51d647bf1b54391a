/*
 * Escapes and unescapes bytes for URL text, with a 256-entry table built at compile time deciding
 * what to escape. Each table entry holds one bit per encode set, so a membership test is one
 * lookup and one mask, and the encoder copies unescaped stretches in bulk between the bytes it has
 * to replace. Decoding needs no table and leaves malformed escapes as they are.
 */
#include "platform/url/percent_encode.hpp"

#include <array>
#include <cstdint>

#include "platform/url/code_points.hpp"

namespace varnel::url {
namespace {

// The enumerator's position is its bit number. The seven sets use bits 0 to 6 of the byte, so one
// more set would fit and a ninth would be cut off by the cast.
constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(set)); }

// One byte per input byte, one bit per encode set: each set is a superset of
// the one before it except query, which lacks the fragment set's "`".
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  const std::uint8_t all = bit(EncodeSet::c0_control) | bit(EncodeSet::fragment) |
                           bit(EncodeSet::query) | bit(EncodeSet::special_query) |
                           bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                           bit(EncodeSet::component);
  for (unsigned b = 0; b < 256; ++b) {
    // Bytes from 0x80 up are in all the sets, so a multi-byte UTF-8 character is escaped byte by
    // byte: "é" becomes "%C3%A9".
    if (b <= 0x1F || b > 0x7E) table[b] = all;
  }
  const std::uint8_t from_query = bit(EncodeSet::query) | bit(EncodeSet::special_query) |
                                  bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                                  bit(EncodeSet::component);
  const std::uint8_t from_path =
      bit(EncodeSet::path) | bit(EncodeSet::userinfo) | bit(EncodeSet::component);
  const std::uint8_t from_userinfo = bit(EncodeSet::userinfo) | bit(EncodeSet::component);
  for (unsigned char c : {' ', '"', '<', '>'}) table[c] |= bit(EncodeSet::fragment) | from_query;
  table['`'] |= bit(EncodeSet::fragment) | from_path;
  table['#'] |= from_query;
  // Only special_query gets this bit, so path, userinfo and component leave the apostrophe alone.
  table['\''] |= bit(EncodeSet::special_query);
  for (unsigned char c : {'?', '^', '{', '}'}) table[c] |= from_path;
  for (unsigned char c : {'/', ':', ';', '=', '@', '[', '\\', ']', '|'}) table[c] |= from_userinfo;
  for (unsigned char c : {'$', '%', '&', '+', ','}) table[c] |= bit(EncodeSet::component);
  return table;
}

constexpr std::array<std::uint8_t, 256> TABLE = make_table();
constexpr char UPPER_HEX[] = "0123456789ABCDEF";

} // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (TABLE[byte] & bit(set)) != 0; }

// Appends without clearing out. With the path set, "a b" copies the run "a", writes "%20", and the
// copy after the loop adds "b". The input must not view out, since appending can move its storage.
// "%" is only in the component set, so with the other sets existing escapes pass through
// unchanged.
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set) {
  const std::uint8_t mask = bit(set);
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if ((TABLE[byte] & mask) == 0) continue;
    out.append(input.data() + run, i - run);
    const char escaped[3] = {'%', UPPER_HEX[byte >> 4], UPPER_HEX[byte & 0xF]};
    out.append(escaped, 3);
    run = i + 1;
  }
  out.append(input.data() + run, input.size() - run);
}

std::string percent_encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, set);
  return out;
}

// Handles one pass only: "%2541" gives "%41", not "A". An incomplete or non-hex escape such as
// "%4" or "%zz" is copied literally, and the result may hold bytes that are not valid UTF-8.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte == '%' && i + 2 < input.size() && is_ascii_hex_digit(static_cast<unsigned char>(input[i + 1])) &&
        is_ascii_hex_digit(static_cast<unsigned char>(input[i + 2]))) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(input[i + 2])));
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

} // namespace varnel::url
