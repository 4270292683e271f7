#pragma once

// The camera's component that draws the screen elements (GUIText, GUITexture) and finds the one under a screen
// point, the engine's (GUILayerCalls.h).

#include "ScriptApi/GUI/GUIElement.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class GUILayer : public Behaviour
{
    VELMO_MEMBERS(GUILayer)
    VELMO_METHODS(HitTest)

public:
    // The element with the greatest depth under screenPosition (pixels) among those the camera sees, as of the
    // last render; null for none. Elements on layer 2 are never found.
    managed::Ref<GUIElement> HitTest(Vector3 screenPosition);
};

} // namespace VelmoEngine
