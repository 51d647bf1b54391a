#include "platform/os/default_icon.hpp"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace varnel::os {

namespace {

// The application icon's resource id, the one the system itself shows.
constexpr WORD ICON_RESOURCE_ID = 32512;
constexpr int FALLBACK_ICON_SIZE = 32;

struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

int metric_or_fallback(int metric) {
  int value = GetSystemMetrics(metric);
  return value > 0 ? value : FALLBACK_ICON_SIZE;
}

// The bitmap as 32-bit top-down rows in blue-green-red-alpha order, or
// nullopt unless every row came back.
std::optional<std::vector<std::uint8_t>> read_bgra_rows(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height; // negative: top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return std::nullopt;
  int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return std::nullopt;
  return pixels;
}

} // namespace

std::optional<RgbaImage> load_default_window_icon() {
  const int width = metric_or_fallback(SM_CXICON);
  const int height = metric_or_fallback(SM_CYICON);

  HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) return std::nullopt;
  IconHandle icon(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(ICON_RESOURCE_ID), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
  if (!icon) return std::nullopt;

  ICONINFO parts{};
  if (!GetIconInfo(icon.get(), &parts)) return std::nullopt;
  BitmapHandle colour(parts.hbmColor);
  BitmapHandle mask(parts.hbmMask);
  // A monochrome icon keeps its whole image in the mask: not supported.
  if (!colour) return std::nullopt;

  auto pixels = read_bgra_rows(colour.get(), width, height);
  if (!pixels) return std::nullopt;

  bool has_alpha = false;
  for (std::size_t i = 3; i < pixels->size(); i += 4) has_alpha = has_alpha || (*pixels)[i] != 0;
  // Icons without an alpha channel keep their transparency in the mask:
  // black there is opaque.
  if (!has_alpha) {
    auto mask_pixels = read_bgra_rows(mask.get(), width, height);
    if (!mask_pixels) return std::nullopt;
    for (std::size_t i = 0; i < pixels->size(); i += 4) (*pixels)[i + 3] = (*mask_pixels)[i] == 0 ? 255 : 0;
  }

  for (std::size_t i = 0; i < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
  return RgbaImage{.width = width, .height = height, .rgba = std::move(*pixels)};
}

} // namespace varnel::os
