/*
 * Finds an asset by its path and unpacks it into a new string on each call, with no cache between
 * calls. Output passes through a small fixed buffer, because the table does not record the
 * unpacked size. An unknown path and damaged bytes give the same nullopt.
 */
#include "config/packaged_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace varnel {

namespace {

std::optional<std::string> decompress(std::string_view compressed) {
  // The owning pointer frees the decoder on every return below.
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t available_in = compressed.size();
  std::uint8_t chunk[4096];
  for (;;) {
    std::uint8_t* next_out = chunk;
    std::size_t available_out = sizeof chunk;
    // The decoder advances the input pointer and count itself, so the next pass resumes where this
    // one stopped.
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Only the filled part is kept: with 1,000 of the 4,096 bytes still free, 3,096 are appended.
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    switch (result) {
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
    // Bytes after the end of the stream mean the stored asset is not what was packed.
    case BROTLI_DECODER_RESULT_SUCCESS: return available_in == 0 ? std::optional(std::move(out)) : std::nullopt;
    // All input given and still short: a truncated stream.
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
    case BROTLI_DECODER_RESULT_ERROR: return std::nullopt;
    }
  }
}

} // namespace

std::optional<std::string> read_asset(AssetTable table, std::string_view path) {
  // A linear search for the exact path, leading slash included; the first match wins.
  const auto asset = std::ranges::find(table, path, &PackagedAsset::path);
  if (asset == table.end()) return std::nullopt;
  return decompress(asset->brotli);
}

} // namespace varnel
