/*
 * Keeps the settings of a text control in plain fields, exposes them through matching getters and
 * setters, and hands finished geometry to its caller through RenderBuffers. The macro block at the
 * top of the class registers the same members by name, split into stored and run-time state.
 * ObtainTextRenderer yields the object the text is drawn with, and GetVerticalAlignOffset takes
 * such a renderer, so one has to exist before the vertical offset can be worked out. The
 * overridden engine messages and Invalidate are the points where the base control drives the
 * label.
 */
#pragma once
// The kit's text control: one localizable text over an optional atlas background. The font's renderer lays the
// text out; the label only configures it. It can size itself to its text, scales the text with the control or
// the screen and aligns it vertically inside its padding. Two buffers: background (with embedded sprites) and text.

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfFontRendererBase.h"


namespace GuiKit {

class dfLabel : public dfControl, public IDFMultiBufferControl
{
    // These lists repeat the member names declared below, so a renamed or added member has to be
    // changed in both places. The render buffers, the event and startSize are registered as not
    // serialized: they are run-time state and must not be relied on to come back with a stored
    // label.
    VELMO_SCRIPT("", dfLabel, dfControl)
    VELMO_INTERFACES(IDFMultiBufferControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, font, backgroundSprite, text, padding, tabStops)
    VELMO_FIELDS(managed::kFieldNotSerialized, textRenderData, buffers, TextChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, backgroundColor, autoSize, autoHeight, wordWrap, bottomColor, align,
        vertAlign, textScale, textScaleMode, charSpacing, colorizeSymbols, processMarkup, outline, outlineWidth,
        enableGradient, outlineColor, shadow, shadowColor, shadowOffset, tabSize)
    VELMO_FIELDS(managed::kFieldNotSerialized, startSize)
    VELMO_PROPERTIES(Atlas, Font, BackgroundSprite, BackgroundColor, Text, Padding)
    VELMO_GETTERS(TabStops)
    VELMO_PROPERTIES(AutoSize, AutoHeight, WordWrap, BottomColor, TextAlignment, VerticalAlignment, TextScale,
        TextScaleMode, CharacterSpacing, ColorizeSymbols, ProcessMarkup, Outline, OutlineSize, UseGradient,
        OutlineColor, Shadow, ShadowColor, ShadowOffset, TabSize)
    VELMO_EVENTS(TextChanged)
    VELMO_METHODS(RenderBuffers)

    using TextChangedHandler = dfPropertyChangedEventHandler<managed::Ref<managed::String>>;
    using TabStopList = dfList<int32_t>;

    dfLabel();

    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<dfAbstractFont> get_Font();
    void set_Font(managed::Ref<dfAbstractFont> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    VelmoEngine::Color32 get_BackgroundColor() { return backgroundColor; }
    void set_BackgroundColor(VelmoEngine::Color32 value);
    managed::Ref<managed::String> get_Text() { return text; }
    void set_Text(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    // Hands out the list itself, not a copy, and has no setter beside it. A caller that edits the
    // returned list changes the label's tab stops without any Invalidate being made here.
    managed::Ref<TabStopList> get_TabStops() { return tabStops; }
    bool get_AutoSize() { return autoSize; }
    void set_AutoSize(bool value);
    // autoSize wins over autoHeight. With both flags true this returns false, although the stored
    // autoHeight is still true and shows again once autoSize is false. Code that needs the raw
    // flag has to read the field.
    bool get_AutoHeight() { return autoHeight && !autoSize; }
    void set_AutoHeight(bool value);
    bool get_WordWrap() { return wordWrap; }
    void set_WordWrap(bool value);
    VelmoEngine::Color32 get_BottomColor() { return bottomColor; }
    void set_BottomColor(VelmoEngine::Color32 value);
    dfTextAlignment get_TextAlignment() { return align; }
    void set_TextAlignment(dfTextAlignment value);
    dfVerticalAlignment get_VerticalAlignment() { return vertAlign; }
    void set_VerticalAlignment(dfVerticalAlignment value);
    float get_TextScale() { return textScale; }
    void set_TextScale(float value);
    dfTextScaleMode get_TextScaleMode() { return textScaleMode; }
    void set_TextScaleMode(dfTextScaleMode value);
    int32_t get_CharacterSpacing() { return charSpacing; }
    void set_CharacterSpacing(int32_t value);
    bool get_ColorizeSymbols() { return colorizeSymbols; }
    void set_ColorizeSymbols(bool value);
    bool get_ProcessMarkup() { return processMarkup; }
    void set_ProcessMarkup(bool value);
    bool get_Outline() { return outline; }
    void set_Outline(bool value);
    int32_t get_OutlineSize() { return outlineWidth; }
    void set_OutlineSize(int32_t value);
    bool get_UseGradient() { return enableGradient; }
    void set_UseGradient(bool value);
    VelmoEngine::Color32 get_OutlineColor() { return outlineColor; }
    void set_OutlineColor(VelmoEngine::Color32 value);
    bool get_Shadow() { return shadow; }
    void set_Shadow(bool value);
    VelmoEngine::Color32 get_ShadowColor() { return shadowColor; }
    void set_ShadowColor(VelmoEngine::Color32 value);
    VelmoEngine::Vector2 get_ShadowOffset() { return shadowOffset; }
    void set_ShadowOffset(VelmoEngine::Vector2 value);
    int32_t get_TabSize() { return tabSize; }
    void set_TabSize(int32_t value);

    void add_TextChanged(managed::Ref<TextChangedHandler> handler) { TextChanged.Add(handler); }
    void remove_TextChanged(managed::Ref<TextChangedHandler> handler) { TextChanged.Remove(handler); }

    // IDFMultiBufferControl: background buffer, then text buffer; null without atlas, font or own visibility.
    managed::Ref<dfList<managed::Ref<dfRenderData>>> RenderBuffers() override;

    void Update() override;
    void OnEnable() override;
    void Awake() override;
    void OnLocalize() override;
    VelmoEngine::Vector2 CalculateMinimumSize() override;
    void Invalidate() override;

    // Internal steps, public for the tests that check what the renderer is given.
    managed::Ref<dfFontRendererBase> ObtainTextRenderer();
    // Kept apart from textScale, which holds the user's own factor; this is the further factor
    // that depends on textScaleMode.
    float GetTextScaleMultiplier();

protected:
    // Virtual like OnTextChanged, so a derived label can replace the background or react to new
    // text without overriding RenderBuffers as a whole.
    virtual void RenderBackground();
    virtual void OnTextChanged();

public:
    // The fields are public, so they can be written directly, but such a write bypasses the setter
    // and whatever checking or redrawing it does. Change a live label through its set_ methods.
    managed::Ref<dfAtlas> atlas;
    managed::Ref<dfAbstractFont> font;
    // Holds a sprite name and not a sprite, so it has a meaning only together with an atlas that
    // contains an entry of that name.
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<managed::String> text;
    managed::Ref<VelmoEngine::RectOffset> padding;
    managed::Ref<TabStopList> tabStops;
    // This is the text half of the output. The background half is not declared here; it uses the
    // buffer inherited from the base control.
    managed::Ref<dfRenderData> textRenderData;
    managed::Ref<dfList<managed::Ref<dfRenderData>>> buffers;
    Event<managed::Ref<managed::String>> TextChanged;
    VelmoEngine::Color32 backgroundColor{255, 255, 255, 255};
    bool autoSize = false;
    bool autoHeight = false;
    bool wordWrap = false;
    VelmoEngine::Color32 bottomColor{255, 255, 255, 255};
    dfTextAlignment align = dfTextAlignment::Left;
    dfVerticalAlignment vertAlign = dfVerticalAlignment::Top;
    float textScale = 1.0f;
    dfTextScaleMode textScaleMode = dfTextScaleMode::None;
    int32_t charSpacing = 0;
    bool colorizeSymbols = false;
    bool processMarkup = false;
    bool outline = false;
    int32_t outlineWidth = 1;
    bool enableGradient = false;
    VelmoEngine::Color32 outlineColor{0, 0, 0, 255};
    bool shadow = false;
    VelmoEngine::Color32 shadowColor{0, 0, 0, 255};
    VelmoEngine::Vector2 shadowOffset{1.0f, -1.0f};
    int32_t tabSize = 48;
    // Starts at zero and is not serialized, so it carries no usable size until run-time code has
    // filled it in.
    VelmoEngine::Vector2 startSize{0.0f, 0.0f};

private:
    VelmoEngine::Vector2 GetAutoSizeDefault();
    // Needs a renderer that is already configured, since the height of the laid-out text depends
    // on font, scale and wrapping.
    VelmoEngine::Vector3 GetVerticalAlignOffset(const managed::Ref<dfFontRendererBase>& renderer);
    void ResetRenderBuffers();
    bool IsSizeZero();
};

} // namespace GuiKit
