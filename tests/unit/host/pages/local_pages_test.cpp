#include "platform/host/pages/local_pages.hpp"

#include "platform/os/translation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace varnel::host {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr LoadFailure RETRYABLE[] = {LoadFailure::no_network, LoadFailure::name_not_resolved,
                                     LoadFailure::server_unreachable};

TEST(LocalPages, NetworkFailuresOfferRetryOfTheFailedAddress) {
  const std::string address = "https://orvane.app/desktop?is_desktop_app=true&lang=ar";
  for (LoadFailure failure : RETRYABLE) {
    SCOPED_TRACE(static_cast<int>(failure));
    const std::string html = load_failure_page(failure, address);
    EXPECT_TRUE(can_retry(failure));
    EXPECT_THAT(html, HasSubstr(">Retry</button>"));
    EXPECT_THAT(html, HasSubstr(R"(data-address="https://orvane.app/desktop?is_desktop_app=true&amp;lang=ar")"));
    EXPECT_THAT(html, HasSubstr("<b>orvane.app</b>"));
    EXPECT_THAT(html, HasSubstr("#020617"));
  }
}

// Nothing on the page leads on to the address: no button, no link, no script.
TEST(LocalPages, CertificateFailureHasNoWayPast) {
  const std::string html = load_failure_page(LoadFailure::certificate, "https://orvane.app/desktop");
  EXPECT_FALSE(can_retry(LoadFailure::certificate));
  EXPECT_THAT(html, HasSubstr("<b>orvane.app</b>"));
  EXPECT_THAT(html, HasSubstr("cannot be opened past this warning"));
  for (const char* way : {"<button", "<a ", "<form", "<script", "https://orvane.app/desktop"}) {
    EXPECT_THAT(html, Not(HasSubstr(way))) << way;
  }
}

TEST(LocalPages, RecoveryPagesReloadTheAddress) {
  for (const std::string& html : {recovery_page("https://chat.orvane.app/room/general"),
                                  stopped_answering_page("https://chat.orvane.app/room/general")}) {
    EXPECT_THAT(html, HasSubstr(">Reload</button>"));
    EXPECT_THAT(html, HasSubstr(R"(data-address="https://chat.orvane.app/room/general")"));
    EXPECT_THAT(html, HasSubstr("<b>chat.orvane.app</b>"));
  }
}

// The pages speak the desktop's language, from the build's catalogues, and
// are laid out in its direction. The Arabic locale is the test's own, made
// with localedef: a machine may have no locale but C and C.UTF-8, under which
// gettext (glibc 2.37 and later, for C.UTF-8 too) translates nothing.
class LocalPagesInArabic : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = ::testing::TempDir() + "varnel-locales";
    const std::string make = "mkdir -p '" + folder + "' && localedef -i ar_EG -f UTF-8 '" + folder +
                             "/ar_EG.UTF-8' >/dev/null 2>&1";
    // localedef's warnings give a failure status with the locale made all the
    // same: setlocale says whether it is there.
    if (std::system(make.c_str()) == -1) GTEST_SKIP() << "no shell to run localedef";
    setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, "ar_EG.UTF-8")) GTEST_SKIP() << "localedef could not make ar_EG.UTF-8";
    bindtextdomain(VARNEL_TEXT_DOMAIN, VARNEL_BUILD_LOCALE_DIR);
    bind_textdomain_codeset(VARNEL_TEXT_DOMAIN, "UTF-8");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
};

TEST_F(LocalPagesInArabic, ArabicWordsRightToLeft) {
  const std::string offline = load_failure_page(LoadFailure::no_network, "https://orvane.app/desktop");
  EXPECT_THAT(offline, HasSubstr(R"(<html lang="ar" dir="rtl">)"));
  EXPECT_THAT(offline, HasSubstr("<title>أنت غير متصل بالشبكة</title>"));
  EXPECT_THAT(offline, HasSubstr(">إعادة المحاولة</button>"));
  EXPECT_THAT(offline, HasSubstr("<b>orvane.app</b>"));
  const std::string crashed = recovery_page("https://chat.orvane.app/room/general");
  EXPECT_THAT(crashed, HasSubstr(R"(<html lang="ar" dir="rtl">)"));
  EXPECT_THAT(crashed, HasSubstr("<title>توقّفت هذه الصفحة عن العمل</title>"));
  EXPECT_THAT(crashed, HasSubstr(">إعادة التحميل</button>"));

  std::setlocale(LC_ALL, "C");
  const std::string english = load_failure_page(LoadFailure::no_network, "https://orvane.app/desktop");
  EXPECT_THAT(english, HasSubstr(R"(<html lang="en" dir="ltr">)"));
  EXPECT_THAT(english, HasSubstr("<title>You are offline</title>"));
}

// A failed address is the page's text: it must not become markup or code on
// the host's own page.
TEST(LocalPages, HostileAddressStaysText) {
  const struct {
    const char* name;
    std::string address;
  } cases[] = {
      {"quote out of the attribute", R"(https://orvane.app/"><script>alert(1)</script>)"},
      {"apostrophe", "https://orvane.app/'onmouseover='alert(1)"},
      {"not a URL at all", "<img src=x onerror=alert(1)>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& html : {load_failure_page(LoadFailure::server_unreachable, c.address),
                                    load_failure_page(LoadFailure::certificate, c.address),
                                    recovery_page(c.address), stopped_answering_page(c.address)}) {
      EXPECT_THAT(html, Not(HasSubstr("<script>alert")));
      EXPECT_THAT(html, Not(HasSubstr("<img")));
      EXPECT_THAT(html, Not(HasSubstr("'onmouseover")));
      EXPECT_THAT(html, Not(HasSubstr("\"><")));
    }
  }
}

} // namespace
} // namespace varnel::host
