/*
 * Checks that spell_languages turns the names of the user's locale into spell-checking languages:
 * usable names stay in their given order, and Arabic is present whatever the locale.
 */
#include "platform/host/pages/spell_languages.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using ::testing::ElementsAre;

TEST(SpellLanguages, FromTheLocaleNamesThenArabic) {
  // The UTF-8 spellings and C give no entry of their own, so six names leave de_DE and de, and ar
  // follows because no name supplied it.
  EXPECT_THAT(spell_languages({"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C.UTF-8", "C"}),
              ElementsAre("de_DE", "de", "ar"));
  // LANGUAGE with two languages keeps the user's order.
  EXPECT_THAT(spell_languages({"ar_EG.UTF-8", "ar_EG", "ar", "en_GB", "en", "C"}),
              ElementsAre("ar_EG", "ar", "en_GB", "en"));
  // The @latin names add nothing either; sr_RS and sr each appear once.
  EXPECT_THAT(spell_languages({"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}),
              ElementsAre("sr_RS", "sr", "ar"));
}

TEST(SpellLanguages, ArabicAloneForThePlainCLocale) {
  // With no usable name left, even from an empty list, ar still stands alone.
  EXPECT_THAT(spell_languages({"C.UTF-8", "C"}), ElementsAre("ar"));
  EXPECT_THAT(spell_languages({"POSIX", "C"}), ElementsAre("ar"));
  EXPECT_THAT(spell_languages({}), ElementsAre("ar"));
}

} // namespace
} // namespace varnel::host
