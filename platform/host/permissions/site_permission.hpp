// Whether a page gets a capability (notifications, microphone, camera,
// clipboard reading, screen sharing): allowed, denied, or put to the user.
// Only the service's own https pages, as the top-level document, are ever put
// to the user.
#pragma once

#include "config/permission_set.hpp"
#include "platform/host/permissions/remembered_answers.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnel::host {

enum class SiteDecision { allow, deny, prompt };

// The origin ("https://host[:port]") of a page that may be asked at all: an
// https page matching one of the set's remote patterns. nullopt otherwise.
std::optional<std::string> promptable_origin(const PermissionSet& set, std::string_view page_url);

// For one request asking for `capabilities` at once (microphone and camera
// come together), from the page at `page_url`. A request from a sub-frame, or
// asking for anything unlisted, is denied; an earlier "deny" for any of them
// denies, an earlier "allow" for all of them allows. Screen sharing is never
// remembered, so it is always put to the user.
SiteDecision decide_site_permission(const PermissionSet& set, std::string_view page_url,
                                    std::span<const SiteCapability> capabilities, bool main_frame,
                                    const RememberedAnswers& remembered);

} // namespace varnel::host
