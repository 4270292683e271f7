#pragma once

// The scene's pointer messages, sent by the engine every frame.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

// Sends the pointer messages (OnMouseDown...) to scene objects; called by the engine every frame.
class SendMouseEvents : public managed::Object
{
    VELMO_MEMBERS(SendMouseEvents)
    VELMO_METHODS(DoSendMouseEvents)

public:
    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras) { (void)mouseUsed, (void)skipRTCameras; }
};

} // namespace VelmoEngine
