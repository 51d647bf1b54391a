#include "platform/host/downloads/download_name.hpp"

#include "platform/host/code_points.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>

namespace varnel::host {
namespace {

// Room below the usual 255-byte limit for " (NNN)" and the partial suffix.
constexpr std::size_t MAX_NAME_BYTES = 200;
constexpr std::size_t MAX_EXTENSION_BYTES = 16;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters that change how the rest of a name reads without showing
// themselves: controls, format characters (direction overrides and isolates,
// zero-width ones, U+061C, U+FEFF, tags), line and paragraph separators, and
// whatever else Unicode says a renderer may leave invisible (variation
// selectors, Hangul fillers). "invoice\u202Efdp.exe" reads as "invoiceexe.pdf".
bool is_hidden(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    default: return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  }
}

// Valid UTF-8 without hidden characters.
std::string readable(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&out](UChar32 c, std::string_view bytes) {
    if (!is_hidden(c)) out += bytes;
  });
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '.')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Cut at a code-point boundary to at most `bytes`.
std::string_view cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && is_continuation(text[bytes])) --bytes;
  return text.substr(0, bytes);
}

std::size_t extension_at(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

} // namespace

std::string safe_download_name(std::string_view suggested) {
  std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  const std::string clean = readable(suggested);
  std::string name(trimmed(clean));
  if (name.size() > MAX_NAME_BYTES) {
    std::string_view whole = name;
    std::size_t dot = extension_at(whole);
    if (whole.size() - dot > MAX_EXTENSION_BYTES) dot = whole.size(); // not an extension to keep
    std::string_view extension = whole.substr(dot);
    name = std::string(trimmed(cut(whole.substr(0, dot), MAX_NAME_BYTES - extension.size()))) +
           std::string(extension);
  }
  return name.empty() || name.front() == '.' ? "download" : name;
}

std::string numbered_download_name(std::string_view name, int n) {
  if (n == 0) return std::string(name);
  std::size_t dot = extension_at(name);
  return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(name.substr(dot));
}

} // namespace varnel::host
