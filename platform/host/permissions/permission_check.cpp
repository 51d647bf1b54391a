/*
 * Decides whether a page may call a host command. check_permission parses the page's URL, works
 * out once whether it is the local origin, then tests the deny entries before the grants. An entry
 * applies when one of its window or view globs matches and its origin does too. Whatever stays
 * unsettled, from a URL that does not parse to an undecided pattern, ends in a refusal.
 */
#include "platform/host/permissions/permission_check.hpp"

#include "platform/url/url_pattern.hpp"

namespace varnel::host {
namespace {

// Counts the byte at `at` and the UTF-8 continuation bytes after it, so a two-byte "é" gives 2.
// The result is at least 1, so `at` must lie inside the text.
std::size_t code_point_length(std::string_view text, std::size_t at) {
  std::size_t n = 1;
  while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
  return n;
}

using url::MatchOutcome;

MatchOutcome origin_matches(const GrantOrigin& origin, const url::Url& page, bool local) {
  if (std::holds_alternative<LocalContent>(origin)) return local ? MatchOutcome::match : MatchOutcome::no_match;
  const auto& remote = std::get<RemotePattern>(origin);
  if (local || !remote.pattern) return MatchOutcome::no_match;
  return url::test(*remote.pattern, page);
}

bool any_matches(const std::vector<std::string>& globs, std::string_view label) {
  for (const std::string& glob : globs)
    if (label_matches(glob, label)) return true;
  return false;
}

MatchOutcome entry_applies(const CommandGrant& entry, const url::Url& page, bool local,
                           std::string_view window_label, std::string_view view_label) {
  // One matching label, window or view, is enough; an entry with both lists empty applies nowhere.
  if (!any_matches(entry.window_patterns, window_label) && !any_matches(entry.view_patterns, view_label))
    return MatchOutcome::no_match;
  return origin_matches(entry.origin, page, local);
}

} // namespace

bool is_local_content(const url::Url& page) {
  return page.scheme == LOCAL_SCHEME && page.host == LOCAL_HOST && !page.port && page.username.empty() &&
         page.password.empty();
}

bool label_matches(std::string_view glob, std::string_view label) {
  // Iterative wildcard match, backtracking to the last "*" seen.
  std::size_t g = 0, l = 0;
  std::size_t star = std::string_view::npos, star_label = 0;
  while (l < label.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = ++g;
      star_label = l;
    } else if (g < glob.size() && glob[g] == '?') {
      ++g;
      l += code_point_length(label, l);
    } else if (g < glob.size() && glob[g] == label[l]) {
      ++g;
      ++l;
    } else if (star != std::string_view::npos) {
      // The last "*" takes one more code point and matching resumes after it. With "*ab" on "aab",
      // "b" fails against the second "a", so the star takes the first "a" and "ab" then fits.
      g = star;
      star_label += code_point_length(label, star_label);
      l = star_label;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

Permission check_permission(const PermissionSet& set, std::string_view command,
                            std::string_view window_label, std::string_view view_label,
                            std::string_view page_url) {
  auto page = url::parse(page_url);
  if (!page) return Permission::refuse;
  const bool local = is_local_content(*page);
  // A pattern too costly to decide refuses, whether it denies or grants.
  if (const auto* denies = find_entries(set.denies, command))
    for (const CommandGrant& entry : *denies)
      if (entry_applies(entry, *page, local, window_label, view_label) != MatchOutcome::no_match)
        return Permission::refuse;
  if (const auto* grants = find_entries(set.grants, command))
    for (const CommandGrant& entry : *grants)
      switch (entry_applies(entry, *page, local, window_label, view_label)) {
      case MatchOutcome::match: return Permission::allow;
      // Ends the search at once, even if a later grant would have matched.
      case MatchOutcome::undecided: return Permission::refuse;
      case MatchOutcome::no_match: break;
      }
  return Permission::refuse;
}

} // namespace varnel::host
