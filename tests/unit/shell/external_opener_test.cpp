#include "shell/external_opener.hpp"

#include "platform/host/testing/test_host.hpp"
#include "running_shell.hpp"
#include "shell/page_event.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using shell_test::url_payload;

// Stands in for the system's open action.
struct RecordingOpener {
  std::optional<std::string> failure;
  std::mutex mutex;
  std::vector<std::string> opened;

  DefaultHandlerOpen function() {
    return [this](const std::string& url) {
      std::lock_guard lock(mutex);
      opened.push_back(url);
      return failure;
    };
  }
};

// The text that reaches the opener and what is written to standard error.
std::pair<std::vector<std::string>, std::string> handle(const std::string& payload) {
  RecordingOpener opener;
  ::testing::internal::CaptureStderr();
  open_external_payload(payload, opener.function());
  return {opener.opened, ::testing::internal::GetCapturedStderr()};
}

TEST(ExternalOpener, WebAndMailUrlsPassExactlyAsReceived) {
  const std::string allowed[] = {
      "https://example.com/",
      "http://example.com/path?a=1&b=2",
      "HTTPS://Example.COM/Mixed/Case", // not normalised on the way out
      "https://example.com/search?q=a&b=c|d^e%PATH%<y>'z'",
      "https://example.com/%zz%", // percent not followed by hex digits
      "mailto:someone@example.com?subject=Hello%20there&body=a&b",
      "https://localhost:8080/x", // a local web server is still a web URL
  };
  for (const auto& url : allowed) {
    SCOPED_TRACE(url);
    auto [opened, errors] = handle(url_payload(url));
    EXPECT_THAT(opened, ElementsAre(url));
    EXPECT_EQ(errors, "");
  }
}

// Checked as received, handed on in a form that a handler's command line
// cannot split; the encoding itself is pinned in argument_safe_url_test.
TEST(ExternalOpener, QuotesBlanksAndControlsReachTheSystemEncoded) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(mailto:x" --new-window "y@example.com)", "mailto:x%22%20--new-window%20%22y@example.com"},
      {std::string("https://example.com/\0@evil.test", 31), "https://example.com/%00@evil.test"},
  };
  for (const auto& [received, opened] : cases) {
    SCOPED_TRACE(received);
    auto [opens, errors] = handle(url_payload(received));
    EXPECT_THAT(opens, ElementsAre(opened));
    EXPECT_EQ(errors, "");
  }
}

TEST(ExternalOpener, EverythingElseIsRefusedWithALine) {
  const std::pair<std::string, std::string> refused[] = {
      {"file:///C:/Windows/System32/calc.exe", "scheme \"file\" is not allowed"},
      {"file://server/share/setup.exe", "scheme \"file\" is not allowed"},
      {"C:\\Windows\\System32\\calc.exe", "scheme \"c\" is not allowed"},
      {"\\\\server\\share\\setup.exe", "not an absolute URL"},
      {"javascript:alert(1)", "scheme \"javascript\" is not allowed"},
      {"ms-settings:privacy", "scheme \"ms-settings\" is not allowed"},
      {"ftp://example.com/file", "scheme \"ftp\" is not allowed"},
      {"calc.exe", "not an absolute URL"},
      {"", "not an absolute URL"},
      // The parser would forgive these; the system would see other text.
      {" https://example.com/", "the scheme is not at the start of the text"},
      {"ht\ttps://example.com/", "the scheme is not at the start of the text"},
      {"\x01https://example.com/", "the scheme is not at the start of the text"},
  };
  for (const auto& [url, reason] : refused) {
    SCOPED_TRACE(url);
    auto [opened, errors] = handle(url_payload(url));
    EXPECT_THAT(opened, IsEmpty());
    EXPECT_EQ(errors, "failed to open external url: " + reason + "\n");
  }
}

TEST(ExternalOpener, UndecodablePayloadsAreDroppedSilently) {
  for (const std::string payload : {"", "https://example.com/", "{}", R"({"URL":"https://example.com/"})",
                                    R"({"url":null})", R"(["https://a.test/","https://b.test/"])"}) {
    SCOPED_TRACE(payload);
    auto [opened, errors] = handle(payload);
    EXPECT_THAT(opened, IsEmpty());
    EXPECT_EQ(errors, "");
  }
}

TEST(ExternalOpener, ASystemFailureIsOneLine) {
  RecordingOpener opener;
  opener.failure = "No application is registered as handling this file";
  ::testing::internal::CaptureStderr();
  open_external_payload(url_payload("https://example.com/"), opener.function());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to open external url: No application is registered as handling this file\n");
  EXPECT_THAT(opener.opened, ElementsAre("https://example.com/"));
}

TEST(ExternalOpener, EachEventThroughTheHostOpensOnce) {
  RecordingOpener opener;
  host::testing::TestHost host;
  ASSERT_EQ(host::App(host)->listen(EVENT_OPEN_EXTERNAL,
                                    [open = opener.function()](std::string_view payload) {
                                      open_external_payload(payload, open);
                                    }),
            std::nullopt);
  host.emit(EVENT_OPEN_EXTERNAL, url_payload("https://example.com/a?x=1&y=2"));
  host.emit(EVENT_OPEN_EXTERNAL, url_payload("https://example.com/a?x=1&y=2"));
  host.emit(EVENT_OPEN_EXTERNAL, R"({"url":"mailto:a@example.com","target":"_blank"})");
  host.wait_idle();
  std::lock_guard lock(opener.mutex);
  EXPECT_THAT(opener.opened,
              ElementsAre("https://example.com/a?x=1&y=2", "https://example.com/a?x=1&y=2", "mailto:a@example.com"));
}

} // namespace
} // namespace varnel
