// Approximate comparison of engine vectors in tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/values.hpp"

namespace oblar::testing {

// The bound is inclusive and applies to each axis separately, so eps is not a distance. A NaN
// component compares false and yields a failure that prints both vectors.
inline ::testing::AssertionResult near(const Vec3& a, const Vec3& b, double eps = 1e-9) {
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace oblar::testing
