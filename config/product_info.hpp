// What the product says about itself, kept by the host beside the settings.
#pragma once

#include "config/semantic_version.hpp"

#include <string_view>

namespace varnel {

struct ProductInfo {
  std::string_view name;
  std::string_view version; // as shown: "--version", the bridge's user-agent token
  SemanticVersion semantic_version;
  std::string_view authors;
  std::string_view description; // one line
  std::string_view package_name;
};

ProductInfo product_info();

} // namespace varnel
