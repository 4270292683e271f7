#pragma once

// A text drawn flat onto the screen: its material (whose colour tints the text) and its text, the engine's
// (GUITextCalls.h).

#include "ScriptApi/GUI/GUIElement.h"
#include "ScriptApi/Rendering/Material.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class GUIText : public GUIElement
{
    VELMO_MEMBERS(GUIText)
    VELMO_GETTERS(material)
    VELMO_SETTERS(text)

public:
    managed::Ref<Material> get_material();
    void set_text(managed::Ref<managed::String> value);
};

} // namespace VelmoEngine
