#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addLogoItems(AppBundle& bundle) { (void)bundle; }

}  // namespace oblar::bundle
