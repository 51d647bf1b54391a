// Names for downloads: whatever a page suggests stays a single name inside the
// download folder, and a taken name gets a numbered one.
#include "platform/host/download_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::host {
namespace {

TEST(DownloadName, SuggestedNamesBecomeOneSafeBaseName) {
  struct Case {
    const char* name;
    // Held as std::string so the NUL case keeps its 7 bytes; built from a bare literal it would
    // end after "a".
    std::string suggested;
    std::string expected;
  };
  // A case with nothing left after cutting to the last part and dropping dots, blanks and controls
  // expects "download". The literal after \x85 is split in two because a hex escape would
  // otherwise take in the "b" too.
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
  // The input is 304 bytes, so the stem has to shrink. A cut inside a letter would leave a lone
  // \xD8 before ".pdf", which this ending rules out.
  EXPECT_TRUE(name.ends_with("\xD8\xB3.pdf")) << name;

  // The extension alone is over the limit here, so it cannot be kept whole: the cut falls inside
  // the run of "x".
  const std::string long_extension = safe_download_name("a." + std::string(300, 'x'));
  EXPECT_LE(long_extension.size(), 200u);
  EXPECT_TRUE(long_extension.starts_with("a.x"));
}

TEST(DownloadName, TakenNamesAreNumberedBeforeTheExtension) {
  struct Case {
    const char* name;
    std::string base;
    // 0 gives the base itself; from 1 on the number goes before the last dot, or at the end if
    // there is none.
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
