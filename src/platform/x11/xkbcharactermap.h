#pragma once

// The character table needs libxkbcommon only, so the Wayland backends share it; the X11 code keeps
// including it from here.
#include "platform/xkbcharactermap.h"
