#include "platform/url/url.hpp"

#include <gtest/gtest.h>

TEST(Url, Placeholder) {}
