// The host's own local origin, varnel://localhost/, serving the packaged assets.
#pragma once

#include "config/packaged_assets.hpp"

#include <webkit/webkit.h>

#include <string_view>

namespace varnel::host::gtk {

// Registers the scheme as secure and local and answers its requests from
// `assets`, for views that show local content only: every other request fails
// as an absent asset does. `assets` must outlive `context`.
void serve_packaged_assets(WebKitWebContext* context, AssetTable assets);

// The content type for an asset path, by its extension.
std::string_view content_type(std::string_view path);

} // namespace varnel::host::gtk
