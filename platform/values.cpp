/*
 * Does the arithmetic behind vectors, Euler angles, colours, boxes and block faces. Colours store
 * 8-bit components, and hue, saturation and value are derived on demand: each HSV setter converts
 * with toHsv, replaces one part and rebuilds through fromHsv, which clamps and rounds. Repeated
 * edits therefore work on rounded components, not on the exact HSV values set before.
 */
#include "platform/values.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace oblar {

double Vec2::length() const { return std::sqrt(x * x + y * y); }

double Vec3::length() const { return std::sqrt(squaredLength()); }

Vec3 Vec3::normalized() const {
  double len = length();
  // Dividing by a zero length would give NaN components.
  if (len == 0) return {};
  return *this / len;
}

Vec3 Vec3::cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The angles are not wrapped: halfway from 3 to -3 radians is 0, not a short step across pi. `t`
// is not clamped.
EulerRotation EulerRotation::lerp(const EulerRotation& a, const EulerRotation& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

namespace {

std::uint8_t toComponent(double v) {
  // NaN would pass through clamp, and casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  // Only fractional input is scaled, so 0.5 gives 128 while 1.0 counts as component 1, not 255.
  if (v != std::floor(v)) v = std::round(v * 255.0);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// Takes values already on the 0-255 scale, so 0.6 becomes 1 here, where toComponent would make it
// 153.
std::uint8_t roundComponent(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

struct Hsv {
  double h, s, v;
};

Hsv toHsv(const RgbaColor& c) {
  double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double d = mx - mn;
  double h = 0;
  // Greys have no spread, so they skip the division and report hue 0.
  if (d > 0) {
    if (mx == r) {
      h = 60 * std::fmod((g - b) / d, 6.0);
    } else if (mx == g) {
      h = 60 * ((b - r) / d + 2);
    } else {
      h = 60 * ((r - g) / d + 4);
    }
  }
  // fmod keeps the sign: magenta (255, 0, 255) gives -60 in the red branch and becomes 300.
  if (h < 0) h += 360;
  return {h, mx == 0 ? 0 : d / mx, mx};
}

}  // namespace

RgbaColor::RgbaColor(double r_, double g_, double b_, double a_)
    : r(toComponent(r_)), g(toComponent(g_)), b(toComponent(b_)), a(toComponent(a_)) {}

double RgbaColor::hue() const { return toHsv(*this).h; }
double RgbaColor::saturation() const { return toHsv(*this).s; }
double RgbaColor::value() const { return toHsv(*this).v; }

// A grey has saturation 0, so it stays grey whatever hue is set.
void RgbaColor::setHue(double degrees) {
  Hsv hsv = toHsv(*this);
  *this = fromHsv(degrees, hsv.s, hsv.v, a);
}

void RgbaColor::setSaturation(double s) {
  Hsv hsv = toHsv(*this);
  *this = fromHsv(hsv.h, s, hsv.v, a);
}

void RgbaColor::setValue(double v) {
  Hsv hsv = toHsv(*this);
  *this = fromHsv(hsv.h, hsv.s, v, a);
}

// The sum may leave [0, 1]; fromHsv clamps it, so value 0.1 shifted by -0.15 ends at 0.
void RgbaColor::applyBrightnessDiff(double diff) { setValue(value() + diff); }

RgbaColor RgbaColor::withBrightnessDiff(double diff) const {
  RgbaColor c = *this;
  c.applyBrightnessDiff(diff);
  return c;
}

RgbaColor RgbaColor::fromHsv(double hueDegrees, double s, double v, std::uint8_t alpha) {
  double h = std::fmod(hueDegrees, 360.0);
  if (h < 0) h += 360;
  s = std::clamp(s, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  // `c` is the spread between the largest and smallest component, `x` the middle one, `m` the
  // amount added to all three. Hue 210 with s = v = 1 gives c = 1, x = 0.5, m = 0 in sector 3, so
  // (0, 128, 255).
  double c = v * s;
  double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
  double m = v - c;
  double rr = 0, gg = 0, bb = 0;
  // Adding 360 to a tiny negative hue can round to exactly 360; % 6 brings that back to sector 0.
  switch (static_cast<int>(h / 60.0) % 6) {
    case 0: rr = c, gg = x; break;
    case 1: rr = x, gg = c; break;
    case 2: gg = c, bb = x; break;
    case 3: gg = x, bb = c; break;
    case 4: rr = x, bb = c; break;
    default: rr = c, bb = x; break;
  }
  RgbaColor out;
  out.r = roundComponent((rr + m) * 255);
  out.g = roundComponent((gg + m) * 255);
  out.b = roundComponent((bb + m) * 255);
  out.a = alpha;
  return out;
}

RgbaColor RgbaColor::lerp(const RgbaColor& a, const RgbaColor& b, double t) {
  // Components are assigned directly because the constructor would read a fractional result as a
  // fraction of 1. From 10 to 20 at 0.25 is 12.5, stored as 13.
  RgbaColor out;
  out.r = roundComponent(a.r + (b.r - a.r) * t);
  out.g = roundComponent(a.g + (b.g - a.g) * t);
  out.b = roundComponent(a.b + (b.b - a.b) * t);
  out.a = roundComponent(a.a + (b.a - a.a) * t);
  return out;
}

std::string RgbaColor::toString() const { return fmt::format("[Color r: {} g: {} b: {} a: {}]", r, g, b, a); }

bool AxisBox::contains(const Vec3& p) const {
  // Both ends are inclusive, so a point on a face two boxes share lies in both.
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

Vec3 faceNormal(BlockFace face) {
  switch (face) {
    case BlockFace::Top: return {0, 1, 0};
    case BlockFace::Bottom: return {0, -1, 0};
    case BlockFace::Right: return {1, 0, 0};
    case BlockFace::Left: return {-1, 0, 0};
    case BlockFace::Front: return {0, 0, 1};
    case BlockFace::Back: return {0, 0, -1};
  }
  return {};
}

}  // namespace oblar
