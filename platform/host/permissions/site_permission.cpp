/*
 * Narrows a page's request step by step, the frame and capability list first, then the page's URL
 * against the set's grants, and last the stored answers under the resulting origin, so that a
 * prompt is reached only when no step has denied.
 */
#include "platform/host/permissions/site_permission.hpp"

#include "platform/url/url_pattern.hpp"

#include <algorithm>

namespace varnel::host {

std::optional<std::string> promptable_origin(const PermissionSet& set, std::string_view page_url) {
  auto page = url::parse(page_url);
  // The set also lets plain-http localhost and the packaged page call the
  // host; neither is an origin a user could judge in a prompt.
  if (!page || page->scheme != "https") return std::nullopt;
  for (const CommandEntries& command : set.grants) {
    for (const CommandGrant& grant : command.entries) {
      const auto* remote = std::get_if<RemotePattern>(&grant.origin);
      if (remote && remote->pattern && url::test(*remote->pattern, *page) == url::MatchOutcome::match)
        return page->origin();
    }
  }
  return std::nullopt;
}

SiteDecision decide_site_permission(const PermissionSet& set, std::string_view page_url,
                                    std::span<const SiteCapability> capabilities, bool main_frame,
                                    const RememberedAnswers& remembered) {
  // An empty list must stop here: the loop below would leave all_allowed true and so allow it.
  if (!main_frame || capabilities.empty()) return SiteDecision::deny;
  if (std::ranges::find(capabilities, SiteCapability::other) != capabilities.end()) return SiteDecision::deny;
  auto origin = promptable_origin(set, page_url);
  if (!origin) return SiteDecision::deny;
  bool all_allowed = true;
  // A missing answer does not end the loop, because a later deny still wins: microphone unanswered
  // and camera denied gives deny, while microphone allowed and camera unanswered gives prompt.
  for (SiteCapability capability : capabilities) {
    auto answer = find_answer(remembered, *origin, capability);
    if (answer == SiteAnswer::deny) return SiteDecision::deny;
    all_allowed = all_allowed && answer == SiteAnswer::allow;
  }
  return all_allowed ? SiteDecision::allow : SiteDecision::prompt;
}

} // namespace varnel::host
