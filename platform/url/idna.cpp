// "domain to ASCII" (beStrict false) on ICU's UTS #46 implementation.
#include <unicode/uidna.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/url/code_points.hpp"
#include "platform/url/url_host.hpp"
#include "platform/url/url.hpp"
#include "platform/url/utf8.hpp"

namespace varnel::url {
namespace {

struct UidnaCloser {
  // Lets unique_ptr hand the object back to ICU through uidna_close rather than delete, since ICU
  // allocated it.
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// ICU's UTS #46 objects are immutable once opened, so one serves every thread.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    // A failed open stores null. The lambda runs only once, so that failure lasts for the life of
    // the process and makes uts46_to_ascii return false.
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? idna : nullptr);
  }();
  return instance.get();
}

// Errors that only CheckHyphens or VerifyDnsLength would report; both are off.
constexpr std::uint32_t IGNORED_ERRORS = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                         UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool uts46_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  // The size cap keeps the casts below within int32_t: at 536870911 bytes, size * 2 + 64 is
  // 1073741886.
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return false;
  out.resize(domain.size() * 2 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               out.data(), static_cast<int32_t>(out.size()), &info, &status);
    // On overflow ICU still returns the full length it needs, so the second attempt gets exactly
    // that many bytes. That leaves no room for a terminating NUL, which ICU reports as a warning
    // that U_FAILURE does not count.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    // Faults in the domain itself arrive in info.errors while status still says success, so both
    // have to be checked.
    if (U_FAILURE(status) || (info.errors & ~IGNORED_ERRORS) != 0) return false;
    out.resize(static_cast<std::size_t>(length));
    return true;
  }
  return false;
}

} // namespace

bool domain_to_ascii_into(std::string_view domain, std::string& out) {
  // Browsers leave ASCII input to plain lowercasing, even labels that UTS #46
  // would reject (an "xn--" label that is not valid Punycode).
  out.resize(domain.size());
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) {
      // The whole domain is converted, not just the rest, because Punycode works on complete
      // labels. The prefix already lowercased into out is overwritten.
      if (!uts46_to_ascii(domain, out)) return false;
      break;
    }
    out[i] = ascii_lower(domain[i]);
  }
  if (out.empty()) return false;
  // This runs after mapping because UTS #46 can turn a non-ASCII character into a delimiter:
  // U+FF0F, for instance, maps to "/".
  for (const char ch : out) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string storage;
  if (!is_valid_utf8(domain)) {
    storage = to_scalar_values(domain);
    domain = storage;
  }
  std::string out;
  if (!domain_to_ascii_into(domain, out)) return std::nullopt;
  return out;
}

} // namespace varnel::url
