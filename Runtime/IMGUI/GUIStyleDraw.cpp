// Style drawing: background, content (image and text), selection,
// composition underline and caret, with the three GUI materials.
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyleSupport.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// Hide flags of the process's own GUI materials.
constexpr int kGUIMaterialHideFlags = 13;

// Makes the material behind one of the static pointers on the first call and returns the same one
// afterwards; material is a reference, so the new pointer is stored for later calls. While the
// pointer is still null, the next call tries again.
Material* MakeGUIMaterial(Material*& material, const char* shaderName)
{
    if (material == nullptr)
    {
        InitializeGUIClipTexture();
        Object* shader = GetBuiltinResourceHooks().GetBuiltinResource(kShaderClassID, shaderName);
        // A resource that is missing or not a Shader reaches CreateForShader as null.
        material = Material::CreateForShader(dynamic_cast<Shader*>(shader), kGUIMaterialHideFlags);
    }
    return material;
}

Material* s_BlitMaterial = nullptr;
Material* s_ClipMaterial = nullptr;
Material* s_ClipTextMaterial = nullptr;

float RoundPixel(float v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, so a shift by whole
    // pixels does not change the rounding.
    return std::floor(v + 0.5f);
}

// The overlap of two rectangles; an empty one has zero width or height.
Rectf IntersectRects(const Rectf& a, const Rectf& b)
{
    // Spans 0 to 10 and 20 to 30 give start 20 and width max(0, 10 - 20) = 0; test the size for
    // emptiness, as the position still looks valid.
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.GetXMax(), b.GetXMax()), y1 = std::min(a.GetYMax(), b.GetYMax());
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

ColorRGBAf HalvedWhenDisabled(const GUIState& state, ColorRGBAf color)
{
    if (state.enabled == 0)
        color.a *= 0.5f;
    return color;
}

// A plain rectangle of colour (selection, underline, caret).
void DrawSolidRect(const Rectf& rect, const ColorRGBAf& color)
{
    // The white texture leaves the colour as given, and the clip material keeps the fill inside
    // the current clip texture rectangle.
    DrawGUITexture(rect, GetBuiltinWhiteTexture(), ColorRGBA32(color), GUIStyle::GetClipMaterial());
}
} // namespace

Material* GUIStyle::GetBlitMaterial() { return MakeGUIMaterial(s_BlitMaterial, "Internal-GUITextureBlit.shader"); }
Material* GUIStyle::GetClipMaterial() { return MakeGUIMaterial(s_ClipMaterial, "Internal-GUITextureClip.shader"); }
Material* GUIStyle::GetClipTextMaterial()
{
    return MakeGUIMaterial(s_ClipTextMaterial, "Internal-GUITextureClipText.shader");
}

void GUIStyle::ResetMaterials()
{
    s_BlitMaterial = s_ClipMaterial = s_ClipTextMaterial = nullptr;
}

// Works in three steps: shrink the image, size the combined block of image and text, then place
// that block by alignment and lay out its parts. A part that does not apply is left unset, and
// DrawContent takes a zero width as nothing to draw.
GUIContentRects CalcContentRects(const Rectf& c, Vector2f imageSize, Vector2f textSize, int imagePosition,
                                 int alignment, Vector2f offset)
{
    GUIContentRects out;
    float iw = imageSize.x, ih = imageSize.y;
    const float tw = textSize.x, th = textSize.y;
    if (imagePosition <= 2 && imagePosition >= 0 && iw > 0.0f)
    {
        // The text keeps its size and the image gets what is left. In a 100 by 20 area with 60 by
        // 16 text beside a 64 by 32 image, k is min(40 / 64, 20 / 32) = 0.625, making the image 40
        // by 20.
        float k;
        if (imagePosition == 0)
            k = std::min((c.width - tw) / iw, c.height / ih);
        else if (imagePosition == 1)
            k = std::min(c.width / iw, (c.height - th) / ih);
        else
            k = std::min(c.width / iw, c.height / ih);
        // Text larger than the area makes k negative for positions 0 and 1; clamping to 0 drops
        // the image, since iw then becomes 0 and fails the width tests below.
        if (imagePosition == 2)
            k = std::min(k, 1.0f);
        else
            k = k >= 0.0f ? std::min(k, 1.0f) : 0.0f;
        iw = RoundPixel(iw * k);
        ih = RoundPixel(ih * k);
    }

    switch (imagePosition)
    {
        case 0: out.contentWidth = tw + iw; out.contentHeight = std::max(ih, th); break;
        case 1: out.contentWidth = std::max(iw, tw); out.contentHeight = th + ih; break;
        case 2: out.contentWidth = iw; out.contentHeight = ih; break;
        case 3: out.contentWidth = tw; out.contentHeight = th; break;
        default: break;
    }

    float fx = 0.0f, fy = 0.0f;
    if (alignment >= 0 && alignment <= 8)
    {
        // Alignment is a three by three grid, column from the remainder and row from the quotient:
        // 5 gives fx 1 and fy 0.5, the right edge at mid height. Values outside 0 to 8 stay at the
        // top left.
        fx = float(alignment % 3) * 0.5f;
        fy = float(alignment / 3) * 0.5f;
    }
    // Content larger than the area makes the difference negative, so centred content sticks out
    // about equally on both sides, and right-aligned content to the left.
    const float bx = RoundPixel(c.x + fx * (c.width - out.contentWidth) + offset.x);
    const float by = RoundPixel(c.y + fy * (c.height - out.contentHeight) + offset.y);

    switch (imagePosition)
    {
        case 0:
            if (iw > 0.0f)
                out.imageRect = Rectf(bx, by + (out.contentHeight - ih) * 0.5f, iw, ih);
            if (tw > 0.0f) // one pixel between the image and the text
                out.textRect = Rectf(iw > 0.0f ? bx + iw + 1.0f : bx, by + (out.contentHeight - th) * 0.5f, tw, th);
            break;
        case 1:
            if (iw > 0.0f)
                out.imageRect = Rectf(RoundPixel(bx + (out.contentWidth - iw) * 0.5f), by, iw, ih);
            if (tw > 0.0f)
                out.textRect = Rectf(RoundPixel(bx + (out.contentWidth - tw) * 0.5f), by + ih, tw, th);
            break;
        case 2:
            if (iw > 0.0f)
                out.imageRect = Rectf(RoundPixel(bx + (out.contentWidth - iw) * 0.5f), by, iw, ih);
            break;
        case 3:
            if (tw > 0.0f)
                out.textRect = Rectf(bx, by, tw, th);
            break;
        default: break;
    }
    return out;
}

void GUIStyle::Draw(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    const float w = m_FixedWidth != 0.0f ? m_FixedWidth : position.width;
    const float h = m_FixedHeight != 0.0f ? m_FixedHeight : position.height;
    // Edges are rounded, not the size, so controls sharing an edge meet without a gap. With x 10.4
    // and width 20.3 the edges 10.4 and 30.7 become 10 and 31, a width of 21.
    const float left = RoundPixel(position.x), top = RoundPixel(position.y);
    const float right = RoundPixel(position.x + w), bottom = RoundPixel(position.y + h);
    const Rectf r(left, top, right - left, bottom - top);

    // Only rows wholly above or below the visible area are skipped; the mask does the rest.
    const Rectf& visible = (*state.clip).GetVisibleRect();
    if (bottom < visible.y || top > visible.y + visible.height)
        return;

    const GUIStyleState& s = GetStyleState(state, isHover && state.eternal->allowHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, s);
    DrawContent(state, r, content, s);
}

void GUIStyle::DrawWithControlID(GUIState& state, const Rectf& position, const GUIContent& content, int controlID,
                                 bool on) const
{
    const InputEvent& event = state.GetCurrentEvent();
    const int hot = state.eternal->hotControl;
    const bool enabled = state.enabled != 0;
    const bool inside = position.Contains(event.mousePosition.x, event.mousePosition.y);
    const bool insideClip = inside && (*state.clip).GetMouseInsideClip();

    bool isHover = false;
    if (insideClip)
    {
        // While another control owns the mouse this one shows no hover; the owner itself still
        // does when the pointer is over it.
        isHover = hot == controlID || hot == 0;
        state.mouseUsed = 1; // a pointer over any drawn control claims the mouse
    }
    // Active ignores the clip, but GetStyleState also wants hover before it shows the active look.
    const bool isActive = hot == controlID && enabled && inside;
    const bool hasKeyboardFocus =
        state.keyboardControl == controlID && enabled && state.keyboardFocusShown != 0;

    Draw(state, position, content, isHover, isActive, on, hasKeyboardFocus);

    const UTF16String& tooltip = content.tooltip;
    if (tooltip.length > 0)
    {
        // The owner of the mouse keeps its tooltip while the pointer is dragged outside. A new
        // tooltip replaces the last, so of overlapping controls the one drawn later wins.
        if (insideClip || isActive || hot == controlID)
            state.SetMouseTooltip(tooltip);
        if (hasKeyboardFocus)
            state.SetKeyboardTooltip(tooltip);
    }
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& r, const GUIStyleState& s) const
{
    // Set before the early return because DrawContent counts on the visible rectangle being in
    // place even when the style has no background.
    SetClipTextureRect((*state.clip).GetVisibleRect());
    Texture2D* background = s.m_Background.Dereference();
    if (background == nullptr)
        return;
    const ColorRGBAf color =
        HalvedWhenDisabled(state, MultiplyColors(state.color, state.backgroundColor));
    const RectOffset& o = m_Overflow;
    // Overflow enlarges the picture without moving the content: left 2 and right 3 shift x by -2
    // and add 5 to the width.
    const Rectf grown(r.x - float(o.m_Left), r.y - float(o.m_Top), r.width + float(o.m_Left + o.m_Right),
                      r.height + float(o.m_Top + o.m_Bottom));
    DrawGUITexture(grown, background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top, m_Border.m_Bottom,
                   ColorRGBA32(color), GetClipMaterial());
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& r, const GUIContent& content, const GUIStyleState& s) const
{
    const ColorRGBAf imageColor =
        HalvedWhenDisabled(state, MultiplyColors(state.color, state.contentColor));
    ColorRGBAf textColor = MultiplyColors(s.m_TextColor, MultiplyColors(state.color, state.contentColor));
    textColor = HalvedWhenDisabled(state, textColor);

    const Rectf c = InsetRect(r, m_Padding);
    CachedTextMesh* mesh = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    if (m_ImagePosition != 2 && content.text.length > 0)
    {
        // The text colour is handed over with the mesh request, which is why DrawText sets the
        // material's own colour to white.
        mesh = IMGUI::GetStyleTextMesh(c, content, GetStyleFont(), m_Alignment, m_WordWrap, m_RichText,
                                ColorRGBA32(textColor), m_FontSize, m_FontStyle, m_ImagePosition);
        if (mesh != nullptr)
            textSize = Vector2f(mesh->textRect.width, mesh->textRect.height);
    }
    Texture* image = content.GetImage();
    Vector2f imageSize(0.0f, 0.0f);
    if (image != nullptr && m_ImagePosition != 3)
        imageSize = Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));

    const GUIContentRects rects = CalcContentRects(c, imageSize, textSize, m_ImagePosition, m_Alignment,
                                                   m_ContentOffset);

    const Rectf& visible = (*state.clip).GetVisibleRect();
    bool clipped = false;
    // Clipping is set up only when the content overflows in some direction: 120 by 16 in a 100 by
    // 20 area clips, 90 by 16 does not.
    if (m_TextClipping != 0 && !(rects.contentWidth <= c.width && rects.contentHeight <= c.height))
    {
        const Rectf moved(c.x + m_ContentOffset.x + m_ClipOffset.x, c.y + m_ContentOffset.y + m_ClipOffset.y,
                          c.width, c.height);
        const Rectf cut = IntersectRects(moved, visible);
        if (cut.width <= 0.0f || cut.height <= 0.0f)
            return;
        SetClipTextureRect(cut);
        clipped = true;
    }

    if (rects.textRect.width != 0.0f && mesh != nullptr)
        DrawText(state, rects.textRect, *mesh);
    if (rects.imageRect.width != 0.0f)
        DrawGUITexture(rects.imageRect, image, ColorRGBA32(imageColor), GetClipMaterial());
    // Put back so that what is drawn next is not cut to this control.
    if (clipped)
        SetClipTextureRect(visible);
}

void GUIStyle::DrawText(GUIState&, const Rectf& textRect, CachedTextMesh& mesh) const
{
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kMainTex("_MainTex");

    Material* material = GetClipTextMaterial();
    Font* font = GetStyleFont();
    if (material == nullptr || font == nullptr)
        return;
    material->SetColor(kColor.index, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Texture* texture = font->GetTexture();
    // A font without a texture of its own uses the one on its material; if that is missing too,
    // null is set.
    if (texture == nullptr)
        if (Material* fontMaterial = font->GetMaterial())
            texture = fontMaterial->GetTexture(kMainTex.index);
    material->SetTexture(kMainTex.index, texture);

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    // Copies are taken because the device's pointers may refer to the storage that SetViewMatrix
    // overwrites.
    std::copy_n(device.GetViewMatrix(), 16, savedView.GetPtr());
    std::copy_n(device.GetWorldMatrix(), 16, savedWorld.GetPtr());

    const Vector2f offset = TextMeshLayout::GetTextOffset(mesh, textRect);
    Matrix4x4f view;
    // The offset goes into the view matrix, so the mesh itself is not touched to place it at
    // textRect.
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view.GetPtr());
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            TextMeshLayout::DrawMesh(mesh, *channels);

    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& position, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int firstPos, int lastPos, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    // Sizes are rounded on their own here, unlike Draw's edges.
    const float w = m_FixedWidth != 0.0f ? m_FixedWidth : position.width;
    const float h = m_FixedHeight != 0.0f ? m_FixedHeight : position.height;
    // The 10.4 and 20.3 of the example in Draw give x 10 and width 20 here, against 21 there.
    const Rectf r(RoundPixel(position.x), RoundPixel(position.y), RoundPixel(w), RoundPixel(h));

    const GUIStyleState& s = GetStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    // Back to front: background, then underline or highlight, then content, so the text stays
    // readable on top of the selection.
    DrawBackground(state, r, s);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawComposition(state, r, content, firstPos, lastPos, s);
            // An empty range makes DrawSelection draw a caret at the end of the composition
            // instead of a highlight over it.
            firstPos = lastPos;
        }
        DrawSelection(state, r, content, firstPos, lastPos, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, s);
}

bool GUIStyle::SetTextClip(GUIState& state, const Rectf& c) const
{
    const Rectf& visible = (*state.clip).GetVisibleRect();
    // Set in both cases; a result of true tells the caller to put the visible rectangle back when
    // done.
    SetClipTextureRect(visible);
    if (m_TextClipping == 0)
        return false;
    Rectf cut = IntersectRects(c, visible);
    cut.x += m_ContentOffset.x + m_ClipOffset.x;
    cut.y += m_ContentOffset.y + m_ClipOffset.y;
    SetClipTextureRect(cut);
    return true;
}

void GUIStyle::DrawSelection(GUIState& state, const Rectf& r, const GUIContent& content, int first, int last,
                             const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.enabled == 0)
        return;
    const float lh = GetLineHeight();
    const Rectf c = InsetRect(r, m_Padding);
    const bool clipped = SetTextClip(state, c);

    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(state, r, content, first) - m_ClipOffset;
        // A caret after a line that fills the field stays inside it.
        if (first == content.text.length && p.x >= r.x + r.width)
            p.x -= 1.0f;
        DrawSolidRect(Rectf(p.x, p.y, 1.0f, lh), MultiplyColors(state.color, cursorColor));
    }
    else
    {
        const ColorRGBAf color = MultiplyColors(state.color, selectionColor);
        // The range may run backwards, as when selecting leftwards, so min and max put p before q.
        const Vector2f p = GetCursorPixelPosition(state, r, content, std::min(first, last)) - m_ClipOffset;
        const Vector2f q = GetCursorPixelPosition(state, r, content, std::max(first, last)) - m_ClipOffset;
        if (p.y == q.y)
            DrawSolidRect(Rectf(p.x, p.y, q.x - p.x + 1.0f, lh), color);
        else
        {
            // With line height 16, p (40, 0), q (20, 32) and an area at x 0 of width 100, the bars
            // are 60 wide at y 0, 100 wide and 16 high at y 16, and 21 wide at y 32. On adjacent
            // lines the middle one has no height.
            DrawSolidRect(Rectf(p.x, p.y, c.x + c.width - p.x, lh), color);
            DrawSolidRect(Rectf(c.x, p.y + lh, c.width, q.y - p.y - lh), color);
            // A selection ending at the start of a line would otherwise leave a one pixel sliver
            // there.
            if (q.x != c.x)
                DrawSolidRect(Rectf(c.x, q.y, q.x - c.x + 1.0f, lh), color);
        }
    }
    if (clipped)
        SetClipTextureRect((*state.clip).GetVisibleRect());
}

void GUIStyle::DrawComposition(GUIState& state, const Rectf& r, const GUIContent& content, int first, int last,
                               const GUIStyleState& s) const
{
    if (state.enabled == 0)
        return;
    const ColorRGBAf color =
        MultiplyColors(s.m_TextColor, MultiplyColors(state.color, state.contentColor));
    const float lh = GetLineHeight();
    // Three percent of the line height but at least one pixel: 20 gives 1, 50 gives 1.5.
    const float thickness = lh * 0.03f > 1.0f ? lh * 0.03f : 1.0f;
    const Rectf c = InsetRect(r, m_Padding);
    const bool clipped = SetTextClip(state, c);

    Vector2f p = GetCursorPixelPosition(state, r, content, first) - m_ClipOffset;
    const Vector2f q = GetCursorPixelPosition(state, r, content, std::max(first, last)) - m_ClipOffset;
    auto underlineY = [&](float y0) { return y0 + lh * 0.95f - thickness; };
    // One bar for each line before the last, then the final one up to q after the loop. The 0.01
    // keeps float noise in equal heights from adding a line.
    while (p.y < q.y - 0.01f)
    {
        DrawSolidRect(Rectf(p.x, underlineY(p.y), c.x + c.width - p.x + 1.0f, thickness), color);
        p.y += std::ceil(lh);
        p.x = c.x;
    }
    DrawSolidRect(Rectf(p.x, underlineY(p.y), q.x - p.x + 1.0f, thickness), color);
    if (clipped)
        SetClipTextureRect((*state.clip).GetVisibleRect());
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& position, const GUIContent& content, int pos,
                          const ColorRGBAf& cursorColor) const
{
    if (state.enabled == 0)
        return;
    // Unlike DrawSelection this sets no clip rectangle, so the one in force applies.
    const Vector2f p = GetCursorPixelPosition(state, position, content, pos) - m_ClipOffset;
    DrawSolidRect(Rectf(p.x, p.y, 1.0f, GetLineHeight()), MultiplyColors(state.color, cursorColor));
}

float GUIStyle::GetCursorFlashOffset()
{
    const GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr();
    return dispatcher != nullptr ? dispatcher->GetLastInputTime() : 0.0f;
}
