/*
 * Creates lights through new, because make_shared cannot reach the protected constructor.
 */
#include "platform/sky.hpp"

namespace oblar {

std::shared_ptr<SceneLight> SceneLight::create(std::string name) {
  return std::shared_ptr<SceneLight>(new SceneLight(std::move(name)));
}

}  // namespace oblar
