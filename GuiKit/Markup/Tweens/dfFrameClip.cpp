#include "GuiKit/Markup/Tweens/dfFrameClip.h"

// Everything of the frame clip is inline; this unit keeps the header compiled on its own.
