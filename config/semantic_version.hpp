// Semantic versions (semver.org 2.0.0): MAJOR.MINOR.PATCH, an optional
// pre-release after "-" and optional build metadata after "+".
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace varnel {

// Both text fields are views into the parsed string, which must outlive the value. Equality
// compares all five fields, so 1.0.0+a and 1.0.0+b differ.
struct SemanticVersion {
  std::uint64_t major;
  std::uint64_t minor;
  std::uint64_t patch;
  std::string_view pre_release;    // empty when there is none
  std::string_view build_metadata; // empty when there is none

  friend constexpr bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

namespace semver_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// "0" or a digit string without a leading zero, within 64 bits.
constexpr std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. At value
    // 1844674407370955161 the digit 5 still passes and gives the maximum, 18446744073709551615,
    // while the digit 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Numeric pre-release
// identifiers may not have leading zeros; build metadata ones may.
constexpr bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (;;) {
    const auto dot = text.find('.');
    const auto identifier = text.substr(0, dot);
    // Catches empty text, a leading dot, two dots in a row, and a trailing dot: after "a." the
    // remaining text is empty on the next round.
    if (identifier.empty()) return false;
    bool numeric = true;
    for (char c : identifier) {
      if (!is_identifier_char(c)) return false;
      numeric = numeric && is_digit(c);
    }
    // With the flag set, "01" fails, while "0" and "01a" pass.
    if (numeric_without_leading_zero && numeric && identifier.size() > 1 && identifier[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

} // namespace semver_detail

constexpr std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  using namespace semver_detail;
  std::string_view build;
  // Build metadata comes off first because it may itself hold a hyphen: in "1.2.3+a-b" the search
  // for a dash must not see the one after the plus.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    build = text.substr(plus + 1);
    text = text.substr(0, plus);
    if (!valid_identifiers(build, false)) return std::nullopt;
  }
  std::string_view pre_release;
  // Only the first dash splits, so later ones stay in the pre-release: "1.0.0-a-b" gives "a-b".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    pre_release = text.substr(dash + 1);
    text = text.substr(0, dash);
    if (!valid_identifiers(pre_release, true)) return std::nullopt;
  }
  const auto first_dot = text.find('.');
  const auto second_dot = first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return std::nullopt;
  const auto major = parse_number(text.substr(0, first_dot));
  const auto minor = parse_number(text.substr(first_dot + 1, second_dot - first_dot - 1));
  const auto patch = parse_number(text.substr(second_dot + 1));
  if (!major || !minor || !patch) return std::nullopt;
  return SemanticVersion{*major, *minor, *patch, pre_release, build};
}

} // namespace varnel
