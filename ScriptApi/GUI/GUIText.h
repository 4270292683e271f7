#pragma once

// A text drawn flat onto the screen: its material (whose colour tints the text), its text, alignment and anchor,
// the engine's (GUITextCalls.h). Alignment is 0 left, 1 centre, 2 right; the anchor 0 to 8, upper left to lower
// right; the engine keeps both in 16 bits.

#include "ScriptApi/GUI/GUIElement.h"
#include "ScriptApi/Rendering/Material.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class GUIText : public GUIElement
{
    VELMO_MEMBERS(GUIText)
    VELMO_GETTERS(material)
    VELMO_SETTERS(text, alignment, anchor)

public:
    managed::Ref<Material> get_material();
    void set_text(managed::Ref<managed::String> value);
    void set_alignment(int32_t value);
    void set_anchor(int32_t value);
};

} // namespace VelmoEngine
