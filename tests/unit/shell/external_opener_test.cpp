/*
 * Checks what happens to a page's request to open a URL outside the shell. Web and mail URLs go
 * straight to the desktop, other schemes need both a program and the user's consent, and some are
 * refused whatever the desktop offers. Most tests send one payload through handle(), which pairs a
 * test host with a recording desktop and returns the questions, the opened URLs and the error
 * output. The last test goes through a registered listener instead, so that delivery by the host
 * is covered too.
 */
#include "shell/external_opener.hpp"

#include "platform/host/testing/test_host.hpp"
#include "running_shell.hpp"
#include "shell/page_event.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using shell_test::url_payload;

// Stands in for the desktop: the programs it has for each scheme, and its
// open action. The refused schemes have a program too, so that only the
// shell's own rule can keep them in.
struct RecordingDesktop {
  // Keys are lower case, as the parser gives schemes. A scheme missing here, such as
  // "ms-settings", has no program.
  std::map<std::string, std::string> programs = {
      {"https", "Browser"},   {"mailto", "Mail"},        {"xmpp", "Chat"},      {"tel", "Phone"},
      {"magnet", "Torrents"}, {"ftp", "Files"},          {"x-varnel-test", "Recorder"},
      {"file", "Files"},      {"javascript", "Browser"}, {"data", "Browser"},   {"blob", "Browser"},
      {"about", "Browser"},   {"view-source", "Browser"}, {"filesystem", "Browser"},
  };
  // What the open action returns: nullopt for success, otherwise the error text.
  std::optional<std::string> failure;
  std::mutex mutex;
  std::vector<std::string> opened;

  // Both callbacks keep a pointer to this object, so it must outlive whatever holds them.
  DefaultHandlers handlers() {
    return {[this](const std::string& scheme) -> std::optional<std::string> {
              auto found = programs.find(scheme);
              if (found == programs.end()) return std::nullopt;
              return found->second;
            },
            [this](const std::string& url) {
              std::lock_guard lock(mutex);
              // Recorded even when a failure is returned, so a test can see that the opening was
              // tried.
              opened.push_back(url);
              return failure;
            }};
  }
};

struct Outcome {
  std::vector<std::string> asked; // the host's "ask" calls
  std::vector<std::string> opened;
  std::string errors;
};

// One payload through the listener, the user's answer to any question it
// raised (nullopt: none given), and what followed.
Outcome handle(const std::string& payload, std::optional<bool> answer = std::nullopt) {
  // Declared before the host and so destroyed after it: a question left unanswered may still hold
  // callbacks into the desktop.
  RecordingDesktop desktop;
  host::testing::TestHost host;
  ::testing::internal::CaptureStderr();
  open_external_payload(host::App(host), payload, desktop.handlers());
  // Without an answer the question stays open, which lets a test look at the state before the user
  // decides.
  if (answer) host.answer_questions(*answer);
  // The members are filled in order, and taking the captured text also ends the capture. It comes
  // after the answer, so errors from an agreed opening are included.
  Outcome outcome{{}, desktop.opened, ::testing::internal::GetCapturedStderr()};
  for (const auto& call : host.calls()) {
    if (call.starts_with("ask ")) outcome.asked.push_back(call);
  }
  return outcome;
}

// Comparing with the received text shows that the parser's normal form, with its lower-case scheme
// and host, is not what gets handed on.
TEST(ExternalOpener, WebAndMailUrlsPassAtOnceExactlyAsReceived) {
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
    // No answer is given, so a URL that wrongly raised a question would also be missing from the
    // opened ones.
    auto outcome = handle(url_payload(url));
    EXPECT_THAT(outcome.asked, IsEmpty());
    EXPECT_THAT(outcome.opened, ElementsAre(url));
    EXPECT_EQ(outcome.errors, "");
  }
}

// Checked as received, handed on in a form that a handler's command line
// cannot split; the encoding itself is pinned in argument_safe_url_test.
TEST(ExternalOpener, QuotesBlanksAndControlsReachTheSystemEncoded) {
  // The NUL case needs its length of 31: 20 characters up to the slash, the NUL, and 10 after it.
  const std::pair<std::string, std::string> cases[] = {
      {R"(mailto:x" --new-window "y@example.com)", "mailto:x%22%20--new-window%20%22y@example.com"},
      {std::string("https://example.com/\0@evil.test", 31), "https://example.com/%00@evil.test"},
      {R"(xmpp:x" --exec "y@example.com)", "xmpp:x%22%20--exec%20%22y@example.com"},
  };
  for (const auto& [received, opened] : cases) {
    SCOPED_TRACE(received);
    // Only the xmpp case needs the user's yes; for the others there is no question to answer.
    auto outcome = handle(url_payload(received), true);
    EXPECT_THAT(outcome.opened, ElementsAre(opened));
    EXPECT_EQ(outcome.errors, "");
  }
}

// The question names the scheme in lower case and the program, yet the URL opened after a yes is
// the received text, so "FTP:" stays in capitals.
TEST(ExternalOpener, OtherSchemesWithAProgramOpenOnlyOnceTheUserAgrees) {
  const std::pair<std::string, std::string> cases[] = {
      {"xmpp:user@example.com", "ask xmpp Chat"},
      {"xmpp:room@conference.example.com?join", "ask xmpp Chat"},
      {"tel:+44-20-7946-0000", "ask tel Phone"},
      {"magnet:?xt=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a", "ask magnet Torrents"},
      {"FTP://example.com/file", "ask ftp Files"}, // the scheme as the parser gives it
      {"x-varnel-test://host/path?a=1&b=2", "ask x-varnel-test Recorder"},
  };
  for (const auto& [url, question] : cases) {
    SCOPED_TRACE(url);
    // Each call to handle() starts with a new host and desktop, so the three outcomes for a URL do
    // not affect each other.
    auto unanswered = handle(url_payload(url));
    EXPECT_THAT(unanswered.asked, ElementsAre(question));
    EXPECT_THAT(unanswered.opened, IsEmpty()) << "opened before the answer";

    auto refused = handle(url_payload(url), false);
    EXPECT_THAT(refused.asked, ElementsAre(question));
    EXPECT_THAT(refused.opened, IsEmpty());
    // A user's no is an ordinary outcome and leaves no error line.
    EXPECT_EQ(refused.errors, "");

    auto agreed = handle(url_payload(url), true);
    EXPECT_THAT(agreed.opened, ElementsAre(url));
    EXPECT_EQ(agreed.errors, "");
  }
}

// The order of the checks shows in the reasons: a blank before "file:" is reported as a scheme
// that is not allowed, while the same blank before "xmpp:" is reported as a misplaced scheme. A
// Windows drive path parses as a URL with the scheme "c", and fails only because no program is
// listed for it.
TEST(ExternalOpener, EverythingElseIsRefusedWithALineAndNoQuestion) {
  const std::pair<std::string, std::string> refused[] = {
      {"file:///C:/Windows/System32/calc.exe", "scheme \"file\" is not allowed"},
      {"file://server/share/setup.exe", "scheme \"file\" is not allowed"},
      {"FILE:///etc/passwd", "scheme \"file\" is not allowed"},
      {"javascript:alert(1)", "scheme \"javascript\" is not allowed"},
      {"data:text/html,<script>alert(1)</script>", "scheme \"data\" is not allowed"},
      {"blob:https://orvane.app/6d1c0e4a-1e0f-4f6b-9a57-1c1d0e2c7f11", "scheme \"blob\" is not allowed"},
      {"about:blank", "scheme \"about\" is not allowed"},
      {"view-source:https://example.com/", "scheme \"view-source\" is not allowed"},
      {"ms-settings:privacy", "no program opens \"ms-settings\" links"},
      {"C:\\Windows\\System32\\calc.exe", "no program opens \"c\" links"},
      {"\\\\server\\share\\setup.exe", "not an absolute URL"},
      {"calc.exe", "not an absolute URL"},
      {"", "not an absolute URL"},
      // The parser would forgive these; the system would see other text.
      {" https://example.com/", "the scheme is not at the start of the text"},
      {"ht\ttps://example.com/", "the scheme is not at the start of the text"},
      {"\x01https://example.com/", "the scheme is not at the start of the text"},
      {" xmpp:user@example.com", "the scheme is not at the start of the text"},
      {" file:///etc/passwd", "scheme \"file\" is not allowed"},
  };
  for (const auto& [url, reason] : refused) {
    SCOPED_TRACE(url);
    // The answer is yes, so a question raised by mistake would end in an opened URL and fail the
    // test twice over.
    auto outcome = handle(url_payload(url), true);
    EXPECT_THAT(outcome.asked, IsEmpty());
    EXPECT_THAT(outcome.opened, IsEmpty());
    EXPECT_EQ(outcome.errors, "failed to open external url: " + reason + "\n");
  }
}

// A payload must be a JSON object with a text under the lower-case key "url". A bare URL, a null
// and a list of URLs all fall short of that, and none leaves an error line.
TEST(ExternalOpener, UndecodablePayloadsAreDroppedSilently) {
  for (const std::string payload : {"", "https://example.com/", "{}", R"({"URL":"https://example.com/"})",
                                    R"({"url":null})", R"(["https://a.test/","https://b.test/"])"}) {
    SCOPED_TRACE(payload);
    auto outcome = handle(payload, true);
    EXPECT_THAT(outcome.asked, IsEmpty());
    EXPECT_THAT(outcome.opened, IsEmpty());
    EXPECT_EQ(outcome.errors, "");
  }
}

// The web URL fails during the first call, the xmpp one only after the yes. Capturing across both
// steps shows that each path reports the failure exactly once.
TEST(ExternalOpener, ASystemFailureIsOneLineWhetherAskedOrNot) {
  for (const std::string url : {"https://example.com/", "xmpp:user@example.com"}) {
    SCOPED_TRACE(url);
    RecordingDesktop desktop;
    desktop.failure = "No application is registered as handling this file";
    host::testing::TestHost host;
    ::testing::internal::CaptureStderr();
    open_external_payload(host::App(host), url_payload(url), desktop.handlers());
    // Finds no question for the web URL, and must not lead to a second attempt.
    host.answer_questions(true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "failed to open external url: No application is registered as handling this file\n");
    EXPECT_THAT(desktop.opened, ElementsAre(url));
  }
}

// The same URL sent twice is opened twice, since repeated requests are not merged. Further members
// beside "url", like "target", do no harm.
TEST(ExternalOpener, EachEventThroughTheHostOpensOnce) {
  RecordingDesktop desktop;
  host::testing::TestHost host;
  host::App app(host);
  ASSERT_EQ(app->listen(EVENT_OPEN_EXTERNAL,
                        [app, handlers = desktop.handlers()](std::string_view payload) {
                          open_external_payload(app, payload, handlers);
                        }),
            std::nullopt);
  host.emit(EVENT_OPEN_EXTERNAL, url_payload("https://example.com/a?x=1&y=2"));
  host.emit(EVENT_OPEN_EXTERNAL, url_payload("https://example.com/a?x=1&y=2"));
  host.emit(EVENT_OPEN_EXTERNAL, R"({"url":"mailto:a@example.com","target":"_blank"})");
  host.emit(EVENT_OPEN_EXTERNAL, url_payload("xmpp:a@example.com"));
  // The question exists only after the xmpp event has been handled, so answering before the host
  // is idle could miss it.
  host.wait_idle();
  host.answer_questions(true);
  host.answer_questions(true); // an answered question is gone
  // Takes the same lock as the open action, which may have run on the host's worker thread.
  std::lock_guard lock(desktop.mutex);
  // The xmpp URL comes last because it waited for the answer, while the other three opened during
  // delivery.
  EXPECT_THAT(desktop.opened, ElementsAre("https://example.com/a?x=1&y=2", "https://example.com/a?x=1&y=2",
                                          "mailto:a@example.com", "xmpp:a@example.com"));
}

} // namespace
} // namespace varnel
