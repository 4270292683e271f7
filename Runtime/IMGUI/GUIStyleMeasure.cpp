// Style measuring and cursor queries: the same text layout as drawing, so
// sizes match what is drawn.
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>

#include "Runtime/IMGUI/GUIStyleSupport.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The widest text a wrapping style asks for at the least.
constexpr float kWrappedMinWidth = 32.0f;

// A missing image counts as 0 by 0, so the size sums below need no null check of their own.
Vector2f ImageSizeOf(const GUIContent& content)
{
    const Texture* image = content.GetImage();
    return image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()))
                            : Vector2f(0.0f, 0.0f);
}
} // namespace

// The tint is the GUI colour times the content colour times the normal state's text colour, with
// alpha halved when the GUI is disabled: 0.8 becomes 0.4. The result can be null, and each caller
// checks for that.
CachedTextMesh* GUIStyle::GetMeasureTextMesh(GUIState& state, const Rectf& rect, const GUIContent& content) const
{
    ColorRGBAf color = MultiplyColors(MultiplyColors(state.color, state.contentColor), m_Normal.m_TextColor);
    if (state.enabled == 0)
        color.a *= 0.5f;
    // The padding comes off the rect before layout. CalcSize passes an empty rect, so a padding of
    // 4 left and 4 right hands on a width of -8.
    return IMGUI::GetStyleTextMesh(InsetRect(rect, m_Padding), content, GetStyleFont(), m_Alignment, m_WordWrap,
                                   m_RichText, ColorRGBA32(color), m_FontSize, m_FontStyle, m_ImagePosition);
}

Vector2f GUIStyle::CalcSize(GUIState& state, const GUIContent& content) const
{
    // A fixed size of 0 means not fixed. With both set, no text is laid out, and padding is not
    // added because the fixed size already includes it.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);

    Vector2f text(0.0f, 0.0f);
    if (content.text.length > 0 && m_ImagePosition != 2)
        if (const CachedTextMesh* mesh = GetMeasureTextMesh(state, Rectf(0.0f, 0.0f, 0.0f, 0.0f), content))
            text = Vector2f(mesh->textRect.width, mesh->textRect.height);
    const Vector2f image = m_ImagePosition != 3 ? ImageSizeOf(content) : Vector2f(0.0f, 0.0f);

    Vector2f size(0.0f, 0.0f);
    // With text 50 by 16 and an image 20 by 20, mode 0 (side by side) gives 70 by 20 and mode 1
    // (stacked) gives 50 by 36. An unknown mode leaves 0 by 0, so just padding or a fixed side
    // remains.
    switch (m_ImagePosition)
    {
        case 0: size = Vector2f(text.x + image.x, std::max(text.y, image.y)); break;
        case 1: size = Vector2f(std::max(text.x, image.x), text.y + image.y); break;
        case 2: size = image; break;
        case 3: size = text; break;
        default: break;
    }
    // An empty label is one line high.
    if (m_ImagePosition != 2 && content.text.length == 0 && content.GetImage() == nullptr)
        size.y = GetLineHeight();

    // Each axis is decided separately: a fixed side replaces content and padding together, while a
    // free side of 70 with padding 4 and 4 becomes 78.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + float(m_Padding.m_Left + m_Padding.m_Right),
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + float(m_Padding.m_Top + m_Padding.m_Bottom));
}

float GUIStyle::CalcHeight(GUIState& state, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const float ih = ImageSizeOf(content).y;
    // An empty text is no line here (CalcSize gives empty labels one).
    float th = 0.0f;
    // The width limits the wrapping, less the horizontal padding. The 1000 is just layout room;
    // the answer is the height the text really took.
    if (content.text.length > 0)
        if (const CachedTextMesh* mesh = GetMeasureTextMesh(state, Rectf(0.0f, 0.0f, width, 1000.0f), content))
            th = mesh->textRect.height;
    float height = 0.0f;
    // With text 32 high and an image 20 high, the modes 0 to 3 give 32, 52, 20 and 32. The image
    // counts at its own height and is not scaled to the width.
    switch (m_ImagePosition)
    {
        case 0: height = std::max(th, ih); break;
        case 1: height = ih + th; break;
        case 2: height = ih; break;
        case 3: height = th; break;
        default: break;
    }
    return height + float(m_Padding.m_Top + m_Padding.m_Bottom);
}

// The GUI state is not needed, as colour does not change a width. Both pointers are written on
// every path and must not be null.
void GUIStyle::CalcMinMaxWidth(GUIState&, const GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    float w = 0.0f;
    if (content.text.length > 0)
    {
        // Unwrapped; size and style overrides only with the style's own font.
        const bool ownFont = m_Font.Dereference() != nullptr;
        if (const CachedTextMesh* mesh = TextMeshLayout::Get(
                content.text, GetStyleFont(), m_Alignment, kTextAlignmentFromAnchor, 0.0f, 16.0f, 1.0f, m_RichText,
                true, ColorRGBA32(255, 255, 255, 255), ownFont ? m_FontSize : 0, ownFont ? m_FontStyle : 0))
            w = mesh->textRect.width;
    }
    // Wrapping lowers just the minimum: text 200 wide gives 32 and 200, text 20 wide gives 20 and
    // 20. This comes before the image is added, so the image's width is never cut to the 32.
    float lo = m_WordWrap ? std::min(w, kWrappedMinWidth) : w;
    float hi = w;
    // From text limits of 32 and 200, an image 20 wide gives 52 and 220 in mode 0, 32 and 200 in
    // mode 1, and 20 and 20 in mode 2. Mode 3 ignores the image.
    if (const Texture* image = content.GetImage())
    {
        const float iw = float(image->GetDataWidth());
        if (m_ImagePosition == 2)
            lo = hi = iw;
        else if (m_ImagePosition == 1)
        {
            lo = std::max(lo, iw);
            hi = std::max(hi, iw);
        }
        else if (m_ImagePosition == 0)
        {
            lo += iw;
            hi += iw;
        }
    }
    const float padding = float(m_Padding.m_Left + m_Padding.m_Right);
    *minWidth = lo + padding;
    *maxWidth = hi + padding;
}

// Position must be the rect the text is drawn in, since wrapping and alignment depend on it.
Vector2f GUIStyle::GetCursorPixelPosition(GUIState& state, const Rectf& position, const GUIContent& content,
                                          int index) const
{
    const CachedTextMesh* mesh = GetMeasureTextMesh(state, position, content);
    if (mesh == nullptr)
        return Vector2f(0.0f, 0.0f);
    return TextMeshLayout::GetCursorPosition(*mesh, InsetRect(position, m_Padding), index) + m_ContentOffset +
           m_ClipOffset;
}

// The inverse of GetCursorPixelPosition: the offsets added there are taken off the point here.
// With a content offset of 5 and a clip offset of 10, a point at x 115 is looked up at 100. Change
// both methods together.
int GUIStyle::GetCursorStringIndex(GUIState& state, const Rectf& position, const GUIContent& content,
                                   const Vector2f& point) const
{
    const CachedTextMesh* mesh = GetMeasureTextMesh(state, position, content);
    if (mesh == nullptr)
        return 0;
    return TextMeshLayout::GetCursorIndex(*mesh, InsetRect(position, m_Padding),
                                          point - (m_ContentOffset + m_ClipOffset));
}
