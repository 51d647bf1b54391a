// The committed icon files, as the Windows icon group and the desktop's icon
// theme take them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varnel {
namespace {

// An absolute base from the build keeps the tests independent of the directory they are run in.
const std::filesystem::path ICON_DIR = std::filesystem::path(VARNEL_CONFIG_SOURCE_DIR) / "icons";
// The order is that of the images in the .ico file, and each size also needs a PNG named after it,
// such as 48x48.png.
constexpr int SIZES[] = {16, 24, 32, 48, 64, 128, 256};

// A file that cannot be opened gives an empty string, which the callers' size checks then report.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes from the last byte to the first: 20 00 (hex) with width 2 gives 32. The cast stops bytes
// above 7F from being sign-extended, and at() throws past the end.
std::uint32_t little_endian(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

// PNG stores the high byte first, so 00 00 01 00 (hex) gives 256.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

// A square 8-bit RGBA PNG of `size` pixels: what a 32-bit icon image must be.
void expect_rgba_png(const std::string& png, int size, const std::string& what) {
  // Covers the bytes read below, up to the colour type at offset 25. A failure leaves only this
  // helper; the calling test goes on.
  ASSERT_GE(png.size(), 26u) << what;
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << what;
  EXPECT_EQ(png.substr(12, 4), "IHDR") << what;
  EXPECT_EQ(big_endian(png, 16), static_cast<std::uint32_t>(size)) << what;
  EXPECT_EQ(big_endian(png, 20), static_cast<std::uint32_t>(size)) << what;
  EXPECT_EQ(png[24], 8) << what << ": bit depth";
  EXPECT_EQ(png[25], 6) << what << ": colour type RGBA";
}

TEST(IconFiles, TheIcoHoldsTheSevenSizesAsPngInOrder) {
  const std::string ico = read_file(ICON_DIR / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(little_endian(ico, 0, 2), 0u);
  EXPECT_EQ(little_endian(ico, 2, 2), 1u) << "type: icon";
  ASSERT_EQ(little_endian(ico, 4, 2), std::size(SIZES));

  for (std::size_t i = 0; i < std::size(SIZES); ++i) {
    const int size = SIZES[i];
    // A 6-byte header, then 16 bytes for each image, so the second entry starts at 22.
    const std::size_t entry = 6 + 16 * i;
    const std::string what = "image " + std::to_string(i + 1) + " (" + std::to_string(size) + " px)";
    // One byte cannot hold 256, which the format writes as 0: 256 % 256 is 0, while 48 stays 48.
    EXPECT_EQ(little_endian(ico, entry, 1), static_cast<std::uint32_t>(size % 256)) << what;
    EXPECT_EQ(little_endian(ico, entry + 1, 1), static_cast<std::uint32_t>(size % 256)) << what;
    EXPECT_EQ(little_endian(ico, entry + 4, 2), 1u) << what << ": planes";
    EXPECT_EQ(little_endian(ico, entry + 6, 2), 32u) << what << ": bits per pixel";
    const std::uint32_t length = little_endian(ico, entry + 8, 4);
    const std::uint32_t offset = little_endian(ico, entry + 12, 4);
    // Added in 64 bits, as a 32-bit sum of a bad offset and length could wrap round and pass.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size()) << what;
    const std::string png = ico.substr(offset, length);
    expect_rgba_png(png, size, what);
    // The theme's PNG of that size is the same image.
    EXPECT_EQ(png, read_file(ICON_DIR / (std::to_string(size) + "x" + std::to_string(size) + ".png"))) << what;
  }
}

TEST(IconFiles, IconPngIsTheLargeImage) { expect_rgba_png(read_file(ICON_DIR / "icon.png"), 512, "icon.png"); }

} // namespace
} // namespace varnel
