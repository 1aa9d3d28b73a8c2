// Easing: named fields of an object change over time along a curve.
//
// A curve operation gives an instance; assigning a target to a field name through it eases
// that field of the object from its current value. One hidden driver object, ticking under
// the scene root from the first assignment on, advances every running easing each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/field_access.hpp"
#include "platform/value.hpp"

namespace oblar {

class World;

// The curves, from progress 0-1 to the curve's value (back and elastic leave 0-1 on the way).
namespace curves {
using Curve = double (*)(double);
inline constexpr double c1 = 1.70158;
inline constexpr double c3 = c1 + 1;
inline constexpr double c4 = 2 * std::numbers::pi / 3;
double linear(double v);
double inSine(double v);
double outSine(double v);
double inOutSine(double v);
double inQuad(double v);
double outQuad(double v);
double inOutQuad(double v);
double inBack(double v);
double outBack(double v);
double inElastic(double v);
double outElastic(double v);
}  // namespace curves

// Eased field kinds: numbers, Vec3, EulerRotation and RgbaColor. The value at curve value v
// between a start and a target of one of these kinds.
Value interpolateValue(const Value& from, const Value& to, double v);

struct EaseConfig {
  // Called with the eased object once, when the easing ends.
  std::function<void(FieldAccess&)> onDone;
  // Called with the eased object after every step.
  std::function<void(FieldAccess&)> onUpdate;
};

class EaseInstance {
 public:
  struct Driver;  // the module's running state (opaque)

  std::uint64_t id() const { return id_; }
  // Absent once the object is gone.
  std::shared_ptr<FieldAccess> object() const { return object_.lock(); }
  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  // Seconds elapsed on this easing's clock.
  double dt() const { return dt_; }

  // Eases the object's field `field` from its value now to `target`. Assigning a field again
  // restarts it from its value at that moment; the clock goes on. Raises on a nil field, a nil
  // target, a type mismatch or a kind that cannot be eased; nothing is recorded then.
  EaseInstance& set(std::string_view field, const Value& target);

  std::function<void(FieldAccess&)> onDone;
  std::function<void(FieldAccess&)> onUpdate;

 private:
  friend class Ease;
  struct Field {
    std::string name;
    Value from;
    Value to;
  };
  EaseInstance(std::uint64_t id, std::weak_ptr<FieldAccess> object, double duration, curves::Curve fn,
               std::weak_ptr<Driver> driver)
      : id_(id), object_(std::move(object)), duration_(duration), fn_(fn), driver_(std::move(driver)) {}

  std::uint64_t id_;
  std::weak_ptr<FieldAccess> object_;
  double duration_;
  double dt_ = 0;
  curves::Curve fn_;
  std::vector<Field> fields_;
  std::weak_ptr<Driver> driver_;
};

using EaseInstancePtr = std::shared_ptr<EaseInstance>;

class Ease {
 public:
  static constexpr std::string_view kName = "ease";

  explicit Ease(World& world);
  ~Ease();
  Ease(const Ease&) = delete;
  Ease& operator=(const Ease&) = delete;

  // Each starts a running easing of `object` over `duration` seconds along its curve.
  EaseInstancePtr linear(const std::shared_ptr<FieldAccess>& object, double duration,
                         const EaseConfig& config = {});
  EaseInstancePtr inSine(const std::shared_ptr<FieldAccess>& object, double duration,
                         const EaseConfig& config = {});
  EaseInstancePtr outSine(const std::shared_ptr<FieldAccess>& object, double duration,
                          const EaseConfig& config = {});
  EaseInstancePtr inOutSine(const std::shared_ptr<FieldAccess>& object, double duration,
                            const EaseConfig& config = {});
  EaseInstancePtr inQuad(const std::shared_ptr<FieldAccess>& object, double duration,
                         const EaseConfig& config = {});
  EaseInstancePtr outQuad(const std::shared_ptr<FieldAccess>& object, double duration,
                          const EaseConfig& config = {});
  EaseInstancePtr inOutQuad(const std::shared_ptr<FieldAccess>& object, double duration,
                            const EaseConfig& config = {});
  EaseInstancePtr inBack(const std::shared_ptr<FieldAccess>& object, double duration,
                         const EaseConfig& config = {});
  EaseInstancePtr outBack(const std::shared_ptr<FieldAccess>& object, double duration,
                          const EaseConfig& config = {});
  EaseInstancePtr inElastic(const std::shared_ptr<FieldAccess>& object, double duration,
                            const EaseConfig& config = {});
  EaseInstancePtr outElastic(const std::shared_ptr<FieldAccess>& object, double duration,
                             const EaseConfig& config = {});

  // Stops every running easing of this very object, without their onDone; the fields keep
  // the values of the last step.
  void cancel(const FieldAccess& object);

 private:
  EaseInstancePtr start(curves::Curve fn, const std::shared_ptr<FieldAccess>& object, double duration,
                        const EaseConfig& config);

  std::shared_ptr<EaseInstance::Driver> driver_;
};

}  // namespace oblar
