/*
 * Checks that the shell can change variables in its own environment while the values they had
 * before stay on record. The tests prepare the real process environment, make the change and look
 * the name up in the record.
 */
#include "platform/os/own_environment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Null means that nothing was recorded under the name; a record whose value is nullopt means that
// the variable was unset.
const varnel::os::UserValue* user_value_of(const std::string& name) {
  const auto& values = varnel::os::user_values_of_own_variables();
  auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.name == name; });
  return found == values.end() ? nullptr : &*found;
}

// The user's value survives any number of the shell's own changes; an
// unset variable is remembered as unset, not as empty.
TEST(OwnEnvironment, KeepsTheValueTheUserGave) {
  ASSERT_EQ(::setenv("VARNEL_OWN_SET", "user flags", 1), 0);
  ASSERT_EQ(::unsetenv("VARNEL_OWN_UNSET"), 0);
  // The second round finds "first" in the environment, which must not replace "user flags" in the
  // record.
  for (const char* value : {"first", "second"}) {
    EXPECT_EQ(varnel::os::set_own_environment_variable("VARNEL_OWN_SET", value), std::nullopt);
    EXPECT_EQ(varnel::os::set_own_environment_variable("VARNEL_OWN_UNSET", value), std::nullopt);
    EXPECT_STREQ(std::getenv("VARNEL_OWN_SET"), value);
    EXPECT_STREQ(std::getenv("VARNEL_OWN_UNSET"), value);
  }
  ASSERT_NE(user_value_of("VARNEL_OWN_SET"), nullptr);
  EXPECT_EQ(user_value_of("VARNEL_OWN_SET")->value, "user flags");
  ASSERT_NE(user_value_of("VARNEL_OWN_UNSET"), nullptr);
  EXPECT_EQ(user_value_of("VARNEL_OWN_UNSET")->value, std::nullopt);
}

TEST(OwnEnvironment, AFailedChangeIsNotRecorded) {
  EXPECT_TRUE(varnel::os::set_own_environment_variable("BAD=OWN", "x").has_value());
  EXPECT_EQ(user_value_of("BAD=OWN"), nullptr);
}

} // namespace
