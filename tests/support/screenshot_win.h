// Pictures of what the screen shows, for the documentation's screenshots and for
// looking at what a window test saw: the host's own (vlhost --screenshot uses it too).
#pragma once

#include "core/screen_picture.h"
