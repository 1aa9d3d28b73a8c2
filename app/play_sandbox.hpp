// The play sandbox: headless demos of avatars, the player, controls, multiplayer and path
// finding. `play MODE [options]`; each mode lives in app/play_sandbox_MODE.cpp and gets the
// arguments after MODE.
#pragma once

#include <string>
#include <vector>

namespace oblar::sandbox {

using Args = std::vector<std::string>;

int runAvatar(const Args& args);
int runPlayer(const Args& args);
int runControls(const Args& args);
int runMulti(const Args& args);
int runPath(const Args& args);

}  // namespace oblar::sandbox
