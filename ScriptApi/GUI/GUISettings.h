#pragma once

// The text-editing settings every skin carries: cursor colour, cursor flash speed and selection colour.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace managed {
class Image;
}

namespace VelmoEngine {

class GUISettings : public managed::Object
{
    VELMO_MEMBERS(GUISettings)
    VELMO_FIELDS(0, m_SelectWordOnDoubleClick, m_SelectLineOnTripleClick, m_CursorColor, m_CursorFlashSpeed,
                 m_SelectionColor)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_GETTERS(cursorColor, cursorFlashSpeed, selectionColor)

public:
    // Kept with the skin; nothing reads them.
    bool m_SelectWordOnDoubleClick = true;
    bool m_SelectLineOnTripleClick = true;
    Color m_CursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    float m_CursorFlashSpeed = -1.0f;  // negative: the platform's rate
    Color m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);

    // The managed constructor: the defaults above are already in place.
    void Ctor() {}

    Color get_cursorColor() const { return m_CursorColor; }
    // The stored speed when it is 0 or more, else (negative or not a number) the platform's rate.
    float get_cursorFlashSpeed() const;
    Color get_selectionColor() const { return m_SelectionColor; }
};

// Declares "VelmoEngine.GUISettings" (with GUIClip's group).
void DeclareGUISettings(managed::Image& image);

} // namespace VelmoEngine
