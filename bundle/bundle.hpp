// The items that ship with the app: each group is authored as small generator code in a file
// of its own, and `addBuiltInItems` puts all of them in an app bundle.
#pragma once

#include <optional>
#include <string_view>

#include "platform/item_store.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::bundle {

// Every built-in item.
void addBuiltInItems(AppBundle& bundle);

// One group each (see the file of the same name).
void addAvatarItems(AppBundle& bundle);    // avatar.cpp: body and head templates
void addWearableItems(AppBundle& bundle);  // wearables.cpp: official wearables, wearable templates, guides
void addTemplateItems(AppBundle& bundle);  // templates.cpp: plain-item creation templates
void addEditorItems(AppBundle& bundle);    // editor_items.cpp: orientation cube, selector and white cubes
void addLogoItems(AppBundle& bundle);      // logo.cpp: logo shapes, coin, world icon
void addHubItems(AppBundle& bundle);       // hub.cpp: the hub's map chunks

// Content of a wearable of the local web service's seed, by full name; absent when none.
std::optional<VoxelItemData> seededWearable(std::string_view fullName);
// Content of any item of the local web service's seed, by full name; absent when none.
std::optional<VoxelItemData> seededItemContent(std::string_view fullName);

}  // namespace oblar::bundle
