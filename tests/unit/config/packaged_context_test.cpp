#include "config/packaged_context.hpp"

#include "build_config.hpp"
#include "bridge/global_api_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace varnel {
namespace {

const std::filesystem::path CONFIG_DIR = VARNEL_CONFIG_SOURCE_DIR;

TEST(PackagedSettings, CarryTheIdentityAndSwitchOnlyTheGlobalApiOn) {
  const PackagedSettings settings = packaged_settings();
  EXPECT_EQ(settings.product_name, "Varnel");
  EXPECT_EQ(settings.version, "1.0.6");
  EXPECT_EQ(settings.identifier, APP_IDENTIFIER);
  EXPECT_TRUE(settings.windows.empty());
  EXPECT_TRUE(settings.global_api);
  EXPECT_FALSE(settings.content_security_policy.has_value());
  EXPECT_FALSE(settings.freeze_prototype);
  EXPECT_FALSE(settings.ipc_isolation);
  EXPECT_FALSE(settings.tray_icon.has_value());
  EXPECT_TRUE(settings.plugins.empty());
}

// The settings name files of the source tree; a rename must not leave them behind.
TEST(PackagedSettings, NameFilesThatExist) {
  const PackagedSettings settings = packaged_settings();
  ASSERT_EQ(settings.icon_files.size(), 2u);
  EXPECT_EQ(settings.icon_files[0], "icons/icon.ico");
  EXPECT_EQ(settings.icon_files[1], "icons/icon.png");
  for (const auto file : settings.icon_files) EXPECT_TRUE(std::filesystem::is_regular_file(CONFIG_DIR / file)) << file;

  // Every file of the frontend directory is an asset, and nothing else is.
  std::set<std::string> files;
  const auto dist = CONFIG_DIR / settings.frontend_dist;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist))
    if (entry.is_regular_file()) files.insert("/" + entry.path().lexically_relative(dist).generic_string());
  std::set<std::string> assets;
  for (const auto& asset : packaged_assets()) assets.insert(std::string(asset.path));
  EXPECT_EQ(files, assets);
}

TEST(ProductInfo, ParsesTheOneVersionText) {
  const ProductInfo info = product_info();
  const PackagedSettings settings = packaged_settings();
  EXPECT_EQ(info.name, settings.product_name);
  EXPECT_EQ(info.version, settings.version);
  EXPECT_EQ(info.semantic_version, (SemanticVersion{1, 0, 6, "", ""}));
  EXPECT_FALSE(info.authors.empty());
  EXPECT_FALSE(info.description.empty());
  EXPECT_EQ(info.description.find('\n'), std::string_view::npos);
  // The full product name in lower case, with a suffix.
  EXPECT_TRUE(info.package_name.starts_with("orvane") && info.package_name.size() > 6) << info.package_name;
  EXPECT_TRUE(std::ranges::none_of(info.package_name, [](char c) { return c >= 'A' && c <= 'Z'; }));
}

TEST(PackagedContext, HoldsEveryPartForTheHost) {
  const PackagedContext context = build_packaged_context();
  EXPECT_EQ(context.settings.identifier, APP_IDENTIFIER);
  EXPECT_EQ(context.product_info.version, "1.0.6");
  EXPECT_EQ(context.assets.data(), packaged_assets().data());
  EXPECT_EQ(context.assets.size(), packaged_assets().size());
  // This build's executable carries no icon resource.
  EXPECT_FALSE(context.default_window_icon.has_value());
  EXPECT_EQ(context.permissions.grants.size(), std::size(GRANTED_COMMANDS));
  // The global API is on, so its script goes to every page, once.
  ASSERT_EQ(context.global_api_scripts.size(), 1u);
  EXPECT_EQ(context.global_api_scripts[0], GLOBAL_API_SCRIPT);
}

} // namespace
} // namespace varnel
