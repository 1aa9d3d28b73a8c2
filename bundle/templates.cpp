#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addTemplateItems(AppBundle& bundle) { (void)bundle; }

}  // namespace oblar::bundle
