// The frontend directory, compressed at build time, served on the host's local origin.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnel {

struct PackagedAsset {
  std::string_view path;   // begins with "/"
  std::string_view brotli; // the file's bytes, brotli-compressed
};

using AssetTable = std::span<const PackagedAsset>;

AssetTable packaged_assets();

// The decompressed bytes of the asset at `path`, or nullopt when the table has
// no such path or its bytes do not decompress.
std::optional<std::string> read_asset(AssetTable table, std::string_view path);

} // namespace varnel
