/*
 * Turns a lighting config into writes on the world's sky, fog, ambient light and the one sun light
 * made here. Each preset is a flat record of colours and numbers that is built into a config of
 * four named groups. Reads on a config go to its own groups first and then to the defaults, so a
 * partial config still yields a full set of values. Both ways of applying a config share one
 * routine that takes a reader function, and that routine checks each value's type as well. The sun
 * light must exist before anything is applied.
 */
#include "shell/ambience.hpp"

#include "platform/script.hpp"
#include "platform/sky.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

// Holds only what differs between the presets; the values they share, such as fog from 300 to 700,
// are written in build. The presets below fill it by position, so reordering these fields would
// silently swap their colours.
struct Preset {
  RgbaColor skyColor, horizonColor, abyssColor, lightColor, fogColor, sunColor;
  Vec3 sunRotation;
  double dirLightFactor;
};

// Fills every key that Ambience::apply reads. The defaults come from here too, and apply
// dereferences them unchecked, so a key that apply starts to read must also be added here.
AmbienceConfig build(const Preset& p) {
  AmbienceConfig c;
  c.setField("sky", Value::map({{"skyColor", Value(p.skyColor)},
                                {"horizonColor", Value(p.horizonColor)},
                                {"abyssColor", Value(p.abyssColor)},
                                {"lightColor", Value(p.lightColor)},
                                {"lightIntensity", Value(0.6)}}));
  c.setField("fog", Value::map({{"color", Value(p.fogColor)},
                                {"near", Value(300.0)},
                                {"far", Value(700.0)},
                                {"lightAbsorbtion", Value(0.4)}}));
  c.setField("sun", Value::map({{"color", Value(p.sunColor)},
                                {"intensity", Value(1.0)},
                                {"rotation", Value(p.sunRotation)}}));
  c.setField("ambient", Value::map({{"skyLightFactor", Value(0.1)}, {"dirLightFactor", Value(p.dirLightFactor)}}));
  return c;
}

const Preset kDawn{{255, 110, 76},  {255, 174, 102}, {24, 113, 255}, {229, 183, 209},
                   {229, 129, 90},  {255, 163, 127}, {0.624828, 2.111841, 0}, 0.21};
const Preset kNoon{{0, 168, 255},   {137, 222, 229}, {76, 144, 255}, {142, 180, 204},
                   {19, 159, 204},  {255, 247, 204}, {1.061161, 3.089219, 0}, 0.2};
const Preset kDusk{{159, 76, 255},  {255, 115, 102}, {255, 167, 49}, {178, 107, 151},
                   {113, 61, 153},  {211, 127, 255}, {0.624827, 4.188794, 0}, 0.2};
const Preset kMidnight{{0, 8, 51},  {48, 22, 76},    {0, 8, 102},    {10, 17, 51},
                       {31, 22, 76}, {27, 7, 76},    {0.816814, 4.712389, 0}, 0.2};

// A colour, rotation or vector is a value of its own in a copy; everything else copies as is.
Value copied(const Value& v) {
  if (auto c = v.asColor()) return Value(RgbaColor(*c));
  if (auto r = v.asVec3()) return Value(Vec3(*r));
  return v;
}

}  // namespace

// AmbienceConfig

const AmbienceConfig& AmbienceConfig::defaults() {
  // Built from the constant rather than from the module's noon member, so changing that preset
  // does not move the defaults. Nothing in build may call defaults(), as that would re-enter this
  // initialisation.
  static const AmbienceConfig kDefaults = build(kNoon);
  return kDefaults;
}

AmbienceConfig::Group* AmbienceConfig::groupOf(std::string_view name) {
  if (name == "sky") return &sky_;
  if (name == "fog") return &fog_;
  if (name == "sun") return &sun_;
  if (name == "ambient") return &ambient_;
  return nullptr;
}

// The cast is only for sharing the lookup: it writes nothing, and the result is const again.
const AmbienceConfig::Group* AmbienceConfig::groupOf(std::string_view name) const {
  return const_cast<AmbienceConfig*>(this)->groupOf(name);
}

Value AmbienceConfig::get(std::string_view group, std::string_view key) const {
  if (const Group* g = groupOf(group)) {
    // A key that is present but nil counts as missing and falls through to the defaults.
    if (auto it = g->find(key); it != g->end() && !it->second.isNil()) return it->second;
  }
  // Ends the recursion: the defaults have nothing further to fall back on.
  if (this == &defaults()) return {};
  return defaults().get(group, key);
}

void AmbienceConfig::set(std::string_view group, std::string_view key, Value value) {
  Group* g = groupOf(group);
  if (!g) throw ScriptError("key not supported in ambience config: " + std::string(group));
  (*g)[std::string(key)] = std::move(value);
}

Value AmbienceConfig::field(std::string_view key) const {
  const Group* g = groupOf(key);
  if (!g) return {};
  Value out = Value::map();
  // Only the group's own keys are listed, without those it would read from the defaults. The map
  // is new, so adding or replacing keys in it leaves the config alone.
  for (const auto& [k, v] : *g) out.asMap()->set(k, v);
  return out;
}

void AmbienceConfig::setField(std::string_view key, const Value& value) {
  Group* g = groupOf(key);
  if (!g) throw ScriptError("key not supported in ambience config: " + std::string(key));
  // Built aside and then moved in, so no key of the old group survives. A value that is not a map
  // gives an empty group, which then reads entirely as the defaults.
  Group next;
  if (auto m = value.asMap()) {
    for (const auto& [k, v] : m->fields) next[k] = v;
  }
  *g = std::move(next);
}

AmbienceConfig AmbienceConfig::copy() const {
  AmbienceConfig out;
  for (std::string_view name : kGroups) {
    Group& into = *out.groupOf(name);
    // Keys the source reads, its own first, then those it reads through the defaults.
    for (const Group* from : {groupOf(name), defaults().groupOf(name)}) {
      for (const auto& [k, v] : *from) {
        if (!into.contains(k)) {
          // Reading through get settles the fallback now. A source with only fog near = 100 gives
          // a copy with near 100 and also its own far 700, taken from noon.
          Value read = get(name, k);
          if (!read.isNil()) into[k] = copied(read);
        }
      }
    }
  }
  return out;
}

// Ambience

Ambience::Ambience(World& world)
    : dawn(build(kDawn)), noon(build(kNoon)), dusk(build(kDusk)), midnight(build(kMidnight)), world_(world) {
  // The light comes before set(noon), because apply writes through this pointer.
  sun = SceneLight::create("Sun");
  sun->castsShadows = true;
  sun->on = true;
  world.root()->addChild(sun);
  set(noon);
}

// Writes every property on each call and keeps nothing of the previous lighting: after midnight, a
// record with only fog near = 100 brings noon's sky back.
template <class Read>
void Ambience::apply(const Read& read) {
  auto color = [&](std::string_view g, std::string_view k) {
    auto c = read(g, k).asColor();
    // Catches a value of the wrong type, which the config's own fallback lets through because it
    // only looks for nil.
    return c ? *c : *AmbienceConfig::defaults().get(g, k).asColor();
  };
  auto number = [&](std::string_view g, std::string_view k) {
    auto n = read(g, k).asNumber();
    return n ? *n : *AmbienceConfig::defaults().get(g, k).asNumber();
  };
  Sky& sky = world_.require<Sky>();
  sky.sky.lightColor = color("sky", "lightColor");
  sky.sky.skyColor = color("sky", "skyColor");
  sky.sky.horizonColor = color("sky", "horizonColor");
  sky.sky.abyssColor = color("sky", "abyssColor");
  sky.fog.color = color("fog", "color");
  sky.fog.near = number("fog", "near");
  sky.fog.far = number("fog", "far");
  sun->color = color("sun", "color");
  sun->intensity = number("sun", "intensity");
  auto r = read("sun", "rotation").asVec3();
  const Vec3 rotation = r ? *r : *AmbienceConfig::defaults().get("sun", "rotation").asVec3();
  sun->setRotation(EulerRotation(rotation.x, rotation.y, rotation.z));
  sky.ambientLight.skyLightFactor = number("ambient", "skyLightFactor");
  sky.ambientLight.dirLightFactor = number("ambient", "dirLightFactor");
}

void Ambience::set(const AmbienceConfig& config) {
  apply([&](std::string_view g, std::string_view k) { return config.get(g, k); });
}

// A plain record has no defaults of its own, so noon's values come from the readers in apply.
void Ambience::set(const Value& plain) {
  apply([&](std::string_view g, std::string_view k) { return plain.get(g).get(k); });
}

}  // namespace oblar
