// The four keyframe animations of an avatar body. Times run over one cycle from 0 to 1;
// rotations are Euler angles in radians. No animation moves the Head: it stays free for the
// camera and the head pitch.
#include <initializer_list>

#include "play/avatar.hpp"

namespace oblar::avatar_animations {

namespace {

struct Group {
  const char* name;
  std::vector<EulerRotation> rotations;  // one a time
};

// Binds a group to the part of its name; "Body" is the root unless a descendant bears it.
void bindGroup(KeyframeAnimation& a, const SceneObjectPtr& body, const std::string& group) {
  SceneObjectPtr part = body->findDescendant(group);
  if (!part && group == "Body") part = body;
  if (part) a.bind(group, part);
}

KeyframeAnimationPtr build(const SceneObjectPtr& body, const char* name, double speed, AnimationPlayMode mode,
                           const std::vector<double>& times, const std::vector<Group>& groups) {
  auto a = KeyframeAnimation::create(name, speed, mode);
  for (const Group& g : groups) {
    for (std::size_t i = 0; i < times.size(); ++i) a->addKeyframe(g.name, {times[i], g.rotations[i], std::nullopt});
    bindGroup(*a, body, g.name);
  }
  return a;
}

// Keyframes that turn about X only.
std::vector<EulerRotation> pitches(std::initializer_list<double> xs) {
  std::vector<EulerRotation> out;
  for (double x : xs) out.emplace_back(x, 0, 0);
  return out;
}

// The same rotation at every time.
std::vector<EulerRotation> still(std::size_t count, const EulerRotation& r) { return std::vector<EulerRotation>(count, r); }

// The Body group: unturned, at these heights.
void addBodyHeights(KeyframeAnimation& a, const SceneObjectPtr& body, const std::vector<double>& times,
                    const std::vector<double>& heights) {
  for (std::size_t i = 0; i < times.size(); ++i) a.addKeyframe("Body", {times[i], EulerRotation(), Vec3(0, heights[i], 0)});
  bindGroup(a, body, "Body");
}

const std::vector<double> kWalkTimes = {0, 1.0 / 6, 1.0 / 3, 1.0 / 2, 2.0 / 3, 5.0 / 6, 1};
const std::vector<double> kSwingTimes = {0, 1.0 / 3, 2.0 / 3, 1};

// The right swing, for mirroring.
std::vector<Group> rightSwing() {
  return {{"RightArm", {{0, 0, -1.0472}, {-0.785398, 0.392699, 0.1309}, {0.392699, -1.9635, -0.261799}, {0, 0, -1.0472}}},
          {"RightHand", {{0, -0.392699, 0}, {-1.5708, -0.392699, 0}, {-2.74889, -1.5708, 0}, {0, -0.392699, 0}}}};
}

}  // namespace

KeyframeAnimationPtr walk(const SceneObjectPtr& body) {
  const std::vector<Group> groups = {
      {"LeftLeg", pitches({-1.1781, -0.785398, 0.785398, 1.1781, 0.392699, -1.1781, -1.1781})},
      {"LeftFoot", pitches({0, 0.687223, -0.392699, 0.785398, 1.1781, 1.9635, 0})},
      {"RightLeg", pitches({1.1781, 0.392699, -1.1781, -1.1781, -0.785398, 0.785398, 1.1781})},
      {"RightFoot", pitches({0.785398, 1.1781, 1.9635, 0, 0.687223, -0.392699, 0.785398})},
      {"LeftArm",
       {{1.1781, 0, 1.0472}, {0.589049, 0.19635, 1.0472}, {0.19635, 0, 1.0472}, {-1.37445, 0.19635, 1.0472},
        {-0.589049, 0, 1.0472}, {0.19635, 0, 1.0472}, {1.1781, 0, 1.0472}}},
      {"LeftHand",
       {{0, 0.245437, 0.294524}, {0, 0.785398, 0}, {0, 1.1781, 0}, {0, 0.19635, 0}, {0, 0.589049, 0},
        {0, 0.392699, 0.0981748}, {0, 0.245437, 0.294524}}},
      {"RightArm",
       {{-1.37445, -0.19635, -1.0472}, {-0.589049, 0, -1.0472}, {0.19635, 0, -1.0472}, {1.1781, 0, -1.0472},
        {0.589049, 0.19635, -1.0472}, {0.19635, 0, -1.0472}, {-1.37445, -0.19635, -1.0472}}},
      {"RightHand",
       {{0, -0.19635, 0}, {0, -0.589049, 0}, {0, -0.392699, -0.0981748}, {0, -0.245437, -0.294524},
        {0, -0.785398, 0}, {0, -1.1781, 0}, {0, -0.19635, 0}}},
  };
  auto a = build(body, "Walk", 1.8, AnimationPlayMode::Loop, kWalkTimes, groups);
  addBodyHeights(*a, body, kWalkTimes, {15, 12, 14, 15, 12, 14, 15});
  return a;
}

KeyframeAnimationPtr idle(const SceneObjectPtr& body) {
  const std::vector<double> times = {0, 0.5, 1};
  const EulerRotation zero;
  const std::vector<Group> groups = {
      {"LeftLeg", still(3, zero)},
      {"LeftFoot", still(3, zero)},
      {"RightLeg", still(3, zero)},
      {"RightFoot", still(3, zero)},
      {"LeftArm", still(3, {0, 0, 1.14537})},
      {"LeftHand", {{0, 0.294524, -0.0981748}, {0, 0.19635, -0.0981748}, {0, 0.294524, -0.0981748}}},
      {"RightArm", still(3, {0, 0, -1.14537})},
      {"RightHand", {{0, -0.294524, 0}, {0, -0.19635, 0}, {0, -0.294524, 0}}},
  };
  auto a = build(body, "Idle", 0.5, AnimationPlayMode::Loop, times, groups);
  addBodyHeights(*a, body, times, {12, 12, 12});
  return a;
}

KeyframeAnimationPtr swingRight(const SceneObjectPtr& body) {
  return build(body, "SwingRight", 3, AnimationPlayMode::Once, kSwingTimes, rightSwing());
}

// The right swing mirrored: Y and Z negated, on the left arm and hand.
KeyframeAnimationPtr swingLeft(const SceneObjectPtr& body) {
  std::vector<Group> groups = rightSwing();
  groups[0].name = "LeftArm";
  groups[1].name = "LeftHand";
  for (Group& g : groups) {
    for (EulerRotation& r : g.rotations) r = EulerRotation(r.x, -r.y, -r.z);
  }
  return build(body, "SwingLeft", 3, AnimationPlayMode::Once, kSwingTimes, groups);
}

}  // namespace oblar::avatar_animations
