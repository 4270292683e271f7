/*
 * Lays out a string as a cached mesh and either draws it in a camera's rect or reports the rect it
 * covers. Both paths resolve font and material first, then place the text through PlaceGUIText and
 * add the transform's position, so their arithmetic has to stay in step. With pixel correct on,
 * the position is rounded to whole pixels and the transform's scale is ignored; with it off, the
 * scale sets the size in viewport units. A missing font or material is filled from one built-in
 * font kept in static state.
 */
#include "Runtime/IMGUI/GUIText.h"
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS(GUIText)

namespace
{
// The built-in font every GUIText without one falls back to: looked up on first
// need and kept; the messages come only with that first look-up.
PPtr<Font> s_TextDefaultFont;
bool s_TextDefaultFontLookedUp = false;

Font* LookUpTextDefaultFont()
{
    Object* object = GetBuiltinResourceHooks().GetBuiltinResource(kFontClassID, "Arial.ttf");
    return dynamic_cast<Font*>(object);
}

// The default font and its material, or false (logged on the first look-up only).
bool GetTextDefaultFontAndMaterial(Font*& font, Material*& material)
{
    // Read before the flag is set, so that just one call can log. A failed look-up leaves the kept
    // font null, and later calls try again silently.
    const bool first = !s_TextDefaultFontLookedUp;
    s_TextDefaultFontLookedUp = true;
    font = s_TextDefaultFont;
    if (font == nullptr)
    {
        font = LookUpTextDefaultFont();
        s_TextDefaultFont = font;
    }
    if (font == nullptr)
    {
        if (first)
            LogString("Couldn't load default font!");
        return false;
    }
    material = font->GetMaterial();
    // The font is already set on this path, so callers must go by the returned value and not by
    // the font.
    if (material == nullptr)
    {
        if (first)
            LogString("Couldn't load default font material!");
        return false;
    }
    return true;
}

// Filled by PlaceGUIText and meaningful just when that returns true. The entry belongs to the text
// layout and is not freed here.
struct GUITextPlacement
{
    CachedTextMesh* entry = nullptr;
    float width = 0.0f, height = 0.0f;
    Vector2f offset = Vector2f(0.0f, 0.0f);
};

Transform* TextTransformOf(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// The world position is read as viewport coordinates: x 0.5 is the middle of the camera's rect.
// Without a transform the text sits at the origin.
Vector3f TextWorldPosition(const Component& component)
{
    Transform* transform = TextTransformOf(component);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// The transform's lossy scale in viewport units per font pixel (y flipped).
Vector3f TextViewportScale(const Component& component, const Font& font)
{
    Transform* transform = TextTransformOf(component);
    Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // With a pixel scale of 1 and a transform scale of 1, a font pixel is 0.05 of the viewport, so
    // 10 pixels span half of it. The minus on y makes heights negative, which GetScreenRect has to
    // undo.
    s.x *= font.GetPixelScale() * 0.05f;
    s.y *= font.GetPixelScale() * -0.05f;
    s.z = 1.0f;
    return s;
}

} // namespace

GUIText::GUIText(MemLabelId label, int mode) : GUIElement(label, mode) {}
GUIText::~GUIText() = default;

// Sets the layout fields; the text, font, material, colour and rich text flag are not touched
// here.
void GUIText::Reset()
{
    GUIElement::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

GUIText::FontAndMaterial GUIText::GetFontAndMaterial()
{
    FontAndMaterial result;
    result.font = m_Font;
    result.material = m_Material;
    if (result.material == nullptr && result.font != nullptr)
        result.material = result.font->GetMaterial();
    // Leaving early keeps the built-in look-up, and its log message, away from texts that have all
    // they need.
    if (result.font != nullptr && result.material != nullptr)
        return result;

    Font* defaultFont = nullptr;
    Material* defaultMaterial = nullptr;
    // Both are dropped even if one was found. RenderGUIElement relies on this: it tests the
    // material alone and then uses the font.
    if (!GetTextDefaultFontAndMaterial(defaultFont, defaultMaterial))
        return FontAndMaterial();
    if (result.font == nullptr)
        result.font = defaultFont;
    if (result.material == nullptr)
        result.material = defaultMaterial;
    return result;
}

// Not a plain read: the copy is stored in m_Material, which GetFontAndMaterial prefers over the
// font's own material. After this call, setting another font no longer changes the material.
Material* GUIText::GetMaterial()
{
    Material* material = GetFontAndMaterial().material;
    if (material == nullptr)
        material = dynamic_cast<Material*>(GetBuiltinResourceHooks().GetBuiltinResource(kMaterialClassID, "Font.mat"));
    if (material == nullptr)
        return nullptr;
    Material* copy = Material::GetInstantiatedMaterial(material, this);
    m_Material = copy;
    return copy;
}

void GUIText::SetMaterial(Material* material) { m_Material = material; }

// Clearing the flag along with the font lets the next failed look-up log again.
void GUIText::ResetDefaultFont()
{
    s_TextDefaultFont = PPtr<Font>();
    s_TextDefaultFontLookedUp = false;
}

// The entry of the current text, its size and the offset of its anchor.
static bool PlaceGUIText(GUIText& text, Font* font, GUITextPlacement& out)
{
    // Empty text ends here, so it draws nothing and has an empty screen rect.
    if (text.GetText().empty() || font == nullptr)
        return false;
    out.entry = TextMeshLayout::Get(UTF16String(text.GetText().c_str()), font, text.GetAnchor(), text.GetAlignment(),
                                    0.0f, text.GetTabSize(), text.GetLineSpacing(), text.GetRichText(),
                                    text.GetPixelCorrect(), text.GetColor(), text.GetFontSize(), text.GetFontStyle());
    if (out.entry == nullptr)
        return false;
    out.width = out.entry->textRect.width;
    out.height = out.entry->textRect.height;
    out.offset = TextMeshLayout::GetTextOffset(*out.entry, Rectf(0.0f, 0.0f, -out.width, 2.0f * out.height));
    return true;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    const FontAndMaterial fm = GetFontAndMaterial();
    if (fm.material == nullptr || !IsGfxDevicePresent())
        return;
    GUITextPlacement placement;
    if (!PlaceGUIText(*this, fm.font, placement))
        return;
    const Mesh* mesh = placement.entry->GetMesh();
    if (mesh == nullptr || mesh->GetIndexCount() == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // Taken before the projection and view are changed below, and held until the passes are drawn.
    DeviceMVPMatricesState saved(device);
    const float w = placement.width;
    float ox = placement.offset.x;
    const float oy = placement.offset.y;
    // Centred text moves by half its width and right-aligned text by all of it. Pixel correct
    // rounds the half: a width of 101 moves by 51, not 50.5. GetScreenRect has no such shift, as
    // it takes the offset as the rect's left edge.
    if (m_Alignment == 1)
        ox += m_PixelCorrect ? std::floor(w * 0.5f + 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        ox += w;

    const Vector3f position = TextWorldPosition(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, false, false);
        // Rounds to the nearest pixel: 800 wide, position 0.5 and offset 3.3 give 403.3, drawn at
        // 403. GetScreenRect repeats this rounding and must match it.
        view.SetTranslate(Vector3f(std::floor(cameraRect.width * position.x + m_PixelOffset.x + 0.5f),
                                   std::floor(cameraRect.height * position.y + m_PixelOffset.y + 0.5f), 0.0f));
        view.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        // This follows the y flip, so -oy moves the text by +oy on the screen, as GetScreenRect
        // has it.
        view.Translate(Vector3f(ox, -oy, 0.0f));
    }
    else
    {
        Matrix4x4f projection;
        // The view works in viewport units from 0 to 1 here, and the pixel offset plays no part.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection.GetPtr());
        const Vector3f s = TextViewportScale(*this, *fm.font);
        view.SetTranslate(Vector3f(position.x + ox * s.x, position.y - oy * s.y, 0.0f));
        view.Scale(s);
    }
    device.SetViewMatrix(view.GetPtr());

    const int passCount = fm.material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = fm.material->SetPass(pass))
            TextMeshLayout::DrawMesh(*placement.entry, *channels);
}

// In the camera's pixels, as the text is drawn and the layer's hit test measures (the window's size would miss
// the text on a camera that does not cover the window).
Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    const FontAndMaterial fm = GetFontAndMaterial();
    GUITextPlacement placement;
    if (!PlaceGUIText(*this, fm.font, placement))
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf& window = cameraRect;
    const Vector3f position = TextWorldPosition(*this);
    const float w = placement.width, h = placement.height;
    const float ox = placement.offset.x, oy = placement.offset.y;
    if (m_PixelCorrect)
    {
        const float px = std::floor(window.width * position.x + m_PixelOffset.x + 0.5f);
        const float py = std::floor(window.height * position.y + m_PixelOffset.y + 0.5f);
        // The offset gives the top edge while y grows upwards, so the height comes off: a top at
        // 300 and a height of 20 give y 280.
        return Rectf(ox + px, oy + py - h, w, h);
    }
    const Vector3f s = TextViewportScale(*this, *fm.font);
    Rectf r(window.width * (ox * s.x + position.x), window.height * (position.y - oy * s.y), w * s.x * window.width,
            h * s.y * window.height);
    // A positive transform scale gives a negative height. A y of 300 with height -20 turns into y
    // 280 with height 20; the sign is changed first because the next line subtracts the new
    // height.
    if (r.height < 0.0f)
    {
        r.height = -r.height;
        r.y -= r.height;
    }
    return r;
}
