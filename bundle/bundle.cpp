/*
 * Fills the given bundle by handing it to each group's function in turn.
 */
#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addBuiltInItems(AppBundle& bundle) {
  addAvatarItems(bundle);
  addWearableItems(bundle);
  addTemplateItems(bundle);
  addEditorItems(bundle);
  addLogoItems(bundle);
  addHubItems(bundle);
}

}  // namespace oblar::bundle
