#include "bundle/bundle.hpp"

namespace oblar::bundle {

void addAvatarItems(AppBundle& bundle) { (void)bundle; }

}  // namespace oblar::bundle
