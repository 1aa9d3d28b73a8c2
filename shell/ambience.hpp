// Lighting presets (dawn, noon, dusk, midnight) and `set`, which applies one to the sky, the
// fog, the module's sun light and the ambient light. Loading the module creates the sun and
// applies noon. World scripts may load it; it needs no privilege.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value.hpp"

namespace oblar {

class SceneLight;
class World;

// A lighting preset: the groups "sky", "fog", "sun" and "ambient", each a record of keys. A key
// missing from a group reads as the defaults' (noon's); inside a group any key may be
// written; at the top level only the four groups may be replaced.
class AmbienceConfig {
 public:
  using Group = std::map<std::string, Value, std::less<>>;
  static constexpr std::string_view kGroups[] = {"sky", "fog", "sun", "ambient"};

  AmbienceConfig() = default;

  // The group's own value, else the defaults'; absent for a key neither holds.
  Value get(std::string_view group, std::string_view key) const;
  // Writes a key inside a group; raises for a group the config does not have.
  void set(std::string_view group, std::string_view key, Value value);
  // A top-level key: a group as a map (its own keys), absent for any other name.
  Value field(std::string_view key) const;
  // Replaces a group; any other key raises "key not supported in ambience config: KEY" and
  // leaves the record unchanged.
  void setField(std::string_view key, const Value& value);
  // A new, independent config: every value the source reads (through the defaults too)
  // becomes the copy's own; absent values stay absent.
  AmbienceConfig copy() const;

  // The defaults record: noon's values, ambient colour absent.
  static const AmbienceConfig& defaults();

 private:
  friend class Ambience;
  Group* groupOf(std::string_view name);
  const Group* groupOf(std::string_view name) const;
  Group sky_, fog_, sun_, ambient_;
};

class Ambience {
 public:
  static constexpr std::string_view kName = "ambience";

  explicit Ambience(World& world);

  // The presets, plain members: callers may change or replace them.
  AmbienceConfig dawn, noon, dusk, midnight;
  // The directional light the module made; `set` writes its colour, intensity and rotation.
  std::shared_ptr<SceneLight> sun;

  // Applies a config; each missing value takes the default.
  void set(const AmbienceConfig& config);
  // The same for a plain record of groups ({fog = {near = 100}}).
  void set(const Value& plain);

 private:
  template <class Read>
  void apply(const Read& read);
  World& world_;
};

}  // namespace oblar
