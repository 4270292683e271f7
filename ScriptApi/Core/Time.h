#pragma once

// Time for scripts: a static class without state of its own. Only the frame step for now; the rest of Time comes
// with the application shell.

#include "Platform/Managed/Object.h"

namespace VelmoEngine {

class Time : public managed::Object
{
public:
    // Seconds of the frame being updated (the fixed step inside FixedUpdate).
    static float get_deltaTime();
};

} // namespace VelmoEngine
