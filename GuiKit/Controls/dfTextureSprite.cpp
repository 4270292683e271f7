/*
 * Draws a single texture as one four-cornered quad, using a render copy of the material so that
 * the texture can be set without touching the source material. Setters store a value and call
 * Invalidate; OnRebuildRenderData later turns the stored state into vertices, coordinates, colours
 * and triangles. Two materials have to be kept apart: material may come from a caller or be made
 * here, which createdMaterial records, while renderMaterial is a copy made from it during a
 * rebuild. Cleanup relies on that flag to leave a caller's material alone.
 */
#include "GuiKit/Controls/dfTextureSprite.h"

#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Shader.h"

#include "Platform/Managed/ClassBuilder.h"

#include <limits>
#include <utility>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Color32;
using VelmoEngine::Material;
using VelmoEngine::Mathf;
using VelmoEngine::Texture;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Corners run clockwise from the upper left, so 0-1-3 and 3-1-2 are two clockwise triangles that
// share the diagonal from upper right to lower left.
const std::array<int32_t, 6> dfTextureSprite::TriangleIndices = {0, 1, 3, 3, 1, 2};

namespace texturesprite {
// Not saved with the scene.
constexpr auto kTextureSpriteDontSave = static_cast<VelmoEngine::HideFlags>(4);
} // namespace texturesprite

dfTextureSprite::dfTextureSprite() = default;

Ref<Texture> dfTextureSprite::get_Texture() { return texture; }

void dfTextureSprite::set_Texture(Ref<Texture> value)
{
    if (value == texture)
        return;
    texture = value;
    Invalidate();
    // The limit is the smallest positive float, so in practice just a size of zero in both
    // directions passes. A control of 0 by 0 given a 256 by 128 texture becomes 256 by 128, while
    // one of 0 by 50 keeps its size.
    if (value && Vector2::SqrMagnitude(size) <= std::numeric_limits<float>::denorm_min())
        set_Size(Vector2(static_cast<float>(value->get_width()), static_cast<float>(value->get_height())));
    // Comes last so that listeners already see the new texture and the adopted size.
    OnTextureChanged(value);
}

Ref<Material> dfTextureSprite::get_Material() { return material; }

void dfTextureSprite::set_Material(Ref<Material> value)
{
    if (value == material)
        return;
    // Must run before the new value is stored: it destroys and clears whatever material holds
    // while createdMaterial is set, so after the assignment it would take the caller's new
    // material instead.
    DestroyCreatedMaterial();
    renderMaterial = nullptr;
    material = std::move(value);
    Invalidate();
}

Ref<Material> dfTextureSprite::get_RenderMaterial() { return renderMaterial; }

dfSpriteFlip dfTextureSprite::get_Flip() { return flip; }
void dfTextureSprite::set_Flip(dfSpriteFlip value)
{
    if (value == flip)
        return;
    flip = value;
    Invalidate();
}

dfFillDirection dfTextureSprite::get_FillDirection() { return fillDirection; }
void dfTextureSprite::set_FillDirection(dfFillDirection value)
{
    if (value == fillDirection)
        return;
    fillDirection = value;
    Invalidate();
}

float dfTextureSprite::get_FillAmount() { return fillAmount; }
void dfTextureSprite::set_FillAmount(float value)
{
    if (Mathf::Approximately(value, fillAmount))
        return;
    // Clamps to the range 0 to 1, so 1.5 is stored as 1 and -0.2 as 0. The comparison above uses
    // the value before clamping, which is why repeating 1.5 invalidates again.
    fillAmount = Mathf::Max(0.0f, Mathf::Min(1.0f, value));
    Invalidate();
}

bool dfTextureSprite::get_InvertFill() { return invertFill; }
void dfTextureSprite::set_InvertFill(bool value)
{
    if (value == invertFill)
        return;
    invertFill = value;
    Invalidate();
}

void dfTextureSprite::add_TextureChanged(Ref<TextureEvent::Handler> handler) { TextureChanged.Add(handler); }
void dfTextureSprite::remove_TextureChanged(Ref<TextureEvent::Handler> handler) { TextureChanged.Remove(handler); }

void dfTextureSprite::OnTextureChanged(Ref<Texture> value)
{
    // The hierarchy message goes out on each change and before the event, which is raised only if
    // somebody has subscribed.
    SignalHierarchyMessage(KitTexts::kOnTextureChanged, {managed::Value::FromObject(value)});
    if (TextureChanged.HasHandlers())
        TextureChanged.Raise(Ref<dfControl>(this), value);
}

void dfTextureSprite::OnDestroy()
{
    // Both destroy helpers clear what they release, so running them here after OnDisable has
    // already done so is harmless.
    DestroyCreatedMaterial();
    dfControl::OnDestroy();
    DestroyRenderMaterial();
}

void dfTextureSprite::OnDisable()
{
    dfControl::OnDisable();
    // Outside play mode, or before a first rebuild has made the render copy, disabling leaves both
    // materials in place.
    if (VelmoEngine::Application::get_isPlaying() && renderMaterial)
    {
        DestroyCreatedMaterial();
        DestroyRenderMaterial();
    }
}

void dfTextureSprite::OnEnable()
{
    dfControl::OnEnable();
    renderMaterial = nullptr;
}

void dfTextureSprite::EnsureDefaultMaterial()
{
    if (material || !texture)
        return;
    Ref<VelmoEngine::Shader> shader = VelmoEngine::Shader::Find(Str(KitTexts::kTextureSpriteShader));
    if (!shader)
    {
        VelmoEngine::Debug::LogError(Ref<managed::Object>(Str(KitTexts::kTextureSpriteShaderMissing)));
        return;
    }
    Ref<Material> created = Material::Create(shader);
    created->set_name(Str(KitTexts::kTextureSpriteMaterialName));
    created->set_hideFlags(texturesprite::kTextureSpriteDontSave);
    created->set_mainTexture(texture);
    material = created;
    // Marks the material as owned by this control. Without the flag DestroyCreatedMaterial would
    // take it for a caller's material and never release it.
    createdMaterial = true;
}

void dfTextureSprite::DestroyCreatedMaterial()
{
    if (!createdMaterial)
        return;
    if (material)
        VelmoEngine::Object::DestroyImmediate(material);
    material = nullptr;
    createdMaterial = false;
}

void dfTextureSprite::DestroyRenderMaterial()
{
    if (renderMaterial)
        VelmoEngine::Object::DestroyImmediate(renderMaterial);
    renderMaterial = nullptr;
}

void dfTextureSprite::OnRebuildRenderData()
{
    if (!texture)
        return;
    EnsureDefaultMaterial();
    if (!material)
        return;
    // The copy is made once and kept over later rebuilds, so changes made afterwards to the source
    // material do not reach it until the copy is made anew.
    if (!renderMaterial)
    {
        renderMaterial = Material::Create(material);
        renderMaterial->set_hideFlags(texturesprite::kTextureSpriteDontSave);
        renderMaterial->set_name(material->get_name() + KitTexts::kRenderMaterialSuffix);
    }
    // Set on each rebuild, because set_Texture only invalidates and an existing copy would go on
    // showing the previous texture.
    renderMaterial->set_mainTexture(texture);
    renderData->Material = renderMaterial;

    const float u = PixelsToUnits();
    const float w = size.x * u;
    // Negative because y grows upwards while the quad hangs down from its upper left corner.
    const float h = -size.y * u;
    const Vector3 pivotOffset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    // The pivot offset is rounded in pixels before it is scaled to units, so an offset of 12.4
    // becomes 12 and the quad's origin stays on a whole pixel of the control.
    const Vector3 offset(static_cast<float>(Mathf::RoundToInt(pivotOffset.x)) * u,
                         static_cast<float>(Mathf::RoundToInt(pivotOffset.y)) * u,
                         static_cast<float>(Mathf::RoundToInt(pivotOffset.z)) * u);

    dfList<Vector3>& vertices = *renderData->Vertices;
    dfList<Vector2>& uv = *renderData->UV;
    dfList<int32_t>& triangles = *renderData->Triangles;
    dfList<Color32>& colors = *renderData->Colors;
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(w, 0, 0), Vector3(w, h, 0), Vector3(0, h, 0)};
    for (const Vector3& corner : corners)
        vertices.Add(Vector3::op_Addition(corner, offset));
    // The indices are added without a base, which is right only while the vertex list was empty
    // when this method began.
    for (int32_t index : TriangleIndices)
        triangles.Add(index);
    // Same order as the corners. The upper left gets (0, 1) because v runs from the bottom of the
    // texture to its top.
    uv.Add(Vector2(0, 1));
    uv.Add(Vector2(1, 1));
    uv.Add(Vector2(1, 0));
    uv.Add(Vector2(0, 0));
    dfSprite::FlipQuadUV(uv, 0, flip);
    const Color32 color = ApplyOpacity(get_Color());
    for (int i = 0; i < 4; ++i)
        colors.Add(color);
    // Runs after the quad is complete, since it trims the vertices and coordinates already there.
    // A full sprite skips it.
    if (fillAmount < 1.0f)
        dfSprite::FillQuad(renderData, 0, fillDirection, invertFill, fillAmount);
}


} // namespace GuiKit
