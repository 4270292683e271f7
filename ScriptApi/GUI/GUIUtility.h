#pragma once

// Control identifiers, focus and the GUI pass brackets.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUIUtility : public managed::Object
{
    VELMO_MEMBERS(GUIUtility)
    VELMO_METHODS(BeginGUI, EndGUI, RotateAroundPoint)
    VELMO_PROPERTIES(systemCopyBuffer)

public:
    // Multiplies the GUI matrix by a rotation of angle degrees about point (a GUI point, taken through the
    // current clipping).
    static void RotateAroundPoint(float angle, Vector2 pivotPoint);

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
    {
        (void)skinMode, (void)instanceID, (void)useGUILayout;
    }
    static void EndGUI(int32_t layoutType) { (void)layoutType; }

    // The engine's copy buffer: one text for the whole process (no platform clipboard); null is stored as "".
    static managed::Ref<managed::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(managed::Ref<managed::String> value);
};

} // namespace VelmoEngine
