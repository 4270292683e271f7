/*
 * Draws a text with an optional background sprite and can fit the control's size to that text.
 * Setters store a value and call Invalidate, which also measures the text at once when the size
 * depends on it, so the new size is known before the next render. RenderBuffers then either moves
 * the existing geometry to the current transform or rebuilds it, background first and text second,
 * and corrects the size from what was really rendered. Measuring and rendering share
 * ObtainTextRenderer, so both work with the same settings. The font and atlas fields are filled in
 * lazily by their getters, and several methods rely on a getter having run first.
 */
#include "GuiKit/Controls/dfLabel.h"

#include "GuiKit/Controls/dfLabelCommon.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Render/dfNumberExtensions.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfVectorExtensions.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace labelimpl {
// Threshold for treating a size as zero. It is so small that in practice only a true zero passes.
constexpr float kLabelSmallestFloat = 1.4e-45f;
// Stands for no limit when a width or height is handed to the text renderer.
constexpr float kLabelUnbounded = 2147483648.0f;
} // namespace labelimpl

dfLabel::dfLabel()
{
    text = Str(KitTexts::kLabelDefaultText);
    tabStops = TabStopList::Obtain();
    buffers = dfList<managed::Ref<dfRenderData>>::Obtain();
}

managed::Ref<dfAtlas> dfLabel::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfLabel::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = value;
    Invalidate();
}

// The default font is stored in the field, so code that runs after a successful call can use font
// directly. The result is null while there is neither a font nor a manager.
managed::Ref<dfAbstractFont> dfLabel::get_Font()
{
    if (!font)
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            font = manager->get_DefaultFont();
    }
    return font;
}

void dfLabel::set_Font(managed::Ref<dfAbstractFont> value)
{
    if (!VelmoEngine::Object::op_Inequality(value.Get(), font.Get()))
        return;
    font = value;
    Invalidate();
}

void dfLabel::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    if (TextControls::SameText(value, backgroundSprite))
        return;
    backgroundSprite = value;
    Invalidate();
}

void dfLabel::set_BackgroundColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, backgroundColor))
        return;
    backgroundColor = value;
    Invalidate();
}

// Converts written tab and newline escapes to real characters, then localizes. The comparison uses
// the text before localization, so assigning a key whose translation is already shown counts as a
// change and signals again.
void dfLabel::set_Text(managed::Ref<managed::String> value)
{
    if (value)
        value = value->Replace(KitTexts::kLabelTabEscape, KitTexts::kTabText)
                    ->Replace(KitTexts::kLabelNewLineEscape, KitTexts::kNewLineText);
    if (TextControls::SameText(value, text))
        return;
    text = GetLocalizedValue(value);
    OnTextChanged();
}

managed::Ref<VelmoEngine::RectOffset> dfLabel::get_Padding()
{
    if (!padding)
        padding = VelmoEngine::RectOffset::Create();
    return padding;
}

void dfLabel::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(value);
    // Compares the object and not its sides, so a different object with equal sides is stored and
    // redrawn.
    if (value.Get() == padding.Get())
        return;
    padding = value;
    Invalidate();
}

void dfLabel::set_AutoSize(bool value)
{
    if (value == autoSize)
        return;
    // autoSize and autoHeight exclude each other. The other field is cleared directly, not through
    // its setter, so the switch causes a single Invalidate.
    if (value)
        autoHeight = false;
    autoSize = value;
    Invalidate();
}

void dfLabel::set_AutoHeight(bool value)
{
    if (value == autoHeight)
        return;
    if (value)
        autoSize = false;
    autoHeight = value;
    Invalidate();
}

// Generates setters for fields that need neither clamping nor a special comparison: store on
// change, then Invalidate. Taking the parameter type from the field keeps the two in step. Colours
// and vectors have their own comparison functions and so are written out by hand below.
#define GUIKIT_LABEL_PLAIN_SETTER(Name, field)                                                                     \
    void dfLabel::set_##Name(decltype(field) value)                                                                \
    {                                                                                                              \
        if (value == field)                                                                                        \
            return;                                                                                                \
        field = value;                                                                                             \
        Invalidate();                                                                                              \
    }
GUIKIT_LABEL_PLAIN_SETTER(WordWrap, wordWrap)
GUIKIT_LABEL_PLAIN_SETTER(TextAlignment, align)
GUIKIT_LABEL_PLAIN_SETTER(VerticalAlignment, vertAlign)
GUIKIT_LABEL_PLAIN_SETTER(ColorizeSymbols, colorizeSymbols)
GUIKIT_LABEL_PLAIN_SETTER(ProcessMarkup, processMarkup)
GUIKIT_LABEL_PLAIN_SETTER(Outline, outline)
GUIKIT_LABEL_PLAIN_SETTER(UseGradient, enableGradient)
GUIKIT_LABEL_PLAIN_SETTER(Shadow, shadow)
#undef GUIKIT_LABEL_PLAIN_SETTER

void dfLabel::set_OutlineColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, outlineColor))
        return;
    outlineColor = value;
    Invalidate();
}

void dfLabel::set_ShadowColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, shadowColor))
        return;
    shadowColor = value;
    Invalidate();
}

void dfLabel::set_ShadowOffset(VelmoEngine::Vector2 value)
{
    if (VelmoEngine::Vector2::op_Equality(value, shadowOffset))
        return;
    shadowOffset = value;
    Invalidate();
}

// The gradient colour is a colour change: it goes to the children too.
void dfLabel::set_BottomColor(VelmoEngine::Color32 value)
{
    if (TextControls::SameColor(value, bottomColor))
        return;
    bottomColor = value;
    OnColorChanged();
}

void dfLabel::set_TextScale(float value)
{
    // Clamped first, so zero and negative scales become 0.1 and the text can neither vanish nor
    // flip.
    value = VelmoEngine::Mathf::Max(0.1f, value);
    if (VelmoEngine::Mathf::Approximately(value, textScale))
        return;
    textScale = value;
    Invalidate();
}

// Has no equality test, so every assignment triggers a redraw.
void dfLabel::set_TextScaleMode(dfTextScaleMode value)
{
    textScaleMode = value;
    Invalidate();
}

void dfLabel::set_CharacterSpacing(int32_t value)
{
    // Negative spacing counts as 0; clamping before the comparison means that -5 on a label
    // already at 0 changes nothing.
    value = VelmoEngine::Mathf::Max(0, value);
    if (value == charSpacing)
        return;
    charSpacing = value;
    Invalidate();
}

void dfLabel::set_OutlineSize(int32_t value)
{
    value = VelmoEngine::Mathf::Max(0, value);
    if (value == outlineWidth)
        return;
    outlineWidth = value;
    Invalidate();
}

void dfLabel::set_TabSize(int32_t value)
{
    value = VelmoEngine::Mathf::Max(0, value);
    if (value == tabSize)
        return;
    tabSize = value;
    Invalidate();
}

// Invalidate comes first, so with automatic sizing and a usable font, listeners already see the
// size that fits the new text. The message goes out before the TextChanged event.
void dfLabel::OnTextChanged()
{
    Invalidate();
    TextControls::SignalOwn(*this, KitTexts::kTextChangedMessage, {TextControls::ObjectValue(text)});
    TextChanged.Raise(managed::Ref<dfControl>(this), text);
}

// True only when both sides are zero: a size of (0, 24) has a squared length of 576 and counts as
// sized.
bool dfLabel::IsSizeZero() { return get_Size().get_sqrMagnitude() <= labelimpl::kLabelSmallestFloat; }

// Treats each axis of the maximum size on its own, with zero meaning unlimited: (300, 0) lets the
// text wrap at 300 and grow downwards freely.
VelmoEngine::Vector2 dfLabel::GetAutoSizeDefault()
{
    const VelmoEngine::Vector2 maximum = get_MaximumSize();
    return VelmoEngine::Vector2(maximum.x > labelimpl::kLabelSmallestFloat ? maximum.x : labelimpl::kLabelUnbounded,
                   maximum.y > labelimpl::kLabelSmallestFloat ? maximum.y : labelimpl::kLabelUnbounded);
}

// A label created unsized has no reference height: its text keeps scale 1.
float dfLabel::GetTextScaleMultiplier()
{
    return TextScaleMultiplier(textScaleMode, startSize, autoSize);
}

// Builds a renderer configured from the label's current state. The font field must be set, since
// it is used without a test; both callers make sure of that through get_Font and hold the result
// in a dfRendererScope.
managed::Ref<dfFontRendererBase> dfLabel::ObtainTextRenderer()
{
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    const VelmoEngine::Vector2 clientSize(size.x - static_cast<float>(pad->get_horizontal()),
                             size.y - static_cast<float>(pad->get_vertical()));
    // A label that fits itself to its text must not be limited by its current size, so the maximum
    // size applies instead. Otherwise the text gets the area inside the padding: 200 wide with 10
    // of horizontal padding leaves 190.
    VelmoEngine::Vector2 maxSize = autoSize || IsSizeZero() ? GetAutoSizeDefault() : clientSize;
    // Overrides the choice above: the width stays fixed for wrapping and only the height is open.
    if (autoHeight)
        maxSize = VelmoEngine::Vector2(clientSize.x, labelimpl::kLabelUnbounded);
    const float u = PixelsToUnits();
    const VelmoEngine::Vector3 upperLeft = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size);
    // The y axis points up here, so the left padding is added but the top padding is subtracted.
    // The sum is in pixels until the multiplication by u.
    const VelmoEngine::Vector3 origin = VelmoEngine::Vector3::op_Multiply(
        VelmoEngine::Vector3(upperLeft.x + static_cast<float>(pad->get_left()), upperLeft.y - static_cast<float>(pad->get_top()),
                upperLeft.z),
        u);

    managed::Ref<dfFontRendererBase> renderer = font->ObtainRenderer();
    renderer->WordWrap = wordWrap;
    renderer->MaxSize = maxSize;
    renderer->PixelRatio = u;
    renderer->TextScale = textScale * GetTextScaleMultiplier();
    renderer->CharacterSpacing = charSpacing;
    renderer->VectorOffset = dfVectorExtensions::Quantize(origin, u);
    renderer->MultiLine = true;
    renderer->TabSize = tabSize;
    renderer->TabStops = tabStops;
    // With autoSize the box is shaped around the text, so the alignment setting is set aside and
    // lines start at the left.
    renderer->TextAlign = autoSize ? dfTextAlignment::Left : align;
    renderer->ColorizeSymbols = colorizeSymbols;
    renderer->ProcessMarkup = processMarkup;
    const bool enabled = get_IsEnabled();
    renderer->DefaultColor = enabled ? get_Color() : get_DisabledColor();
    renderer->BottomColor = enableGradient ? std::optional<VelmoEngine::Color32>(bottomColor) : std::nullopt;
    // Markup colours give way while the label is disabled, so the whole text takes on
    // DisabledColor.
    renderer->OverrideMarkupColors = !enabled;
    renderer->Opacity = CalculateOpacity();
    renderer->Outline = outline;
    renderer->OutlineSize = outlineWidth;
    renderer->OutlineColor = outlineColor;
    renderer->Shadow = shadow;
    renderer->ShadowColor = shadowColor;
    renderer->ShadowOffset = shadowOffset;
    // Only this renderer type takes sprites separately. They go into the control's own buffer, the
    // one that also holds the background, and not into the text buffer.
    if (managed::Ref<dfDynamicFontRenderer> dynamic = managed::As<dfDynamicFontRenderer>(renderer))
    {
        dynamic->SpriteAtlas = get_Atlas();
        dynamic->SpriteBuffer = renderData;
    }
    // Has to stay last: the offset is found by measuring with the wrapping, scale and spacing set
    // above, and it starts from the VectorOffset already stored.
    if (vertAlign != dfVerticalAlignment::Top)
        renderer->VectorOffset = GetVerticalAlignOffset(renderer);
    return renderer;
}

// Moves the text down by the free height. With 100 pixels inside the padding and a text 40 high,
// 60 are free: Middle lowers the origin by 30 and Bottom by 60, both scaled by u.
VelmoEngine::Vector3 dfLabel::GetVerticalAlignOffset(const managed::Ref<dfFontRendererBase>& renderer)
{
    const float u = PixelsToUnits();
    const float textHeight = renderer->MeasureString(text).y * u;
    const float clientHeight = (get_Size().y - static_cast<float>(get_Padding()->get_vertical())) * u;
    VelmoEngine::Vector3 origin = renderer->VectorOffset;
    // Text that fills or overflows the area stays aligned to the top, so its first line remains in
    // place and the excess runs out at the bottom.
    if (textHeight >= clientHeight)
        return origin;
    const float free = clientHeight - textHeight;
    if (vertAlign == dfVerticalAlignment::Middle)
        origin.y -= free * 0.5f;
    else if (vertAlign == dfVerticalAlignment::Bottom)
        origin.y -= free;
    return origin;
}

// Besides marking the control for redrawing, refits the size at once where it depends on the text.
// A label with a fixed, non-zero size stops after the marking.
void dfLabel::Invalidate()
{
    dfControl::Invalidate();
    managed::Ref<dfAbstractFont> current = get_Font();
    // Measuring needs a valid font and a manager. Without them only the redraw mark is set, and
    // the size waits for a later call.
    if (!current || !current->get_IsValid() || !GetManager())
        return;
    const bool sizeZero = IsSizeZero();
    if (!autoSize && !autoHeight && !sizeZero)
        return;
    // Empty text has nothing to measure. An unsized label gets a default box, and the automatic
    // modes keep the height of one line: a line height of 20 at scale 1.5 gives 30.
    if (TextControls::IsEmpty(text))
    {
        if (sizeZero)
            set_Size(VelmoEngine::Vector2(150.0f, 24.0f));
        if (autoSize || get_AutoHeight())
            set_Height(static_cast<float>(VelmoEngine::Mathf::CeilToInt(static_cast<float>(current->get_LineHeight()) * textScale)));
        return;
    }
    dfRendererScope renderer(ObtainTextRenderer());
    const VelmoEngine::Vector2 measured = dfVectorExtensions::RoundToInt(renderer->MeasureString(text));
    managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
    // Writes the size field directly and does not go through set_Size, so this refit stays inside
    // the current Invalidate. The measured text excludes the padding, which is added here.
    if (autoSize || sizeZero)
        size = VelmoEngine::Vector2(measured.x + static_cast<float>(pad->get_horizontal()),
                       measured.y + static_cast<float>(pad->get_vertical()));
    else if (autoHeight)
        size = VelmoEngine::Vector2(size.x, measured.y + static_cast<float>(pad->get_vertical()));
}

// The lower bound is a square of three quarters of the scaled font size: size 16 at scale 1 gives
// 12 x 12, unless MinimumSize is larger on an axis.
VelmoEngine::Vector2 dfLabel::CalculateMinimumSize()
{
    managed::Ref<dfAbstractFont> current = get_Font();
    if (!current)
        return get_MinimumSize();
    const float m = static_cast<float>(current->get_FontSize()) * textScale * 0.75f;
    return VelmoEngine::Vector2::Max(get_MinimumSize(), VelmoEngine::Vector2(m, m));
}

// Prepares both buffers in drawing order, background before text. The atlas must exist, which
// RenderBuffers has checked. The GuiKit qualifier is needed because this method's own name would
// otherwise hide the free function.
void dfLabel::ResetRenderBuffers()
{
    GuiKit::ResetRenderBuffers(*buffers, {renderData, textRenderData}, get_Atlas()->get_Material(),
                               get_transform()->get_localToWorldMatrix());
}

managed::Ref<dfList<managed::Ref<dfRenderData>>> dfLabel::RenderBuffers()
{
    // Every way out clears the mark.
    struct ClearMark
    {
        dfLabel* label;
        ~ClearMark() { label->isControlInvalidated = false; }
    } clearMark{this};

    // The getters run here for their side effect too: they fill the atlas and font fields that the
    // code below reads directly.
    if (!get_Atlas() || !get_Font() || !isVisible)
        return nullptr;
    if (!renderData)
    {
        // A disable gave the control's buffer back; the text buffer stays the control's.
        renderData = dfRenderData::Obtain();
        if (!textRenderData)
            textRenderData = dfRenderData::Obtain();
        // The new buffer is empty, so a full rebuild is forced; the shortcut below would otherwise
        // return without any background.
        isControlInvalidated = true;
    }
    // When nothing but the transform can have changed, the geometry is kept and only its matrix is
    // updated, which avoids laying out the text again.
    if (!isControlInvalidated)
    {
        const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
        MoveRenderBuffers(*buffers, matrix);
        return buffers;
    }
    // The reset must come before any drawing, since the background and the text are both appended
    // to these buffers.
    ResetRenderBuffers();
    RenderBackground();
    if (TextControls::IsEmpty(text))
    {
        if (autoSize || get_AutoHeight())
            set_Height(static_cast<float>(VelmoEngine::Mathf::CeilToInt(static_cast<float>(font->get_LineHeight()) * textScale)));
        return buffers;
    }
    const bool sizeZero = IsSizeZero();
    {
        // The inner block ends the renderer's scope before the collider is updated; the size it
        // rendered is copied out first.
        dfRendererScope renderer(ObtainTextRenderer());
        renderer->Render(text, textRenderData);
        managed::Ref<VelmoEngine::RectOffset> pad = get_Padding();
        const VelmoEngine::Vector2 rendered = renderer->RenderedSize;
        // Rounds up after adding the padding, so the last pixel is not cut off: 80.3 wide with 10
        // of padding gives 91. Any redraw mark set by resizing here is cleared when the method
        // returns.
        if (autoSize || sizeZero)
            set_Size(dfVectorExtensions::CeilToInt(VelmoEngine::Vector2(rendered.x + static_cast<float>(pad->get_horizontal()),
                                                           rendered.y + static_cast<float>(pad->get_vertical()))));
        else if (autoHeight)
            set_Size(dfVectorExtensions::CeilToInt(
                VelmoEngine::Vector2(get_Size().x, rendered.y + static_cast<float>(pad->get_vertical()))));
    }
    // Runs after the final size is set, so the collider is updated against the fitted label.
    UpdateCollider();
    return buffers;
}

void dfLabel::RenderBackground()
{
    // Reads the field without get_Atlas, because RenderBuffers has already resolved the default. A
    // name that finds no item simply means no background.
    if (!atlas)
        return;
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(backgroundSprite);
    if (!item)
        return;
    dfSprite::RenderOptions options{};
    options.Atlas = atlas;
    options.SpriteInfo = item;
    // The background has its own colour, independent of the text colour and of the disabled state,
    // but it fades with the control's opacity.
    options.Color = ApplyOpacity(backgroundColor);
    options.FillAmount = 1.0f;
    options.Offset = dfPivotExtensions::TransformToUpperLeft(get_Pivot(), get_Size());
    options.PixelsToUnits = PixelsToUnits();
    options.Size = get_Size();
    TextControls::DrawItem(renderData, options);
}

void dfLabel::Awake()
{
    dfControl::Awake();
    // Keeps the size at startup as the reference for GetTextScaleMultiplier, so later resizing
    // does not shift the baseline. Outside play mode the reference is zero.
    startSize = VelmoEngine::Application::get_isPlaying() ? get_Size() : VelmoEngine::Vector2(0.0f, 0.0f);
}

// Without a root there is no default font to take.
void dfLabel::OnEnable()
{
    dfControl::OnEnable();
    // Also replaces a font that is set but no longer valid, which get_Font does not do because it
    // only tests for null.
    if (VelmoEngine::Application::get_isPlaying() && (!font || !font->get_IsValid()))
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            set_Font(manager->get_DefaultFont());
    }
    // Comes after the font step on purpose: set_Font calls Invalidate, which may already have
    // fitted an unsized label to its text. The default box is only for a label that is still
    // unsized.
    if (IsSizeZero())
        set_Size(VelmoEngine::Vector2(150.0f, 25.0f));
}

void dfLabel::Update()
{
    // The setters keep the two modes apart, but fields filled in directly can have both on;
    // autoSize then wins.
    if (autoSize)
        autoHeight = false;
    // Repeated on each update until a manager can supply a font, which covers a label that was
    // enabled before its manager was available.
    if (!font)
    {
        if (managed::Ref<dfGUIManager> manager = GetManager())
            set_Font(manager->get_DefaultFont());
    }
    dfControl::Update();
}

void dfLabel::OnLocalize()
{
    dfControl::OnLocalize();
    // Going through set_Text means listeners are told and the size is refitted only when the
    // localized text differs from the current one.
    set_Text(GetLocalizedValue(text));
}

} // namespace GuiKit
