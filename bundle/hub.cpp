#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addHubItems(AppBundle& bundle) { (void)bundle; }

}  // namespace oblar::bundle
