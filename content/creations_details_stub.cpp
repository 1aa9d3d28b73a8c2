// Temporary: replaced once the details views land.
#include "content/creations.hpp"
namespace oblar {
void CreationsScreen::openCell(const GridCellPtr&) {}
ModalContentPtr CreationsScreen::itemContent(const GridCellPtr&, std::optional<std::string>, bool) { return nullptr; }
ModalContentPtr CreationsScreen::worldContent(const GridCellPtr&, bool) { return nullptr; }
}  // namespace oblar
#include "content/worlds.hpp"
#include "content/gallery.hpp"
namespace oblar {
void WorldsScreen::openWorld(const GridCellPtr&) {}
void GalleryScreen::openItem(ItemGrid&, const GridCellPtr&) {}
}  // namespace oblar
