#pragma once

// The immediate-mode GUI's controls and state. Including this header brings in every GUI class.

#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/RectOffset.h"
#include "ScriptApi/GUI/GUIStyle.h"
#include "ScriptApi/GUI/GUIContent.h"
#include "ScriptApi/GUI/GUIUtility.h"
#include "ScriptApi/GUI/GUIClip.h"
#include "ScriptApi/GUI/GUILayoutOption.h"
#include "ScriptApi/GUI/GUILayout.h"
#include "ScriptApi/GUI/SendMouseEvents.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUI : public managed::Object
{
    VELMO_MEMBERS(GUI)
    VELMO_METHODS(CallWindowDelegate)
    VELMO_PROPERTIES(matrix)
    VELMO_METHODS(DrawTextureRegion, Box)

public:
    // The GUI's current transform.
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);
    // Draws the texCoords part of texture into position (repaint events only), alpha-blended, tinted by the GUI
    // colour and through the GUI matrix.
    static void DrawTextureRegion(Rect position, managed::Ref<Texture> texture, Rect texCoords);
    // A box over position with the content and style (the empty content and style draw nothing).
    static void Box(Rect position, managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style);

    static void CallWindowDelegate(managed::Ref<managed::Object> func, int32_t id, managed::Ref<managed::Object> skin,
                                   int32_t forceRect, float width, float height, managed::Ref<managed::Object> style)
    {
        (void)func, (void)id, (void)skin, (void)forceRect, (void)width, (void)height, (void)style;
    }
};

} // namespace VelmoEngine
