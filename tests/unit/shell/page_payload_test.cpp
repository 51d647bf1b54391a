#include "shell/page_event.hpp"

#include <gtest/gtest.h>

TEST(PagePayload, Placeholder) {}
