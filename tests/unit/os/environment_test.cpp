/*
 * Checks that setting an environment variable replaces a value already there, blanks kept as
 * given, and that a failure comes back as a text.
 */
#include "platform/os/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Environment, ReplacesAnInheritedValue) {
  ASSERT_EQ(::setenv("VARNEL_TEST_VARIABLE", "--inherited --switches", 1), 0);
  EXPECT_EQ(varnel::os::set_environment_variable("VARNEL_TEST_VARIABLE", "a b  c"), std::nullopt);
  EXPECT_STREQ(std::getenv("VARNEL_TEST_VARIABLE"), "a b  c");
}

// A name containing an equals sign cannot be set, which forces the failure.
TEST(Environment, ReportsTheSystemsError) {
  auto error = varnel::os::set_environment_variable("BAD=NAME", "x");
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->empty());
}

} // namespace
