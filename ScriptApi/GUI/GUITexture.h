#pragma once

// A texture drawn flat onto the screen: its tint, its texture and its pixel inset (the rectangle's offsets from
// the element's screen placement), all the engine's (GUITextureCalls.h). The colour and the inset travel through
// pointers.

#include "ScriptApi/GUI/GUIElement.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class GUITexture : public GUIElement
{
    VELMO_MEMBERS(GUITexture)
    VELMO_PROPERTIES(color, texture, pixelInset)

public:
    Color get_color();
    void set_color(Color value);
    managed::Ref<Texture> get_texture();
    void set_texture(managed::Ref<Texture> value);
    Rect get_pixelInset();
    void set_pixelInset(Rect value);
};

} // namespace VelmoEngine
