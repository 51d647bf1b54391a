// The permission test with any page URL, command and window label, against
// the shipped permission set: nothing but the nine granted commands is ever
// allowed, and only to packaged content, HTTPS pages of the service domain
// and its subdomains, and http://localhost; those are always allowed.
#include "config/permission_set.hpp"
#include "platform/host/permissions/permission_check.hpp"

#include "build_config.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varnel;

bool on_service_domain(std::string_view host) {
  const std::string dot_domain = "." + std::string(SERVICE_DOMAIN);
  return host == SERVICE_DOMAIN || host.ends_with(dot_domain);
}

// The pages the set grants to, by the URL's parts rather than by pattern.
bool granted_page(std::string_view page_url) {
  auto page = url::parse(page_url);
  if (!page) return false;
  if (host::is_local_content(*page)) return true;
  if (page->port || !page->host) return false;
  if (page->scheme == "https") return on_service_domain(*page->host);
  return page->scheme == "http" && *page->host == "localhost";
}

} // namespace

// Input: page URL, command and window label, separated by NUL bytes; the
// command and label may be left out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PermissionSet set = build_permission_set();

  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  for (std::size_t i = 0; i < 3; ++i) {
    auto nul = text.find('\0');
    fields.push_back(text.substr(0, nul));
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  const std::string_view page_url = fields[0];
  const std::string_view command = fields.size() > 1 ? fields[1] : "event.emit";
  const std::string_view window = fields.size() > 2 ? fields[2] : "main";

  const bool allowed = host::check_permission(set, command, window, window, page_url) == host::Permission::allow;
  const bool granted_command = std::ranges::find(GRANTED_COMMANDS, command) != std::end(GRANTED_COMMANDS);
  if (allowed != (granted_command && granted_page(page_url))) std::abort();
  return 0;
}
