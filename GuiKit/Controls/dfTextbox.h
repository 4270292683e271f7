/*
 * Holds one string, a caret index and a pair of selection bounds, and offers the calls and input
 * overrides that work on them. Properties are get_/set_ pairs over fields that are themselves
 * public, so a direct write to a field skips whatever its setter does beyond storing the value.
 * Drawing goes out through RenderBuffers, with private helpers for the text, the selection and the
 * caret. Subclasses hook in at the protected virtual methods, and outside code through the five
 * events. The on-screen keyboard is static, so it is state that all instances have in common.
 */
#pragma once
// The kit's single-line text entry: a caret that blinks while focused, a selection band, password masking, a
// maximum length, read-only mode, horizontal scrolling that keeps the caret visible and three alignments. Pointer
// input places the caret and selects; on the device the on-screen keyboard brings the text. Two buffers: atlas
// (background, band or caret) and text.

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfInteractiveBase.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfFontRendererBase.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Enumerator.h"
#include "ScriptApi/Device/Device.h"

namespace GuiKit {

// The interactive base supplies the input and focus handlers overridden below, while the second
// base lets the control hand its renderer a list of render data objects instead of a single one.
class dfTextbox : public dfInteractiveBase, public IDFMultiBufferControl
{
    // The lists that follow split the fields by storage. Those marked as serialized are the
    // settings kept with the control, while caret, selection, scroll position, widths and render
    // data are marked as not serialized and so start again from their initialisers. A new field
    // has to be put in one of these groups to be described to the script layer like its
    // neighbours.
    VELMO_SCRIPT("", dfTextbox, dfInteractiveBase)
    VELMO_INTERFACES(IDFMultiBufferControl)
    VELMO_FIELDS(managed::kFieldSerializeField, font, passwordChar, text, selectionSprite, padding)
    VELMO_FIELDS(managed::kFieldNotSerialized, charWidths, undoText, textRenderData, buffers, ReadOnlyChanged,
        PasswordCharacterChanged, TextChanged, TextSubmitted, TextCancelled)
    VELMO_FIELDS(managed::kFieldSerializeField, acceptsTab, displayAsPassword, readOnly, textColor,
        selectionBackground, cursorColor, textScale, textScaleMode, cursorBlinkTime, cursorWidth, maxLength,
        selectOnFocus, shadow, shadowColor, shadowOffset, useMobileKeyboard, mobileKeyboardType, mobileAutoCorrect,
        mobileHideInputField, mobileKeyboardTrigger, textAlign)
    VELMO_FIELDS(managed::kFieldNotSerialized, startSize, selectionStart, selectionEnd, mouseSelectionAnchor,
        scrollIndex, cursorIndex, leftOffset, cursorShown, whenGotFocus, tripleClickTimer)
    VELMO_STATIC_FIELDS(managed::kFieldNotSerialized, mobileKeyboard)
    VELMO_PROPERTIES(Font, Text, MaxLength, PasswordCharacter, IsPasswordField, ReadOnly, Shadow, TextAlignment,
        TextColor, SelectionColor, CursorColor, TextScaleMode, ShadowColor, ShadowOffset, SelectionSprite, TextScale,
        Padding, SelectionStart, SelectionEnd)
    VELMO_GETTERS(SelectionLength, SelectedText)
    VELMO_PROPERTIES(CursorIndex, SelectOnFocus, CursorBlinkTime, CursorWidth, UseMobileKeyboard, MobileKeyboardType,
        MobileAutoCorrect, MobileHideInputField, MobileKeyboardTrigger, AcceptsTab)
    VELMO_GETTERS(CharacterWidths)
    VELMO_EVENTS(TextChanged, ReadOnlyChanged, PasswordCharacterChanged, TextSubmitted, TextCancelled)
    VELMO_METHODS(ClearSelection, SelectAll, DeleteSelection, MoveToStart, MoveToEnd, SelectToEnd, PasteAtCursor,
        RenderBuffers, MakeCursorBlink)

    using TextHandler = dfPropertyChangedEventHandler<managed::Ref<managed::String>>;
    using BoolHandler = dfPropertyChangedEventHandler<bool>;
    using FloatArray = managed::Array<float>;

    dfTextbox();

    managed::Ref<dfAbstractFont> get_Font();
    void set_Font(managed::Ref<dfAbstractFont> value);
    // Returns the stored string even while displayAsPassword is set. Masking is a matter of
    // display and has its own helper, PasswordDisplayText, so callers read here what was really
    // entered.
    managed::Ref<managed::String> get_Text() { return text; }
    void set_Text(managed::Ref<managed::String> value);
    int32_t get_MaxLength() { return maxLength; }
    void set_MaxLength(int32_t value);
    managed::Ref<managed::String> get_PasswordCharacter() { return passwordChar; }
    void set_PasswordCharacter(managed::Ref<managed::String> value);
    bool get_IsPasswordField() { return displayAsPassword; }
    void set_IsPasswordField(bool value);
    bool get_ReadOnly() { return readOnly; }
    void set_ReadOnly(bool value);
    bool get_Shadow() { return shadow; }
    void set_Shadow(bool value);
    dfTextAlignment get_TextAlignment() { return textAlign; }
    void set_TextAlignment(dfTextAlignment value);
    VelmoEngine::Color32 get_TextColor() { return textColor; }
    void set_TextColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_SelectionColor() { return selectionBackground; }
    void set_SelectionColor(VelmoEngine::Color32 value);
    VelmoEngine::Color32 get_CursorColor() { return cursorColor; }
    void set_CursorColor(VelmoEngine::Color32 value);
    dfTextScaleMode get_TextScaleMode() { return textScaleMode; }
    void set_TextScaleMode(dfTextScaleMode value);
    VelmoEngine::Color32 get_ShadowColor() { return shadowColor; }
    void set_ShadowColor(VelmoEngine::Color32 value);
    VelmoEngine::Vector2 get_ShadowOffset() { return shadowOffset; }
    void set_ShadowOffset(VelmoEngine::Vector2 value);
    managed::Ref<managed::String> get_SelectionSprite() { return selectionSprite; }
    void set_SelectionSprite(managed::Ref<managed::String> value);
    float get_TextScale() { return textScale; }
    void set_TextScale(float value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    int32_t get_SelectionStart() { return selectionStart; }
    void set_SelectionStart(int32_t value);
    int32_t get_SelectionEnd() { return selectionEnd; }
    void set_SelectionEnd(int32_t value);
    // Counts from start to end with the end exclusive: a start of 2 and an end of 5 give 3, and
    // equal bounds give 0, meaning nothing is selected. The result is a true length only while the
    // start does not exceed the end, because nothing here swaps or clamps the two.
    int32_t get_SelectionLength() { return selectionEnd - selectionStart; }
    managed::Ref<managed::String> get_SelectedText();
    int32_t get_CursorIndex() { return cursorIndex; }
    // Goes through the private SetCursorIndex instead of storing the number, unlike the plain
    // setters after it. Writing the cursorIndex field directly bypasses that step.
    void set_CursorIndex(int32_t value) { SetCursorIndex(value); }
    bool get_SelectOnFocus() { return selectOnFocus; }
    // From here to AcceptsTab the setters only store their value: they check no range, raise no
    // event and ask for no redraw. The new value therefore counts from the next time some code
    // reads the field.
    void set_SelectOnFocus(bool value) { selectOnFocus = value; }
    float get_CursorBlinkTime() { return cursorBlinkTime; }
    // The time is one phase, not a full cycle: at the default of 0.45 the caret is shown for 0.45
    // and hidden for 0.45, so it repeats every 0.9. Zero and negative values are stored as given.
    void set_CursorBlinkTime(float value) { cursorBlinkTime = value; }
    int32_t get_CursorWidth() { return cursorWidth; }
    void set_CursorWidth(int32_t value) { cursorWidth = value; }
    bool get_UseMobileKeyboard() { return useMobileKeyboard; }
    void set_UseMobileKeyboard(bool value) { useMobileKeyboard = value; }
    VelmoEngine::TouchScreenKeyboardType get_MobileKeyboardType() { return mobileKeyboardType; }
    void set_MobileKeyboardType(VelmoEngine::TouchScreenKeyboardType value) { mobileKeyboardType = value; }
    bool get_MobileAutoCorrect() { return mobileAutoCorrect; }
    void set_MobileAutoCorrect(bool value) { mobileAutoCorrect = value; }
    bool get_MobileHideInputField() { return mobileHideInputField; }
    void set_MobileHideInputField(bool value) { mobileHideInputField = value; }
    dfMobileKeyboardTrigger get_MobileKeyboardTrigger() { return mobileKeyboardTrigger; }
    void set_MobileKeyboardTrigger(dfMobileKeyboardTrigger value) { mobileKeyboardTrigger = value; }
    bool get_AcceptsTab() { return acceptsTab; }
    void set_AcceptsTab(bool value) { acceptsTab = value; }
    // Hands out the reference to the control's own array, not a copy. A caller should treat it as
    // read-only, since writing an element changes the widths the control itself holds.
    managed::Ref<FloatArray> get_CharacterWidths() { return charWidths; }

    // The alias used by each pair must match the value type of its event field: TextHandler for
    // the four events that carry a string, BoolHandler for ReadOnlyChanged, which carries the new
    // flag. Changing an event's type means changing its add and remove methods as well.
    void add_TextChanged(managed::Ref<TextHandler> h) { TextChanged.Add(h); }
    void remove_TextChanged(managed::Ref<TextHandler> h) { TextChanged.Remove(h); }
    void add_ReadOnlyChanged(managed::Ref<BoolHandler> h) { ReadOnlyChanged.Add(h); }
    void remove_ReadOnlyChanged(managed::Ref<BoolHandler> h) { ReadOnlyChanged.Remove(h); }
    void add_PasswordCharacterChanged(managed::Ref<TextHandler> h) { PasswordCharacterChanged.Add(h); }
    void remove_PasswordCharacterChanged(managed::Ref<TextHandler> h) { PasswordCharacterChanged.Remove(h); }
    void add_TextSubmitted(managed::Ref<TextHandler> h) { TextSubmitted.Add(h); }
    void remove_TextSubmitted(managed::Ref<TextHandler> h) { TextSubmitted.Remove(h); }
    void add_TextCancelled(managed::Ref<TextHandler> h) { TextCancelled.Add(h); }
    void remove_TextCancelled(managed::Ref<TextHandler> h) { TextCancelled.Remove(h); }

    // The editing interface for callers (the control binds no key to it).
    void ClearSelection();
    void SelectAll();
    void DeleteSelection();
    // This and the other character-wise and word-wise calls are not named in the VELMO_METHODS
    // list above, whereas ClearSelection, SelectAll and DeleteSelection are. C++ callers see no
    // difference, but a lookup that relies on that list will not find them.
    void DeletePreviousChar();
    void DeleteNextChar();
    void DeletePreviousWord();
    void DeleteNextWord();
    void MoveToPreviousChar();
    void MoveToNextChar();
    void MoveToStart();
    void MoveToEnd();
    void MoveToPreviousWord();
    void MoveToNextWord();
    void SelectPreviousChar();
    void SelectNextChar();
    void SelectPreviousWord();
    void SelectNextWord();
    void SelectToStart();
    void SelectToEnd();
    void SelectWordAtIndex(int32_t index);
    // Wants the whole key event, not a bare character. Code that has only a string to add can use
    // PasteAtCursor, which takes one directly.
    void InsertCharacter(managed::Ref<dfKeyEventArgs> args);
    void PasteAtCursor(managed::Ref<managed::String> clipData);
    void CopySelectionToClipboard();
    void CutSelectionToClipboard();
    int32_t FindNextWord(int32_t index);
    int32_t FindPreviousWord(int32_t index);

    managed::Ref<dfList<managed::Ref<dfRenderData>>> RenderBuffers() override;

    void Update() override;
    void OnEnable() override;
    void Awake() override;
    void OnLeaveFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnEnterFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnTabKeyPressed(managed::Ref<dfKeyEventArgs> args) override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnKeyPress(managed::Ref<dfKeyEventArgs> args) override;
    void OnDoubleClick(managed::Ref<dfMouseEventArgs> args) override;
    void OnClick(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;

    float GetTextScaleMultiplier();
    int32_t GetCharIndexAtPointer(managed::Ref<dfMouseEventArgs> args);
    // The caret blink routine: shows the caret, toggles it every CursorBlinkTime while focus stays inside.
    managed::Ref<managed::IEnumerator> MakeCursorBlink();

    // The one on-screen keyboard all text boxes share (null when none is open).
    static inline managed::Ref<VelmoEngine::TouchScreenKeyboard> mobileKeyboard;

protected:
    // These five are virtual so that a subclass can react to the matching change. An override
    // replaces the body completely, so it has to call the base version if the behaviour of the
    // text box itself is to be kept.
    virtual void OnCancel();
    virtual void OnSubmit();
    virtual void OnPasswordCharacterChanged();
    virtual void OnReadOnlyChanged();
    virtual void OnTextChanged();

public:
    // The reference members down to buffers have no initialiser, so on a new control they are null
    // until something sets them. Code that reads a field directly, not through its getter, has to
    // allow for that.
    managed::Ref<dfAbstractFont> font;
    managed::Ref<managed::String> passwordChar;
    managed::Ref<managed::String> text;
    managed::Ref<managed::String> selectionSprite;
    managed::Ref<VelmoEngine::RectOffset> padding;
    managed::Ref<FloatArray> charWidths;
    managed::Ref<managed::String> undoText;
    managed::Ref<dfRenderData> textRenderData;
    managed::Ref<dfList<managed::Ref<dfRenderData>>> buffers;
    Event<bool> ReadOnlyChanged;
    Event<managed::Ref<managed::String>> PasswordCharacterChanged;
    Event<managed::Ref<managed::String>> TextChanged;
    Event<managed::Ref<managed::String>> TextSubmitted;
    Event<managed::Ref<managed::String>> TextCancelled;
    bool acceptsTab = false;
    bool displayAsPassword = false;
    bool readOnly = false;
    // Initialisers in this block are the settings of a newly made text box. The colours are
    // opaque, with an alpha of 255: white text and caret over a blue selection band.
    VelmoEngine::Color32 textColor{255, 255, 255, 255};
    VelmoEngine::Color32 selectionBackground{0, 105, 210, 255};
    VelmoEngine::Color32 cursorColor{255, 255, 255, 255};
    float textScale = 1.0f;
    dfTextScaleMode textScaleMode = dfTextScaleMode::None;
    float cursorBlinkTime = 0.45f;
    int32_t cursorWidth = 1;
    // The limit applies unless a caller sets another one; read and change it through the MaxLength
    // property, whose setter is not a plain store like that of CursorWidth.
    int32_t maxLength = 1024;
    bool selectOnFocus = false;
    bool shadow = false;
    VelmoEngine::Color32 shadowColor{0, 0, 0, 255};
    VelmoEngine::Vector2 shadowOffset{1.0f, -1.0f};
    // The on-screen keyboard is off by default, and its trigger below starts as Manual. A text box
    // meant for a touch device therefore needs both settings looked at, not just one.
    bool useMobileKeyboard = false;
    VelmoEngine::TouchScreenKeyboardType mobileKeyboardType = VelmoEngine::TouchScreenKeyboardType::Default;
    bool mobileAutoCorrect = false;
    bool mobileHideInputField = false;
    dfMobileKeyboardTrigger mobileKeyboardTrigger = dfMobileKeyboardTrigger::Manual;
    dfTextAlignment textAlign = dfTextAlignment::Left;
    VelmoEngine::Vector2 startSize{0.0f, 0.0f};
    // Both bounds and the caret start at 0, which is a valid state for an empty text as well: the
    // length is 0, so nothing is selected. Code that changes one of them has to keep all three
    // within the current text.
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    int32_t mouseSelectionAnchor = 0;
    int32_t scrollIndex = 0;
    int32_t cursorIndex = 0;
    float leftOffset = 0.0f;
    bool cursorShown = false;
    float whenGotFocus = 0.0f;
    float tripleClickTimer = 0.0f;

private:
    void SetCursorIndex(int32_t index);
    // Takes its string by value, so the new text owns its characters. A caller can build it from
    // pieces of TextChars and pass it on without it depending on the string that is being
    // replaced.
    void ReplaceText(std::u16string value);
    int32_t Length() const;
    // A view owns nothing: use it at once and fetch it again after the text has changed, because
    // it still points at the characters of the old string. It counts UTF-16 units, so a character
    // outside the basic plane, such as an emoji, takes two positions.
    std::u16string_view TextChars() const;
    managed::Ref<managed::String> PasswordDisplayText();
    void ShowKeyboard();
    void RenderText(const managed::Ref<dfRenderData>& buffer);
    void RenderSelection(int32_t first, const managed::Ref<FloatArray>& widths, float offset);
    void RenderCaret(int32_t first, int32_t caret, const managed::Ref<FloatArray>& widths, float offset);
    // Both arrays are taken by reference with their size in the type, so passing a pointer or an
    // array of any length but four does not compile. Corner i belongs with coordinate i.
    void AppendQuad(const VelmoEngine::Vector3 (&corners)[4], VelmoEngine::Color32 color,
                    const VelmoEngine::Vector2 (&uvs)[4]);
};

} // namespace GuiKit
