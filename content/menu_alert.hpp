#pragma once
// A content screen's failure shown to the user: the console and, when the menu is loaded,
// its alert.
#include <string>

#include "content/item_details.hpp"

namespace oblar {

class World;
class SystemAccess;

// Prints `message` and shows it in the menu's alert when the menu is loaded.
void showMenuAlert(World& world, const SystemAccess& access, const std::string& message);

// The details' alert callback doing the same.
DetailsAlert menuAlert(World& world, const SystemAccess& access);

}  // namespace oblar
