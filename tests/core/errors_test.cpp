/*
 * Checks that an error is described by its kind name, a colon and its message, for the project's
 * own errors and standard ones.
 */
#include <gtest/gtest.h>

#include "core/errors.h"

TEST(Errors, DescribeUsesKindName) {
    EXPECT_EQ(qc::describe_error(qc::NotFoundError("task not found: x")), "NotFoundError: task not found: x");
    EXPECT_EQ(qc::describe_error(std::runtime_error("boom")), "RuntimeError: boom");
}
