/*
 * Turns pointer, focus, key and enabled events into one button state, and draws a background and a
 * caption that depend on it. Event handlers ask for a state through set_State,
 * OnButtonStateChanged settles and announces it, and the setters that affect the look end in
 * Invalidate. RenderBuffers later rebuilds the drawing: GetBackgroundSprite and GetActiveColor
 * choose the background for the state, and RenderText draws the caption with a renderer prepared
 * by ObtainTextRenderer. The same renderer setup measures the text when the button sizes itself,
 * so measuring and drawing agree.
 */
#include "GuiKit/Controls/dfButton.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Controls/dfTabstrip.h"
#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfVectorExtensions.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;


namespace dfButtonLocal {
using GuiKit::SameColor;

using GuiKit::SameText;

bool IsEmpty(const managed::Ref<managed::String>& s)
{
    // Null and zero length count alike, so callers need no null test of their own; a text of
    // blanks is not empty.
    return !s || s->GetChars().empty();
}

// The atlas item of a name; none for an empty name or one the atlas lacks.
managed::Ref<dfAtlas::ItemInfo> ItemOf(const managed::Ref<dfAtlas>& atlas, const managed::Ref<managed::String>& name)
{
    if (!atlas || IsEmpty(name))
        return nullptr;
    return atlas->get_Item(name);
}

constexpr int32_t kSpaceKey = 32;
} // namespace dfButtonLocal

// The text starts as an empty string, not null. The list is obtained once and refilled by every
// rebuild, while the render buffers themselves wait for the first RenderBuffers call.
dfButton::dfButton() : text(""_s), buffers(RenderDataList::Obtain()) {}

// ---- Properties ------------------------------------------------------------------------------------------------

managed::Ref<dfAbstractFont> dfButton::get_Font()
{
    if (!font)
    {
        // The default goes straight into the field, not through set_Font: with auto size on,
        // Invalidate measures the text, which asks for the font again. Without a manager the
        // result stays null and the next call tries again.
        if (managed::Ref<dfGUIManager> manager = GetManager())
            font = manager->get_DefaultFont();
    }
    return font;
}

void dfButton::set_Font(managed::Ref<dfAbstractFont> value)
{
    if (value.Get() != font.Get())
        font = std::move(value);
    // Outside the test, so setting the same font again still forces a redraw and, with auto size,
    // a new measurement.
    Invalidate();
}

void dfButton::set_Text(managed::Ref<managed::String> value)
{
    // The incoming value is compared with the stored localized text. If "start_key" was stored as
    // "Start", setting "start_key" again does not match, so it is looked up and redrawn once more.
    if (dfButtonLocal::SameText(value, text))
        return;
    text = GetLocalizedValue(value);
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfButton::get_Padding()
{
    // Created on first use with four zeros, so the layout code can read the padding without a null
    // test.
    if (!padding)
        padding = offsets::Make(0, 0, 0, 0);
    return padding;
}

void dfButton::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(std::move(value));
    // Compared by reference after the constraint step: another object with equal numbers still
    // replaces the old one and redraws.
    if (value.Get() == padding.Get())
        return;
    padding = std::move(value);
    Invalidate();
}

void dfButton::set_State(ButtonState value)
{
    if (value == state)
        return;
    // The state field is written in OnButtonStateChanged, which may store Disabled instead of the
    // requested value. The test above sees only the request, so asking a disabled button for
    // Default announces Disabled again.
    OnButtonStateChanged(value);
    Invalidate();
}

void dfButton::set_PressedSprite(managed::Ref<managed::String> value)
{
    if (dfButtonLocal::SameText(value, pressedSprite))
        return;
    pressedSprite = std::move(value);
    Invalidate();
}

void dfButton::set_ButtonGroup(managed::Ref<dfControl> value)
{
    if (value.Get() == group.Get())
        return;
    group = std::move(value);
    Invalidate();
}

dfTextAlignment dfButton::get_TextAlignment() const
{
    return autoSize ? dfTextAlignment::Left : textAlign;
}

void dfButton::set_TextAlignment(dfTextAlignment value)
{
    // Tested against the stored field, not the getter, which reports Left during auto size. A
    // value set meanwhile is kept and applies once auto size is switched off.
    if (value == textAlign)
        return;
    textAlign = value;
    Invalidate();
}

void dfButton::set_VerticalAlignment(dfVerticalAlignment value)
{
    if (value == verticalAlignment)
        return;
    verticalAlignment = value;
    Invalidate();
}

void dfButton::set_AutoSize(bool value)
{
    if (value == autoSize)
        return;
    autoSize = value;
    // The earlier alignment is overwritten, so switching auto size off again leaves Left. The
    // Invalidate below resizes the button at once when the flag is on; when it is off, the last
    // size stays.
    if (value)
        textAlign = dfTextAlignment::Left;
    Invalidate();
}

void dfButton::set_TextScale(float value)
{
    // Clamped before the comparison: 0 and -2 both become 0.1, and a second value below the limit
    // causes no redraw.
    value = std::max(0.1f, value);
    if (VelmoEngine::Mathf::Approximately(textScale, value))
        return;
    textScale = value;
    Invalidate();
}

void dfButton::set_TextScaleMode(dfTextScaleMode value)
{
    textScaleMode = value;
    Invalidate();
}

void dfButton::set_WordWrap(bool value)
{
    if (value == wordWrap)
        return;
    wordWrap = value;
    Invalidate();
}

void dfButton::set_Shadow(bool value)
{
    if (value == textShadow)
        return;
    textShadow = value;
    Invalidate();
}

void dfButton::set_ShadowColor(VelmoEngine::Color32 value)
{
    if (dfButtonLocal::SameColor(value, shadowColor))
        return;
    shadowColor = value;
    Invalidate();
}

void dfButton::set_ShadowOffset(VelmoEngine::Vector2 value)
{
    if (VelmoEngine::Vector2::op_Equality(value, shadowOffset))
        return;
    shadowOffset = value;
    Invalidate();
}

// The nine colours redraw on every set.
#define DF_BUTTON_COLOR_SETTER(Name, member) \
    void dfButton::set_##Name(VelmoEngine::Color32 value) \
    {                                        \
        member = value;                      \
        Invalidate();                        \
    }
DF_BUTTON_COLOR_SETTER(NormalBackgroundColor, normalColor)
DF_BUTTON_COLOR_SETTER(TextColor, textColor)
DF_BUTTON_COLOR_SETTER(HoverTextColor, hoverTextColor)
DF_BUTTON_COLOR_SETTER(PressedTextColor, pressedTextColor)
DF_BUTTON_COLOR_SETTER(FocusTextColor, focusTextColor)
DF_BUTTON_COLOR_SETTER(DisabledTextColor, disabledTextColor)
DF_BUTTON_COLOR_SETTER(HoverBackgroundColor, hoverColor)
DF_BUTTON_COLOR_SETTER(PressedBackgroundColor, pressedColor)
DF_BUTTON_COLOR_SETTER(FocusBackgroundColor, focusColor)
#undef DF_BUTTON_COLOR_SETTER

// ---- Life cycle ------------------------------------------------------------------------------------------------

void dfButton::OnEnable()
{
    dfInteractiveBase::OnEnable();
    if (!IsPlaying())
        return;
    // Reads the field rather than get_Font, which would fill only a null font; here a font that is
    // no longer valid is replaced as well.
    managed::Ref<dfAbstractFont> current = font;
    if (!current || !current->get_IsValid())
    {
        // Without a root there is no default to take.
        if (managed::Ref<dfGUIManager> manager = GetManager())
            set_Font(manager->get_DefaultFont());
    }
}

void dfButton::Awake()
{
    dfInteractiveBase::Awake();
    startSize = get_Size();
}

void dfButton::OnLocalize()
{
    dfInteractiveBase::OnLocalize();
    // The stored text goes through the lookup again.
    managed::Ref<managed::String> localized = GetLocalizedValue(text);
    if (dfButtonLocal::SameText(localized, text))
        return;
    // Assigned directly because the lookup is already done; set_Text would run it a second time.
    text = std::move(localized);
    Invalidate();
}

void dfButton::Invalidate()
{
    dfInteractiveBase::Invalidate();
    // Each setter that ends here therefore also refits an auto-sized button to its new font, text,
    // padding or scale.
    if (autoSize)
        AutoSizeToText();
}

// ---- State -----------------------------------------------------------------------------------------------------

void dfButton::OnButtonStateChanged(ButtonState value)
{
    // A disabled control accepts no other state, so the handlers below may ask for Default or
    // Focus without testing the flag first.
    if (value != ButtonState::Disabled && !get_IsEnabled())
        value = ButtonState::Disabled;
    // Stored before the message and the event go out, so a listener that reads get_State sees the
    // value it is being told about.
    state = value;
    SignalMessage(KitTexts::kOnButtonStateChanged, {managed::Value::Int32(static_cast<int32_t>(value))});
    ButtonStateChanged.Raise(managed::Ref<dfControl>(this), value);
    Invalidate();
}

void dfButton::OnIsEnabledChanged()
{
    // The state changes before the base reacts, so whatever the base call triggers already finds
    // the new look. Enabling leads to Default, whatever state came before.
    set_State(get_IsEnabled() ? ButtonState::Default : ButtonState::Disabled);
    dfInteractiveBase::OnIsEnabledChanged();
}

void dfButton::OnLeaveFocus(managed::Ref<dfFocusEventArgs> args)
{
    set_State(ButtonState::Default);
    dfInteractiveBase::OnLeaveFocus(std::move(args));
}

void dfButton::OnEnterFocus(managed::Ref<dfFocusEventArgs> args)
{
    // Focus that arrives during a press must not hide the pressed look; OnMouseUp switches to
    // Focus afterwards if the button still has it.
    if (state != ButtonState::Pressed)
        set_State(ButtonState::Focus);
    dfInteractiveBase::OnEnterFocus(std::move(args));
}

void dfButton::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    // A focused tab keeps its look while pressed.
    const bool tabKeepsFocus = managed::Is<dfTabstrip>(get_Parent()) && state == ButtonState::Focus;
    if (!tabKeepsFocus)
        set_State(ButtonState::Pressed);
    dfInteractiveBase::OnMouseDown(std::move(args));
}

void dfButton::OnMouseUp(managed::Ref<dfMouseEventArgs> args)
{
    if (!get_IsEnabled())
        set_State(ButtonState::Disabled);
    else
        set_State(get_HasFocus() ? ButtonState::Focus : ButtonState::Default);
    dfInteractiveBase::OnMouseUp(std::move(args));
}

void dfButton::OnMouseEnter(managed::Ref<dfMouseEventArgs> args)
{
    dfInteractiveBase::OnMouseEnter(std::move(args));
}

void dfButton::OnMouseLeave(managed::Ref<dfMouseEventArgs> args)
{
    set_State(get_ContainsFocus() ? ButtonState::Focus : ButtonState::Default);
    dfInteractiveBase::OnMouseLeave(std::move(args));
}

void dfButton::OnKeyPress(managed::Ref<dfKeyEventArgs> args)
{
    // Space acts as a left click with an empty ray and a zero position, so click handlers cannot
    // rely on pointer data. It goes through the virtual OnClick, so the group logic runs too, and
    // the base never sees the key.
    if (clickWhenSpacePressed && get_IsInteractive() && args && args->KeyCode == dfButtonLocal::kSpaceKey)
    {
        OnClick(managed::New<dfMouseEventArgs>(managed::Ref<dfControl>(this), dfMouseButtons::Left, 1, VelmoEngine::Ray(),
                                               VelmoEngine::Vector2(0.0f, 0.0f), 0.0f));
        return;
    }
    dfInteractiveBase::OnKeyPress(std::move(args));
}

void dfButton::OnClick(managed::Ref<dfMouseEventArgs> args)
{
    // Radio behaviour: with A and B sharing group G and C having none, a click on A sends B to
    // Default and leaves C alone. A's own state is not touched here. Without a parent object there
    // are no siblings to search.
    if (group)
    {
        // The other buttons of the group under the same parent object go back to Default.
        managed::Ref<VelmoEngine::Transform> parentObject = get_transform()->get_parent();
        if (parentObject)
        {
            managed::Ref<VelmoEngine::ObjectArray> found = parentObject->GetComponentsInChildren<dfButton>();
            const int32_t count = found ? found->GetLength() : 0;
            for (int32_t i = 0; i < count; ++i)
            {
                managed::Ref<dfButton> other = managed::As<dfButton>(found->GetObjectAt(i));
                // The search covers the whole subtree of the parent and can return this button as
                // well, hence the identity test. Groups match by reference.
                if (other && other.Get() != this && other->group.Get() == group.Get())
                    other->set_State(ButtonState::Default);
            }
        }
        // A button outside its group's subtree tells the group itself; inside, the bubbling reaches it.
        managed::Ref<VelmoEngine::Transform> groupTransform = group->get_transform();
        if (groupTransform && !get_transform()->IsChildOf(groupTransform))
        {
            const managed::Value arguments[] = {managed::Value::FromObject(args)};
            Signal(group->get_gameObject(), Str(KitTexts::kOnClick), arguments);
        }
    }
    // The arguments are moved only in this last step, because the signal above still needs them.
    dfInteractiveBase::OnClick(std::move(args));
}

// ---- Background ------------------------------------------------------------------------------------------------

managed::Ref<dfAtlas::ItemInfo> dfButton::GetBackgroundSprite()
{
    managed::Ref<dfAtlas> currentAtlas = get_Atlas();
    if (!currentAtlas)
        return nullptr;
    managed::Ref<managed::String> name = backgroundSprite;
    switch (state)
    {
    case ButtonState::Focus: name = focusSprite; break;
    case ButtonState::Hover: name = hoverSprite; break;
    case ButtonState::Pressed: name = pressedSprite; break;
    case ButtonState::Disabled: name = disabledSprite; break;
    default: break;
    }
    // A state without a usable item falls back to the normal background: Pressed with an empty
    // pressedSprite, or with a name the atlas lacks, draws backgroundSprite. Null remains only if
    // that is missing too.
    if (managed::Ref<dfAtlas::ItemInfo> item = dfButtonLocal::ItemOf(currentAtlas, name))
        return item;
    return dfButtonLocal::ItemOf(currentAtlas, backgroundSprite);
}

VelmoEngine::Color32 dfButton::GetActiveColor()
{
    // Colours have no fallback like the sprites: a hoverColor left at its initial white is used
    // even if normalColor is red. The disabled colour comes from the base class.
    switch (state)
    {
    case ButtonState::Focus: return focusColor;
    case ButtonState::Hover: return hoverColor;
    case ButtonState::Pressed: return pressedColor;
    case ButtonState::Disabled: return get_DisabledColor();
    default: return normalColor;
    }
}

VelmoEngine::Color32 dfButton::GetTextColorForState()
{
    // The enabled flag outranks the state, so the caption looks disabled even if the stored state
    // says otherwise. Opaque white at the end covers a number outside the enum.
    if (!get_IsEnabled())
        return disabledTextColor;
    switch (state)
    {
    case ButtonState::Default: return textColor;
    case ButtonState::Focus: return focusTextColor;
    case ButtonState::Hover: return hoverTextColor;
    case ButtonState::Pressed: return pressedTextColor;
    case ButtonState::Disabled: return disabledTextColor;
    }
    return VelmoEngine::Color32(255, 255, 255, 255);
}

// ---- Rendering -------------------------------------------------------------------------------------------------

managed::Ref<dfButton::RenderDataList> dfButton::RenderBuffers()
{
    // Both buffers are obtained together. A text buffer left from before is released first so that
    // it is not lost, and the new empty buffers force a full rebuild.
    if (!renderData)
    {
        renderData = dfRenderData::Obtain();
        if (textBuffer)
            textBuffer->Release();
        textBuffer = dfRenderData::Obtain();
        isControlInvalidated = true;
    }
    const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
    if (!isControlInvalidated)
    {
        MoveRenderBuffers(*buffers, matrix);
        return buffers;
    }
    // Cleared before the work, so an invalidation raised during the rebuild survives for the next
    // call.
    isControlInvalidated = false;
    buffers->Clear();
    renderData->Clear();
    if (managed::Ref<dfAtlas> currentAtlas = get_Atlas())
    {
        renderData->Material = currentAtlas->get_Material();
        renderData->Transform = matrix;
        RenderBackground();
        buffers->Add(renderData);
    }
    managed::Ref<dfRenderData> caption = RenderText();
    // A bitmap font draws its caption into the background buffer, which must not be listed twice.
    // A dynamic font's buffer is added after the background, so the caption is drawn on top.
    if (caption && caption.Get() != renderData.Get())
    {
        caption->Transform = matrix;
        buffers->Add(caption);
    }
    UpdateCollider();
    return buffers;
}

managed::Ref<dfRenderData> dfButton::RenderText()
{
    managed::Ref<dfAbstractFont> currentFont = get_Font();
    if (!currentFont || !currentFont->get_IsValid() || dfButtonLocal::IsEmpty(text))
        return nullptr;
    managed::Ref<dfRenderData> target = renderData;
    // Only the separate buffer is cleared and given the font's material. The shared one already
    // holds the background that RenderBuffers has just put there.
    if (managed::Is<dfEngineFont>(currentFont))
    {
        target = textBuffer;
        target->Clear();
        target->Material = currentFont->get_Material();
    }
    dfRendererScope renderer(ObtainTextRenderer());
    if (renderer.Get())
        renderer->Render(text, target);
    return target;
}

managed::Ref<dfFontRendererBase> dfButton::ObtainTextRenderer()
{
    using namespace ControlMath;
    managed::Ref<dfAbstractFont> currentFont = get_Font();
    if (!currentFont)
        return nullptr;
    const managed::Ref<VelmoEngine::RectOffset>& pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    // The space inside the padding, in pixels: a 120 by 40 button with 10 horizontal and 6
    // vertical padding in total leaves 110 by 34.
    VelmoEngine::Vector2 maxSize(size.x - static_cast<float>(offsets::Horizontal(pad)),
                    size.y - static_cast<float>(offsets::Vertical(pad)));
    // Auto size must not measure against the current size, which the result is about to replace,
    // so the limit becomes practically infinite.
    if (autoSize)
        maxSize = VelmoEngine::Vector2(2147483647.0f, 2147483647.0f);
    const float u = PixelsToUnits();
    // From the upper left corner relative to the pivot, right by the left padding and down by the
    // top padding, with y pointing up. At u = 0.01, padding of 10 and 5 shifts the origin by 0.1
    // and -0.05 units.
    const VelmoEngine::Vector3 origin = (dfPivotExtensions::TransformToUpperLeft(get_Pivot(), size) +
                            VelmoEngine::Vector3(static_cast<float>(offsets::Left(pad)), -static_cast<float>(offsets::Top(pad)),
                                    0.0f)) *
                           u;
    const float scale = textScale * GetTextScaleMultiplier();
    const VelmoEngine::Color32 color = ApplyOpacity(GetTextColorForState());

    managed::Ref<dfFontRendererBase> renderer = currentFont->ObtainRenderer();
    if (!renderer)
        return nullptr;
    renderer->set_WordWrap(wordWrap);
    renderer->set_MultiLine(wordWrap);
    renderer->set_MaxSize(maxSize);
    renderer->set_PixelRatio(u);
    renderer->set_TextScale(scale);
    renderer->set_CharacterSpacing(0);
    renderer->set_VectorOffset(dfVectorExtensions::Quantize(origin, u));
    renderer->set_TabSize(0);
    renderer->set_TextAlign(autoSize ? dfTextAlignment::Left : textAlign);
    renderer->set_ProcessMarkup(true);
    renderer->set_DefaultColor(color);
    renderer->set_OverrideMarkupColors(false);
    renderer->set_Opacity(get_Opacity());
    renderer->set_Shadow(textShadow);
    renderer->set_ShadowColor(shadowColor);
    renderer->set_ShadowOffset(shadowOffset);
    if (managed::Ref<dfDynamicFontRenderer> dynamic = managed::As<dfDynamicFontRenderer>(renderer))
    {
        // Sprites in the caption's markup go into the background buffer.
        dynamic->set_SpriteAtlas(get_Atlas());
        dynamic->set_SpriteBuffer(renderData);
    }
    // Has to come after the settings above: the text is measured with this wrap, size limit and
    // scale, and the offset set earlier is the starting point being lowered.
    if (verticalAlignment != dfVerticalAlignment::Top)
        renderer->set_VectorOffset(GetVerticalAlignOffset(renderer));
    return renderer;
}

VelmoEngine::Vector3 dfButton::GetVerticalAlignOffset(const managed::Ref<dfFontRendererBase>& renderer)
{
    const float u = PixelsToUnits();
    const float textHeight = renderer->MeasureString(text).y * u;
    const float clientHeight = (get_Size().y - static_cast<float>(offsets::Vertical(get_Padding()))) * u;
    VelmoEngine::Vector3 origin = renderer->get_VectorOffset();
    // Text that fills or exceeds the client height stays at the top, so its first line remains in
    // place.
    if (textHeight >= clientHeight)
        return origin;
    // With u = 0.01, a client height of 30 pixels and text of 20, 0.1 units are free: Middle
    // lowers the text by 0.05, Bottom by 0.1.
    const float free = clientHeight - textHeight;
    switch (verticalAlignment)
    {
    case dfVerticalAlignment::Middle: origin.y -= free * 0.5f; break;
    case dfVerticalAlignment::Bottom: origin.y -= free; break;
    default: break;
    }
    return origin;
}

float dfButton::GetTextScaleMultiplier()
{
    return TextScaleMultiplier(textScaleMode, startSize, autoSize);
}

void dfButton::AutoSizeToText()
{
    managed::Ref<dfAbstractFont> currentFont = get_Font();
    // With no usable font or an empty text there is nothing to measure, and the button keeps its
    // size.
    if (!currentFont || !currentFont->get_IsValid() || dfButtonLocal::IsEmpty(text))
        return;
    VelmoEngine::Vector2 measured;
    {
        // The inner block releases the renderer before set_Size, so none is held while the size
        // change takes effect.
        dfRendererScope renderer(ObtainTextRenderer());
        if (!renderer.Get())
            return;
        measured = renderer->MeasureString(text);
    }
    const managed::Ref<VelmoEngine::RectOffset>& pad = get_Padding();
    // Adds back the padding that ObtainTextRenderer subtracts: text of 80 by 16 with total padding
    // of 10 and 6 gives a 90 by 22 button.
    set_Size(VelmoEngine::Vector2(measured.x + static_cast<float>(offsets::Horizontal(pad)),
                     measured.y + static_cast<float>(offsets::Vertical(pad))));
}

// ---- Declaration -----------------------------------------------------------------------------------------------

void dfButton::DeclareButtonState(managed::Image& image)
{
    using S = ButtonState;
    managed::ClassBuilder<S>(image, "", "dfButton+ButtonState")
        .EnumValue("Default", S::Default)
        .EnumValue("Focus", S::Focus)
        .EnumValue("Hover", S::Hover)
        .EnumValue("Pressed", S::Pressed)
        .EnumValue("Disabled", S::Disabled);
    // The handler takes the state enum as its type argument, so the enum is declared first.
    managed::ClassBuilder<StateChangedHandler>(image, "", "dfPropertyChangedEventHandler`1[dfButton+ButtonState]",
                                               managed::kClassSealed)
        .Parent<managed::MulticastDelegate>();
}

} // namespace GuiKit
