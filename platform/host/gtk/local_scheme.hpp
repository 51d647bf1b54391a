// The host's own local origin, varnel://localhost/, serving the packaged assets.
#pragma once

#include "config/packaged_assets.hpp"

#include <webkit/webkit.h>

#include <string_view>

namespace varnel::host::gtk {

// Registers the scheme as secure and local (remote pages cannot load from
// it) and answers its requests from `assets`; `assets` must outlive `context`.
void serve_packaged_assets(WebKitWebContext* context, AssetTable assets);

// The content type for an asset path, by its extension.
std::string_view content_type(std::string_view path);

} // namespace varnel::host::gtk
