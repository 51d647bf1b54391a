// A page's notification text shows as written: markup servers get it escaped,
// plain ones get it unchanged, and both get valid UTF-8.
#include "platform/host/notifications/notification_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::host {
namespace {

TEST(NotificationText, ShowsAsWrittenOnEitherKindOfServer) {
  struct Case {
    const char* name;
    // A std::string, so that the NUL case can hold all 5 of its bytes.
    std::string text;
    std::string plain;
    // Only &, < and > are escaped; quotes stay. An "&" already in the text is escaped too, so a
    // typed "&lt;" becomes "&amp;lt;", while the "&" made by escaping "<" is not escaped again.
    std::string markup;
  };
  // Broken bytes become U+FFFD (EF BF BD) in both forms. A truncated E2 82 gives one and leaves
  // the "<" after it to be escaped; the overlong C0 BC gives two and does not turn into "<".
  const Case cases[] = {
      {"plain words", "At noon, in the kitchen", "At noon, in the kitchen", "At noon, in the kitchen"},
      {"unicode kept", "غداء ☕ 🍕", "غداء ☕ 🍕", "غداء ☕ 🍕"},
      {"bold", "<b>now</b>", "<b>now</b>", "&lt;b&gt;now&lt;/b&gt;"},
      {"a link", "<a href=\"https://x.test/?a=1&b=2\">pay</a>",
       "<a href=\"https://x.test/?a=1&b=2\">pay</a>",
       "&lt;a href=\"https://x.test/?a=1&amp;b=2\"&gt;pay&lt;/a&gt;"},
      {"an image", "<img src='file:///etc/passwd'/>", "<img src='file:///etc/passwd'/>",
       "&lt;img src='file:///etc/passwd'/&gt;"},
      {"an entity stays as typed", "&lt; is less-than", "&lt; is less-than", "&amp;lt; is less-than"},
      {"a lone ampersand", "fish & chips", "fish & chips", "fish &amp; chips"},
      {"newlines kept", "one\ntwo", "one\ntwo", "one\ntwo"},
      {"NUL cuts nothing off", std::string("a\0<b>", 5), "a\xEF\xBF\xBD<b>", "a\xEF\xBF\xBD&lt;b&gt;"},
      {"a stray continuation byte", "a\x80<", "a\xEF\xBF\xBD<", "a\xEF\xBF\xBD&lt;"},
      {"a truncated sequence", "\xE2\x82<", "\xEF\xBF\xBD<", "\xEF\xBF\xBD&lt;"},
      {"an overlong '<' is no tag", "\xC0\xBC" "b>", "\xEF\xBF\xBD\xEF\xBF\xBD" "b>",
       "\xEF\xBF\xBD\xEF\xBF\xBD" "b&gt;"},
      {"a surrogate encoded in UTF-8", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    // Each text goes through both kinds, which shows that the repair of bad UTF-8 does not depend
    // on escaping.
    EXPECT_EQ(notification_text(c.text, NotificationText::plain), c.plain) << c.name;
    EXPECT_EQ(notification_text(c.text, NotificationText::markup), c.markup) << c.name;
  }
}

} // namespace
} // namespace varnel::host
