#include "window/window_device.hpp"

#include <SDL2/SDL.h>

#include <string_view>

namespace oblar::window {

DeviceFacts machineFacts() {
  DeviceFacts facts;
  const std::string_view os = SDL_GetPlatform();
  facts.operatingSystem = std::string(os);
  facts.isMobile = os == "Android" || os == "iOS";
  return facts;
}

WindowDevice::WindowDevice() : facts_(machineFacts()) {}

// The bridge hands on only web addresses; checked again, as the desktop opens what it is given.
void WindowDevice::openLink(const std::string& url) {
  if (isWebAddress(url)) SDL_OpenURL(url.c_str());
}

void WindowDevice::writeClipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

std::string WindowDevice::readClipboard() const {
  char* text = SDL_GetClipboardText();
  std::string copy = text ? text : "";
  SDL_free(text);
  return copy;
}

}  // namespace oblar::window
