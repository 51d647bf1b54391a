// Hostname patterns are canonicalised as domains whatever the protocol, as
// the standard's special dummy URL reads them; a non-special URL's opaque
// host is matched as the URL parser leaves it.
#include "platform/url/url_pattern.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace varnel::url {
namespace {

struct HostnameCase {
  UrlPatternInit init;
  std::optional<std::string> hostname; // nullopt: refused
};

TEST(UrlPatternHostname, CanonicalisedAsDomainForAnyProtocol) {
  auto with = [](const char* protocol, const char* hostname) {
    UrlPatternInit init;
    init.protocol = protocol;
    init.hostname = hostname;
    return init;
  };
  const HostnameCase cases[] = {
      {with("https", "EXAMPLE"), "example"},
      {with("sc", "EXAMPLE"), "example"},
      {with("sc", "B\xC3\xBC" "cher.example"), "xn--bcher-kva.example"},
      {with("sc", "ex ample"), std::nullopt},
      {with("sc", "ex%20ample"), std::nullopt},
  };
  for (const HostnameCase& c : cases) {
    auto compiled = compile_pattern(c.init);
    if (!c.hostname) {
      EXPECT_TRUE(std::holds_alternative<PatternError>(compiled)) << *c.init.hostname;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<UrlPattern>(compiled)) << *c.init.hostname;
    EXPECT_EQ(std::get<UrlPattern>(compiled).hostname.pattern_string, *c.hostname);
  }
}

TEST(UrlPatternHostname, OpaqueHostMatchesOnlyInCanonicalForm) {
  auto compiled = compile_pattern("sc://EXAMPLE/*");
  ASSERT_TRUE(std::holds_alternative<UrlPattern>(compiled));
  const UrlPattern& pattern = std::get<UrlPattern>(compiled);
  EXPECT_TRUE(exec(pattern, "sc://example/x"));
  EXPECT_FALSE(exec(pattern, "sc://EXAMPLE/x")); // the URL keeps the opaque host as written
}

} // namespace
} // namespace varnel::url
