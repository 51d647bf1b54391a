#include "config/product_info.hpp"

#include "build_config.hpp"

namespace varnel {

namespace {

// Fails the build, rather than the start, when the project's version is not
// MAJOR.MINOR.PATCH.
constexpr auto SEMANTIC_VERSION = parse_semantic_version(VERSION);
static_assert(SEMANTIC_VERSION.has_value(), "the project version must be a semantic version");

} // namespace

ProductInfo product_info() {
  return {.name = PRODUCT_NAME,
          .version = VERSION,
          .semantic_version = *SEMANTIC_VERSION,
          .authors = "The Orvane team",
          .description = DESCRIPTION,
          .package_name = "orvane-desktop"};
}

} // namespace varnel
