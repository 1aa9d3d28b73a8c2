// The creation forms' rules: templates, texts, the live name message and the form's sizes.
#include <algorithm>

#include "content/creations.hpp"
#include "core/api.hpp"

namespace oblar::creations {

// All four lists are built on the first call and returned by reference, so callers share the same
// vectors. The duplicate flag changes the result for items only; wearables and worlds ignore it.
const std::vector<Template>& templates(What what, bool duplicate) {
  static const std::vector<Template> item{{std::nullopt, "official.one_cube_template", "✨ Create Item ⚔️"}};
  static const std::vector<Template> copy{{std::nullopt, "official.one_cube_template", "✨ Duplicate 📑"}};
  static const std::vector<Template> wearable{
      {"hair", "official.hair_template", "✨ Create Hair 🙂"},
      {"jacket", "official.jacket_template", "✨ Create Jacket 👕"},
      {"pants", "official.pants_template", "✨ Create Pants 👖"},
      {"boots", "official.shoes_template", "✨ Create Shoes 👞"},
  };
  static const std::vector<Template> world{{std::nullopt, kWorldIcon, "✨ Create World 🌎"}};
  switch (what) {
    case What::Item:
      return duplicate ? copy : item;
    case What::Wearable:
      return wearable;
    case What::World:
      return world;
  }
  return item;
}

std::string formTitle(What what, bool duplicate) {
  if (what == What::World) return "New World";
  return duplicate ? "Duplicate Item" : "New Item";
}

std::string placeholder(What what) { return what == What::World ? "World Name?" : "Item Name?"; }

std::string explanation(What what) {
  if (what == What::World) return "A World needs a name! No pressure, this can be changed later on.";
  return "An Item needs a name, coders will use it as a reference within world scripts. Choose wisely, it cannot be "
         "changed!";
}

// An empty name gets the neutral explanation instead of an error, and no check runs. Otherwise the
// presence of check.error alone decides the tone.
Message liveMessage(What what, std::string_view name, std::string_view username) {
  if (name.empty()) return {explanation(what), Tone::Plain};
  NameCheck check;
  if (what == What::World) {
    check = Api::checkWorldName(name);
  } else {
    // An empty username goes in as absent, not as an empty string.
    check = Api::checkItemName(name, username.empty() ? std::nullopt : std::optional<std::string_view>(username));
  }
  if (check.error) return {"❌ " + *check.error, Tone::Negative};
  return {"✅ " + check.name.value_or(""), Tone::Positive};
}

// Templates count from 1 and wrap round: of 3, 2 leads to 3 and 3 leads to 1.
int nextTemplate(int current, int count) {
  if (count < 1) return 1;
  return current >= count ? 1 : current + 1;
}

int previousTemplate(int current, int count) {
  if (count < 1) return 1;
  return current <= 1 ? count : current - 1;
}

FormLayout formLayout(double width, double height, double ti, double tt, double padding, double arrows) {
  // The smallest limit wins, never below 0. With height 400, ti 30, tt 20 and padding 10, the
  // height leaves 400 - 20 - 30 - 20 - 30 = 300. If that is the smallest, the second result is 300
  // + 30 + 20 + 20 + 30 = 400, the full height again.
  const double s = std::max(0.0, std::min({kPreviewMax, height - tt - ti - 2 * padding - ti,
                                           width - arrows - 2 * padding}));
  return {s, s + ti + tt + 2 * padding + ti};
}

}  // namespace oblar::creations
