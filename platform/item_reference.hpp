// Item references: a repository name, a dot and an item name ("official.hair").
//
// References come from the web service, from launches and from world scripts, so each part
// is checked against a strict character set before any look-up: 1 to 64 ASCII letters,
// digits, '_' or '-', starting with a letter or a digit. Nothing else (no further dot, no
// slash, no space) passes, so a valid reference is also a safe file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oblar {

struct ItemReference {
  std::string repository;
  std::string name;

  std::string fullName() const { return repository + "." + name; }
  bool operator==(const ItemReference&) const = default;

  // The reference a text names; absent for anything that is not one.
  static std::optional<ItemReference> parse(std::string_view text);
  // The same, raising a ScriptError "invalid item reference: <text>".
  static ItemReference require(std::string_view text);
};

// One part of a reference (a repository or a bare item name).
bool isValidItemNamePart(std::string_view part);

}  // namespace oblar
