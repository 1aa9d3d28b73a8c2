/*
 * Builds and applies 4x4 transforms in double precision. A new matrix starts as all zeros, so the
 * builders write only the entries that may differ from zero. Translation and scaling go through
 * fromAxes, and points and directions go through the Vec4 product, differing only in the w they
 * supply.
 */
#include "platform/render_math.hpp"

#include <cmath>
#include <utility>

namespace oblar {

Mat4 Mat4::identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

Mat4 Mat4::translation(const Vec3& t) { return fromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t); }

Mat4 Mat4::scaling(const Vec3& s) { return fromAxes({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {}); }

Mat4 Mat4::fromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin) {
  Mat4 r;
  const Vec3* cols[4] = {&x, &y, &z, &origin};
  for (int c = 0; c < 4; ++c) {
    r.m[0][c] = cols[c]->x;
    r.m[1][c] = cols[c]->y;
    r.m[2][c] = cols[c]->z;
  }
  r.m[3][3] = 1;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

Vec4 Mat4::operator*(const Vec4& v) const {
  auto row = [&](int i) { return m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z + m[i][3] * v.w; };
  return {row(0), row(1), row(2), row(3)};
}

// The resulting w is dropped without a division, so this suits affine matrices; a projected point
// needs the Vec4 product instead.
Vec3 Mat4::transformPoint(const Vec3& p) const {
  Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

// With w = 0 the translation column contributes nothing.
Vec3 Mat4::transformDirection(const Vec3& d) const {
  Vec4 r = *this * Vec4{d.x, d.y, d.z, 0};
  return {r.x, r.y, r.z};
}

// Gauss-Jordan elimination with partial pivoting.
Mat4 Mat4::inverted() const {
  // The left half starts as this matrix and the right half as the identity; the row steps that
  // turn the left into the identity leave the inverse on the right.
  double a[4][8];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m[i][j];
      a[i][j + 4] = i == j ? 1 : 0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    if (std::abs(a[pivot][c]) < 1e-300) return identity();
    if (pivot != c) std::swap(a[pivot], a[c]);
    double inv = 1 / a[c][c];
    for (double& v : a[c]) v *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0) continue;
      // Copied first, because the loop below overwrites a[r][c] when j reaches c.
      double f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = a[i][j + 4];
  }
  return r;
}

Mat4 perspectiveProjection(double fieldOfView, double aspect, double near, double far) {
  double f = 1 / std::tan(fieldOfView / 2);
  Mat4 r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  // With near 1 and far 101 this entry is 1.01 and the next -1.01: view Z 1 gives z = 0, and view
  // Z 101 gives z = 101 with w = 101, so depth 1.
  r.m[2][2] = far / (far - near);
  r.m[2][3] = -near * far / (far - near);
  r.m[3][2] = 1;
  return r;
}

Mat4 orthographicProjection(double width, double height, double near, double far) {
  Mat4 r;
  r.m[0][0] = 2 / width;
  r.m[1][1] = 2 / height;
  r.m[2][2] = 1 / (far - near);
  r.m[2][3] = -near / (far - near);
  r.m[3][3] = 1;
  return r;
}

}  // namespace oblar
