// Helpers of the renderer tests: probe pixels with a tolerance, and a UI-like orthographic view.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/render_target.hpp"
#include "platform/render_view.hpp"

namespace oblar::testing {

inline ::testing::AssertionResult pixelNear(const RgbaImage& img, int x, int y, RgbaColor want, int tol = 2) {
  RgbaColor got = img.at(x, y);
  int d = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b),
                    std::abs(got.a - want.a)});
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << got.toString() << ", want " << want.toString();
}

// The camera at the origin looking along +Z over a w x h view, one pixel a unit times scale.
inline RenderView uiView(int w, int h, double scale = 1, double far = 1000) {
  ViewProjection p;
  p.orthographic = true;
  p.width = w;
  p.height = h;
  p.near = 0;
  p.far = far;
  return RenderView(Mat4::identity(), p, {0, 0, static_cast<int>(w * scale), static_cast<int>(h * scale)},
                    scale);
}

// World placement of UI point (x, y) at depth z for uiView(w, h).
inline Mat4 uiAt(int w, int h, double x, double y, double z) {
  return Mat4::translation({x - w / 2.0, y - h / 2.0, z});
}

}  // namespace oblar::testing
