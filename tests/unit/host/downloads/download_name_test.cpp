// Names for downloads: whatever a page suggests stays a single name inside the
// download folder, and a taken name gets a numbered one.
#include "platform/host/downloads/download_name.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>

namespace varnel::host {
namespace {

TEST(DownloadName, SuggestedNamesBecomeOneSafeBaseName) {
  struct Case {
    const char* name;
    std::string suggested;
    std::string expected;
  };
  // How many U+FFFD a broken sequence gives: a valid start cut short counts once, so E2 80 gives
  // one, while bytes that cannot belong together count one each, so C0 AF gives two and ED A0 80
  // three. As C0 AF is not read as "/", the overlong case is not cut down to "x"; it loses only
  // its leading dots.
  const Case cases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"unicode kept", "تقرير 1.pdf", "تقرير 1.pdf"},
      {"parent folders", "../../x", "x"},
      {"a sub-folder", "a/b", "b"},
      {"absolute path", "/etc/passwd", "passwd"},
      {"windows separators", "..\\..\\evil.exe", "evil.exe"},
      {"only dots", "..", "download"},
      {"one dot", ".", "download"},
      {"trailing slash", "a/", "download"},
      {"empty", "", "download"},
      {"hidden name unhidden", ".bashrc", "bashrc"},
      {"NUL cuts nothing short", std::string("a\0b.txt", 7), "ab.txt"},
      {"C0 controls and DEL", "a\x01\n\tb\x7f.txt", "ab.txt"},
      {"C1 control", "a\xC2\x85" "b.txt", "ab.txt"},
      {"a control cannot rebuild a parent", ".\x01./x", "x"},
      {"blanks around", "  name.txt  ", "name.txt"},
      {"only controls", "\x01\x02", "download"},
      // Characters that do not show but change how the rest reads.
      {"right-to-left override", "invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"embeddings and their end", "a\u202Ab\u202Bc\u202Cd\u202De.txt", "abcde.txt"},
      {"direction isolates", "a\u2066b\u2067c\u2068d\u2069.txt", "abcd.txt"},
      {"direction marks", "a\u200Eb\u200F\u061C.txt", "ab.txt"},
      {"zero-width space and joiners", "a\u200Bb\u200Cc\u200Dd.txt", "abcd.txt"},
      {"byte order mark", "\uFEFFreport.pdf", "report.pdf"},
      {"word joiner and invisible operators", "a\u2060b\u2062\u2064.txt", "ab.txt"},
      {"soft hyphen", "re\u00ADport.pdf", "report.pdf"},
      {"tag characters", "a\U000E0041\U000E007F.txt", "a.txt"},
      {"line and paragraph separators", "a\u2028b\u2029.txt", "ab.txt"},
      {"invisible letter (Hangul filler)", "a\u3164b.txt", "ab.txt"},
      {"variation selector", "a\uFE0Fb.txt", "ab.txt"},
      {"an invisible cannot keep a name hidden", "\u200B.bashrc", "bashrc"},
      {"only invisibles", "\u202E\u200B\uFEFF", "download"},
      {"visible marks stay", "cafe\u0301 \u00E9t\u00E9.txt", "cafe\u0301 \u00E9t\u00E9.txt"},
      // Ill-formed UTF-8: one U+FFFD for each ill-formed sequence.
      {"lone continuation byte", "a\x80" "b.txt", "a\uFFFDb.txt"},
      {"cut-off sequence at the end", "report.pdf\xE2\x80", "report.pdf\uFFFD"},
      {"overlong slash is no separator", "..\xC0\xAF..\xC0\xAFx", "\uFFFD\uFFFD..\uFFFD\uFFFDx"},
      {"encoded surrogate", "a\xED\xA0\x80.txt", "a\uFFFD\uFFFD\uFFFD.txt"},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80", "a\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bytes of Latin-1", "caf\xE9.txt", "caf\uFFFD.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_download_name(c.suggested), c.expected);
  }
}

TEST(DownloadName, LongNamesAreCutOnACharacterAndKeepTheirExtension) {
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "\xD8\xB3"; // 300 bytes of a two-byte letter
  const std::string name = safe_download_name(stem + ".pdf");
  EXPECT_LE(name.size(), 200u);
  // The extension takes 4 of at most 200 bytes, leaving up to 196, or 98 two-byte letters; the
  // ending shows that the last of them is whole.
  EXPECT_TRUE(name.ends_with("\xD8\xB3.pdf")) << name;

  const std::string long_extension = safe_download_name("a." + std::string(300, 'x'));
  EXPECT_LE(long_extension.size(), 200u);
  EXPECT_TRUE(long_extension.starts_with("a.x"));
}

// Whatever the bytes, the name is UTF-8 that a file manager shows as it is:
// every pair of bytes in a name, and long names cut where a sequence breaks.
TEST(DownloadName, AnyBytesGiveValidUtf8WithNothingHidden) {
  // Walks the result code point by code point. The ASSERT macros leave only this lambda, which
  // returns void as they need, so a failing input is reported and the loops below go on to the
  // next.
  auto check = [](const std::string& suggested) {
    const std::string name = safe_download_name(suggested);
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    // No step in the loop header: U8_NEXT moves i past the sequence it reads.
    for (int32_t i = 0; i < length;) {
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      // U8_NEXT sets c to a negative value for an ill-formed sequence. PrintToString escapes the
      // input's unprintable bytes in the message.
      ASSERT_GE(c, 0) << "ill-formed UTF-8 in the name of " << testing::PrintToString(suggested);
      // The format category holds the direction overrides, zero-width joiners and the byte order
      // mark.
      ASSERT_NE(u_charType(c), U_FORMAT_CHAR) << testing::PrintToString(suggested);
      ASSERT_NE(u_charType(c), U_CONTROL_CHAR) << testing::PrintToString(suggested);
    }
    ASSERT_LE(name.size(), 200u);
  };
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      // 65,536 inputs. The "a" in front and ".txt" behind put each pair in the middle of a name,
      // so a start byte such as E2 in second place is cut short by the dot.
      check(std::string("a") + static_cast<char>(first) + static_cast<char>(second) + ".txt");
    }
  }
  // In turn: a right-to-left override, a cut-off sequence, a four-byte character, an encoded
  // surrogate, and a two-byte letter with a stray continuation byte. The length limit must hold
  // after repair, which can make a name longer: E2 80 is 2 bytes and its U+FFFD is 3.
  for (const std::string piece : {"\xE2\x80\xAE", "\xE2\x80", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xD8\xB3\x80"}) {
    std::string name;
    while (name.size() < 400) name += piece;
    check(name + ".pdf");
    // The extra byte shifts every sequence by one, and with no extension the cut can fall at other
    // places than above.
    check("x" + name);
  }
}

TEST(DownloadName, TakenNamesAreNumberedBeforeTheExtension) {
  struct Case {
    const char* name;
    std::string base;
    // Number 1 turns "archive.tar.gz" into "archive.tar (1).gz": only what follows the last dot
    // counts as the extension.
    int n;
    std::string expected;
  };
  const Case cases[] = {
      {"first is the name", "report.pdf", 0, "report.pdf"},
      {"with extension", "report.pdf", 1, "report (1).pdf"},
      {"no extension", "README", 2, "README (2)"},
      {"last dot only", "archive.tar.gz", 1, "archive.tar (1).gz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbered_download_name(c.base, c.n), c.expected);
  }
}

} // namespace
} // namespace varnel::host
