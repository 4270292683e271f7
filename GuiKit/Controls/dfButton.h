#pragma once
// The kit's push button: an interactive control with a caption. Its own visual state (default, focus, hover,
// pressed, disabled) follows the pointer, the focus and the enabled flag and picks the background item and the
// colours. Buttons sharing a group control act as radio buttons. It renders a background buffer and, for a
// dynamic font, a caption buffer of its own.

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfInteractiveBase.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

class dfButton : public dfInteractiveBase, public IDFMultiBufferControl
{
    VELMO_SCRIPT("", dfButton, dfInteractiveBase)
    VELMO_INTERFACES(IDFMultiBufferControl)
    VELMO_FIELDS(managed::kFieldSerializeField, font, pressedSprite, group, text, padding)
    VELMO_FIELDS(managed::kFieldNotSerialized, textBuffer, buffers, ButtonStateChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, state, textAlign, verticalAlignment, normalColor, textColor,
        hoverTextColor, pressedTextColor, focusTextColor, disabledTextColor, hoverColor, pressedColor, focusColor,
        textScale, textScaleMode, wordWrap, textShadow, shadowColor, shadowOffset, autoSize, clickWhenSpacePressed)
    VELMO_FIELDS(managed::kFieldNotSerialized, startSize)
    VELMO_PROPERTIES(Font, Text, Padding, State, PressedSprite, ButtonGroup, TextAlignment, VerticalAlignment,
        AutoSize, TextScale, TextScaleMode, WordWrap, Shadow, ShadowColor, ShadowOffset, ClickWhenSpacePressed,
        NormalBackgroundColor, TextColor, HoverTextColor, PressedTextColor, FocusTextColor, DisabledTextColor,
        HoverBackgroundColor, PressedBackgroundColor, FocusBackgroundColor)
    VELMO_EVENTS(ButtonStateChanged)
    VELMO_METHODS(Invalidate, GetBackgroundSprite, GetActiveColor, RenderBuffers)

    // Managed "dfButton+ButtonState".
    enum class ButtonState : int32_t
    {
        Default = 0,
        Focus = 1,
        Hover = 2,
        Pressed = 3,
        Disabled = 4,
    };
    // Declares the nested state type (before the class, whose members name it).
    static void DeclareButtonState(managed::Image& image);

    using StateChangedHandler = dfPropertyChangedEventHandler<ButtonState>;
    using RenderDataList = dfList<managed::Ref<dfRenderData>>;

    dfButton();

    // ---- Properties ----------------------------------------------------------------------------------------
    // An empty font takes the root's default font (kept).
    managed::Ref<dfAbstractFont> get_Font();
    void set_Font(managed::Ref<dfAbstractFont> value);
    managed::Ref<managed::String> get_Text() { return text; }
    // Stores the localized form of a changed text.
    void set_Text(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    ButtonState get_State() const { return state; }
    void set_State(ButtonState value);
    managed::Ref<managed::String> get_PressedSprite() { return pressedSprite; }
    void set_PressedSprite(managed::Ref<managed::String> value);
    managed::Ref<dfControl> get_ButtonGroup() { return group; }
    void set_ButtonGroup(managed::Ref<dfControl> value);
    // Left while AutoSize is on.
    dfTextAlignment get_TextAlignment() const;
    void set_TextAlignment(dfTextAlignment value);
    dfVerticalAlignment get_VerticalAlignment() const { return verticalAlignment; }
    void set_VerticalAlignment(dfVerticalAlignment value);
    bool get_AutoSize() const { return autoSize; }
    // Switching it on also makes the stored alignment Left.
    void set_AutoSize(bool value);
    float get_TextScale() const { return textScale; }
    // At least 0.1.
    void set_TextScale(float value);
    dfTextScaleMode get_TextScaleMode() const { return textScaleMode; }
    void set_TextScaleMode(dfTextScaleMode value);
    bool get_WordWrap() const { return wordWrap; }
    void set_WordWrap(bool value);
    bool get_Shadow() const { return textShadow; }
    void set_Shadow(bool value);
    VelmoEngine::Color32 get_ShadowColor() const { return shadowColor; }
    void set_ShadowColor(VelmoEngine::Color32 value);
    VelmoEngine::Vector2 get_ShadowOffset() const { return shadowOffset; }
    void set_ShadowOffset(VelmoEngine::Vector2 value);
    bool get_ClickWhenSpacePressed() const { return clickWhenSpacePressed; }
    void set_ClickWhenSpacePressed(bool value) { clickWhenSpacePressed = value; }

    VelmoEngine::Color32 get_NormalBackgroundColor() const { return normalColor; }
    void set_NormalBackgroundColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_TextColor() const { return textColor; }
    void set_TextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_HoverTextColor() const { return hoverTextColor; }
    void set_HoverTextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_PressedTextColor() const { return pressedTextColor; }
    void set_PressedTextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_FocusTextColor() const { return focusTextColor; }
    void set_FocusTextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_DisabledTextColor() const { return disabledTextColor; }
    void set_DisabledTextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_HoverBackgroundColor() const { return hoverColor; }
    void set_HoverBackgroundColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_PressedBackgroundColor() const { return pressedColor; }
    void set_PressedBackgroundColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_FocusBackgroundColor() const { return focusColor; }
    void set_FocusBackgroundColor(VelmoEngine::Color32 value);

    void add_ButtonStateChanged(managed::Ref<StateChangedHandler> handler) { ButtonStateChanged.Add(handler); }
    void remove_ButtonStateChanged(managed::Ref<StateChangedHandler> handler) { ButtonStateChanged.Remove(handler); }

    // ---- Overrides, in slot order --------------------------------------------------------------------------
    void OnEnable() override;
    void Awake() override;
    void OnIsEnabledChanged() override;
    void OnLocalize() override;
    void Invalidate() override;
    void OnLeaveFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnEnterFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnKeyPress(managed::Ref<dfKeyEventArgs> args) override;
    void OnClick(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseUp(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseLeave(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseEnter(managed::Ref<dfMouseEventArgs> args) override;
    managed::Ref<dfAtlas::ItemInfo> GetBackgroundSprite() override;
    VelmoEngine::Color32 GetActiveColor() override;

    // ---- New virtual operations ----------------------------------------------------------------------------
    // The background buffer (with an atlas) and, for a dynamic font, the caption buffer; rebuilt only after an
    // invalidation, otherwise handed back with refreshed transforms.
    managed::Ref<RenderDataList> RenderBuffers() override;
    virtual void OnButtonStateChanged(ButtonState value);

    // ---- Rendering steps -----------------------------------------------------------------------------------
    // A renderer of the font set up for the caption (the caller releases it); null without a font.
    managed::Ref<dfFontRendererBase> ObtainTextRenderer();
    float GetTextScaleMultiplier();
    VelmoEngine::Color32 GetTextColorForState();
    VelmoEngine::Vector3 GetVerticalAlignOffset(const managed::Ref<dfFontRendererBase>& renderer);
    // The caption into the control's buffer (bitmap font) or the text buffer (dynamic font); null when nothing
    // is drawn.
    managed::Ref<dfRenderData> RenderText();
    void AutoSizeToText();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<dfAbstractFont> font;
    managed::Ref<managed::String> pressedSprite;
    managed::Ref<dfControl> group;
    managed::Ref<managed::String> text;
    managed::Ref<VelmoEngine::RectOffset> padding;
    managed::Ref<dfRenderData> textBuffer;
    managed::Ref<RenderDataList> buffers;
    managed::EventField<void(managed::Ref<dfControl>, ButtonState)> ButtonStateChanged;
    ButtonState state = ButtonState::Default;
    dfTextAlignment textAlign = dfTextAlignment::Center;
    dfVerticalAlignment verticalAlignment = dfVerticalAlignment::Middle;
    VelmoEngine::Color32 normalColor{255, 255, 255, 255};
    VelmoEngine::Color32 textColor{255, 255, 255, 255};
    VelmoEngine::Color32 hoverTextColor{255, 255, 255, 255};
    VelmoEngine::Color32 pressedTextColor{255, 255, 255, 255};
    VelmoEngine::Color32 focusTextColor{255, 255, 255, 255};
    VelmoEngine::Color32 disabledTextColor{255, 255, 255, 255};
    VelmoEngine::Color32 hoverColor{255, 255, 255, 255};
    VelmoEngine::Color32 pressedColor{255, 255, 255, 255};
    VelmoEngine::Color32 focusColor{255, 255, 255, 255};
    float textScale = 1.0f;
    dfTextScaleMode textScaleMode = dfTextScaleMode::None;
    bool wordWrap = false;
    bool textShadow = false;
    VelmoEngine::Color32 shadowColor{0, 0, 0, 255};
    VelmoEngine::Vector2 shadowOffset{1.0f, -1.0f};
    bool autoSize = false;
    bool clickWhenSpacePressed = true;
    // Size at Awake: the base of ControlSize text scaling. Runtime state.
    VelmoEngine::Vector2 startSize;
};

} // namespace GuiKit
