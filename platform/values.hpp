// Value types of the engine layer: vectors, rotations, colours, boxes, faces, bytes.
//
// Coordinates are left-handed with Y up, +Z forward and +X right. An EulerRotation holds
// radians about X (pitch), Y (yaw) and Z (roll).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oblar {

struct Vec2 {
  double x = 0;
  double y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

  Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  Vec2 operator-() const { return {-x, -y}; }
  Vec2 operator*(double s) const { return {x * s, y * s}; }
  Vec2 operator/(double s) const { return {x / s, y / s}; }
  Vec2& operator+=(const Vec2& o) { return *this = *this + o; }
  Vec2& operator-=(const Vec2& o) { return *this = *this - o; }
  bool operator==(const Vec2&) const = default;
  double length() const;
};

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
  // Component-wise product, as scales combine.
  Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  Vec3& operator*=(double s) { return *this = *this * s; }
  bool operator==(const Vec3&) const = default;

  double length() const;
  double squaredLength() const { return x * x + y * y + z * z; }
  // Unit vector of the same direction; the zero vector stays zero.
  Vec3 normalized() const;
  static double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vec3 cross(const Vec3& a, const Vec3& b);
  static Vec3 lerp(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
};

struct EulerRotation {
  double x = 0;  // pitch
  double y = 0;  // yaw
  double z = 0;  // roll

  constexpr EulerRotation() = default;
  constexpr EulerRotation(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  explicit constexpr EulerRotation(const Vec3& v) : x(v.x), y(v.y), z(v.z) {}

  Vec3 asVec3() const { return {x, y, z}; }
  bool operator==(const EulerRotation&) const = default;
  // Component-wise interpolation of the three angles.
  static EulerRotation lerp(const EulerRotation& a, const EulerRotation& b, double t);
};

// An RGBA colour with integer components 0-255.
//
// Construction rule, per component: a whole number is a component value, clamped to 0-255; any
// other number is a fraction of 1, so the component is round(v * 255) clamped to 0-255
// (0.5 -> 128, 0.3 -> 77, 0.1 -> 26). The alpha defaults to 255.
struct RgbaColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  constexpr RgbaColor() = default;
  RgbaColor(double r_, double g_, double b_, double a_ = 255);

  bool operator==(const RgbaColor&) const = default;

  // Hue in degrees [0, 360), saturation and value in [0, 1]; each setter keeps the other two.
  double hue() const;
  double saturation() const;
  double value() const;
  void setHue(double degrees);
  void setSaturation(double s);
  void setValue(double v);
  // Shifts the HSV value by a signed fraction (-0.15 darkens), clamped to [0, 1].
  void applyBrightnessDiff(double diff);
  RgbaColor withBrightnessDiff(double diff) const;

  static RgbaColor fromHsv(double hueDegrees, double s, double v, std::uint8_t alpha = 255);
  // Component-wise interpolation, rounded to the nearest integer.
  static RgbaColor lerp(const RgbaColor& a, const RgbaColor& b, double t);

  static RgbaColor white() { return {255, 255, 255}; }
  static RgbaColor black() { return {0, 0, 0}; }
  static RgbaColor grey() { return {128, 128, 128}; }
  static RgbaColor lightGrey() { return {200, 200, 200}; }
  // The pure primaries: the axis colours of gizmos (X red, Y blue, Z green) and guide marks.
  static RgbaColor red() { return {255, 0, 0}; }
  static RgbaColor green() { return {0, 255, 0}; }
  static RgbaColor blue() { return {0, 0, 255}; }
  static RgbaColor transparent() { return {0, 0, 0, 0}; }

  std::string toString() const;
};

struct AxisBox {
  Vec3 min;
  Vec3 max;

  constexpr AxisBox() = default;
  constexpr AxisBox(const Vec3& min_, const Vec3& max_) : min(min_), max(max_) {}
  Vec3 size() const { return max - min; }
  Vec3 center() const { return (min + max) * 0.5; }
  bool contains(const Vec3& p) const;
  bool operator==(const AxisBox&) const = default;
};

enum class BlockFace { Top, Bottom, Left, Right, Front, Back };

// The unit normal of a face: Top +Y, Bottom -Y, Right +X, Left -X, Front +Z, Back -Z.
Vec3 faceNormal(BlockFace face);

using ByteData = std::vector<std::uint8_t>;

}  // namespace oblar
