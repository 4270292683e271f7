#pragma once
// dfAbstractFont: what controls see of a font (a scene component): whether it can render, its material, texture,
// line height and size, and a pooled renderer bound to it. Callers obtain a renderer, set every setting they rely
// on, measure or render one text, and dispose it, also on failure.

#include <cstdint>

#include "Platform/Managed/Object.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfFontRendererBase;

class dfAbstractFont : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfAbstractFont, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(ObtainRenderer)
    VELMO_PROPERTIES(LineHeight, FontSize)
    VELMO_GETTERS(IsValid, Texture)
    VELMO_PROPERTIES(Material)

public:
    // A renderer from its class's pool, reset and bound to this font.
    virtual managed::Ref<dfFontRendererBase> ObtainRenderer() = 0;
    virtual void set_LineHeight(int32_t value) = 0;
    virtual int32_t get_LineHeight() = 0;
    virtual void set_FontSize(int32_t value) = 0;
    virtual int32_t get_FontSize() = 0;
    virtual bool get_IsValid() = 0;
    virtual managed::Ref<VelmoEngine::Texture> get_Texture() = 0;
    virtual void set_Material(managed::Ref<VelmoEngine::Material> value) = 0;
    virtual managed::Ref<VelmoEngine::Material> get_Material() = 0;
};

} // namespace GuiKit
