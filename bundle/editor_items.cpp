#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addEditorItems(AppBundle& bundle) { (void)bundle; }

}  // namespace oblar::bundle
