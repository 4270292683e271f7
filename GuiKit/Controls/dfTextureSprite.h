#pragma once
// The texture sprite: one whole engine texture drawn as a quad over the control, through a private copy of its
// material (so each texture sprite is a draw batch of its own), with the atlas sprite's flips and linear fill.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfEnums.h"

#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"

#include <array>
#include <cstdint>

namespace GuiKit {

class dfTextureSprite : public dfControl
{
    VELMO_SCRIPT("", dfTextureSprite, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, texture, material)
    VELMO_FIELDS(managed::kFieldNotSerialized, renderMaterial)
    VELMO_FIELDS(managed::kFieldPublic, TextureChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, flip, fillDirection, fillAmount, invertFill)
    VELMO_FIELDS(managed::kFieldNotSerialized, createdMaterial)
    VELMO_PROPERTIES(Texture, Material)
    VELMO_GETTERS(RenderMaterial)
    VELMO_PROPERTIES(Flip, FillDirection, FillAmount, InvertFill)
    VELMO_EVENTS(TextureChanged)

    static const std::array<int32_t, 6> TriangleIndices;

    dfTextureSprite();

    managed::Ref<VelmoEngine::Texture> get_Texture();
    // A control of no size takes the texture's; the change is signalled also for none.
    void set_Texture(managed::Ref<VelmoEngine::Texture> value);
    managed::Ref<VelmoEngine::Material> get_Material();
    // Destroys the material this control made; the render copy is made again at the next render.
    void set_Material(managed::Ref<VelmoEngine::Material> value);
    managed::Ref<VelmoEngine::Material> get_RenderMaterial();
    dfSpriteFlip get_Flip();
    void set_Flip(dfSpriteFlip value);
    dfFillDirection get_FillDirection();
    void set_FillDirection(dfFillDirection value);
    float get_FillAmount();
    void set_FillAmount(float value);
    bool get_InvertFill();
    void set_InvertFill(bool value);

    using TextureEvent = managed::EventField<void(managed::Ref<dfControl>, managed::Ref<VelmoEngine::Texture>)>;
    void add_TextureChanged(managed::Ref<TextureEvent::Handler> handler);
    void remove_TextureChanged(managed::Ref<TextureEvent::Handler> handler);

    virtual void OnTextureChanged(managed::Ref<VelmoEngine::Texture> value);

    void OnDestroy() override;
    void OnDisable() override;
    void OnEnable() override;

protected:
    void OnRebuildRenderData() override;

private:
    // Makes the default material from the kit's shader when a texture is set and no material is; logs an error
    // and makes nothing when the shader is missing.
    void EnsureDefaultMaterial();
    void DestroyCreatedMaterial();
    void DestroyRenderMaterial();

public:
    managed::Ref<VelmoEngine::Texture> texture;
    managed::Ref<VelmoEngine::Material> material;
    managed::Ref<VelmoEngine::Material> renderMaterial;
    TextureEvent TextureChanged;
    dfSpriteFlip flip = dfSpriteFlip::None;
    dfFillDirection fillDirection = dfFillDirection::Horizontal;
    float fillAmount = 1.0f;
    bool invertFill = false;
    bool createdMaterial = false;
};

} // namespace GuiKit
