/*
 * Draws and runs immediate-mode controls: labels, boxes, textures, buttons, toggles, text fields
 * and windows. The short overloads wrap text or an image in a Content, take a style from the
 * current skin and end in a fuller form. That form either hands the work to an engine call or
 * reads the current event itself, as repeat buttons and text fields do. Controls are called again
 * for each event, and the control id links those calls. Skin and text-field state is static and
 * shared, and DeclareGUIClass has to run before the controls to fill their id hints.
 */
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/SliderHandler.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUIControlCalls.h"
#include "ScriptApi/GUI/GUIStateCalls.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/Graphics.h"

#include "Platform/Managed/ClassBuilder.h"

#include <algorithm>
#include <string>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

using Str = GUI::Str;
using Tex = GUI::Tex;
using Content = GUI::Content;
using Style = GUI::Style;
using Skin = GUI::Skin;
using WindowFunctionRef = GUI::WindowFunctionRef;

float GUI::s_ScrollStepSize = 10.0f;
// Id of the text field pressed last, or -1 before the first press. DoTextField uses it to find the
// field whose keyboard must be dropped when another one is pressed.
int32_t GUI::s_HotTextField = -1;
int32_t GUI::s_ScrollControlID = 0;
// The hints stay 0 until DeclareGUIClass hashes a name into each. They go to GetControlID so that
// control kinds start from different values.
int32_t GUI::s_BoxHint = 0;
int32_t GUI::s_RepeatButtonHint = 0;
int32_t GUI::s_ToggleHint = 0;
int32_t GUI::s_ButtonGridHint = 0;
int32_t GUI::s_SliderHint = 0;
int32_t GUI::s_BeginGroupHint = 0;
int32_t GUI::s_ScrollViewHint = 0;
managed::DateTime GUI::s_ScrollRepeatTime;
int32_t GUI::s_ScrollRepeatSide = 0;
// Null until a skin is first set, which is why SkinStyle has a fallback. Outside code should go
// through get_skin and set_skin, which also check that a GUI pass is running.
Skin GUI::s_Skin;

namespace {

// The current event's type (not the per-control one); ignore when there is no event.
EventType CurrentType()
{
    Ref<Event> event = Event::get_current();
    // With no event, ignore matches neither repaint nor a mouse type, so the code that draws or
    // takes a press does not run.
    return event ? event->get_type() : EventType::ignore;
}

bool IsRepaint() { return CurrentType() == EventType::repaint; }

bool CurrentEventContains(const Rect& position)
{
    Ref<Event> event = Event::get_current();
    // The null test has to come first: without an event the answer is false and the mouse position
    // is not read.
    return event && position.Contains(event->get_mousePosition());
}

void UseCurrentEvent()
{
    if (Ref<Event> event = Event::get_current())
        event->Use();
}

// The label, button and toggle engine calls take the native address kept in the managed style, and
// a null style becomes 0. The window calls take the managed style itself.
intptr_t NativeStyle(const Style& style) { return style ? reinterpret_cast<intptr_t>(style->m_Ptr) : 0; }

// Counts UTF-16 units, not characters, so a character outside the basic plane counts as two. Null
// text counts as 0.
int32_t Length(const Str& text) { return text ? static_cast<int32_t>(text->GetChars().size()) : 0; }

// The text cut to its first maxLength units; a negative limit keeps it whole.
Str CutToLength(const Str& text, int32_t maxLength)
{
    // With a limit of 3, a text of 5 units goes on to substr(0, 3), while one of 3 units comes
    // back as the same reference. Null text returns here for any limit. Without the negative test,
    // null text with a limit of -1 would be dereferenced below, since 0 <= -1 is false.
    if (maxLength < 0 || Length(text) <= maxLength)
        return text;
    return managed::String::FromUtf16(text->GetChars().substr(0, static_cast<size_t>(maxLength)));
}

Str TextOf(const Content& content) { return content ? content->m_Text : nullptr; }

// The skin's style for a default-style form; the skin getter checks that a pass runs.
Style SkinStyle(Style (GUISkin::*getter)() const)
{
    Skin skin = GUI::get_skin();
    // The getter is a pointer to member, so one helper serves all the default styles. With no skin
    // set, the caller gets the none style instead of a null one.
    return skin ? ((*skin).*getter)() : GUIStyle::get_none();
}

// These helpers look the style up at each call, so a skin change between two controls takes effect
// from the next one.
Style BoxStyle() { return SkinStyle(&GUISkin::get_box); }
Style LabelStyle() { return SkinStyle(&GUISkin::get_label); }
Style ButtonStyle() { return SkinStyle(&GUISkin::get_button); }
Style ToggleStyle() { return SkinStyle(&GUISkin::get_toggle); }
Style TextFieldStyle() { return SkinStyle(&GUISkin::get_textField); }
Style TextAreaStyle() { return SkinStyle(&GUISkin::get_textArea); }
Style WindowStyle() { return SkinStyle(&GUISkin::get_window); }

// Source and screen rectangles of a texture of imageAspect drawn into position; false for an unknown mode.
bool ScaledTextureRects(const Rect& position, ScaleMode scaleMode, float imageAspect, Rect& screenRect,
                        Rect& sourceRect)
{
    // Comparing the two aspects tells which axis has room to spare: a larger destAspect means the
    // position is wider in shape than the image.
    const float destAspect = position.width / position.height;
    switch (scaleMode)
    {
    case ScaleMode::StretchToFill:
        screenRect = position;
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    case ScaleMode::ScaleAndCrop:
        screenRect = position;
        if (destAspect > imageAspect)
        {
            // The position is the wider one, so top and bottom are cropped. For a 200 by 100
            // position and a square image, s is 1 / 2 = 0.5 and the source is (0, 0.25, 1, 0.5),
            // the middle half of the height.
            const float s = imageAspect / destAspect;
            sourceRect = Rect(0.0f, (1.0f - s) * 0.5f, 1.0f, s);
        }
        else
        {
            // The image is the wider one, so its sides are cropped. A square position and an image
            // of aspect 2 give s = 0.5 and the source (0.25, 0, 0.5, 1).
            const float s = destAspect / imageAspect;
            sourceRect = Rect(0.5f - s * 0.5f, 0.0f, s, 1.0f);
        }
        return true;
    case ScaleMode::ScaleToFit:
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        if (destAspect > imageAspect)
        {
            // Full height, with equal gaps left and right. A 200 by 100 position at x = 0 and a
            // square image give s = 0.5, x = 200 * 0.5 * 0.5 = 50 and a width of 100.
            const float s = imageAspect / destAspect;
            screenRect = Rect(position.x + position.width * (1.0f - s) * 0.5f, position.y, s * position.width,
                              position.height);
        }
        else
        {
            // Full width, with equal gaps above and below. A 100 by 100 position at y = 0 and an
            // image of aspect 2 give s = 0.5, y = 25 and a height of 50.
            const float s = destAspect / imageAspect;
            screenRect = Rect(position.x, position.y + position.height * (1.0f - s) * 0.5f, position.width,
                              s * position.height);
        }
        return true;
    }
    // Neither rectangle has been written on this path, so a caller must not read them after false.
    return false;
}

// Both callers test for repaint first; this function does not. The GUI color is read at the time
// of drawing, so a set_color made before the control tints the texture, and alphaBlend just picks
// the material.
void DrawTextureRecord(const Rect& screenRect, const Tex& image, const Rect& sourceRect, bool alphaBlend)
{
    InternalDrawTextureArguments arguments;
    arguments.screenRect = screenRect;
    arguments.texture = image;
    arguments.sourceRect = sourceRect;
    arguments.color = Color32::op_Implicit(GUI::get_color());
    arguments.mat = alphaBlend ? GUI::get_blendMaterial() : GUI::get_blitMaterial();
    Graphics::DrawTexture(arguments);
}

// The window functions' skin: the given one, else the default.
void SetSkin(Skin value)
{
    // The default is put in before the store, so setting no skin resets the GUI to the default
    // one. The default may itself be null, hence the second test before MakeCurrent.
    if (IsNone(value))
        value = GUIUtility::GetDefaultSkin();
    GUI::s_Skin = value;
    if (value)
        value->MakeCurrent();
}

} // namespace

// ---- state

Skin GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return s_Skin;
}

void GUI::set_skin(Skin value)
{
    GUIUtility::CheckOnGUI();
    SetSkin(std::move(value));
}

Color GUI::get_color()
{
    Color value;
    // The engine hands structs back through a pointer, so the local has to exist before the call.
    // The other color getters and the window calls follow the same pattern.
    ec::GUI_INTERNAL_get_color(&value);
    return value;
}
void GUI::set_color(Color value) { ec::GUI_INTERNAL_set_color(&value); }
Color GUI::get_backgroundColor()
{
    Color value;
    ec::GUI_INTERNAL_get_backgroundColor(&value);
    return value;
}
void GUI::set_backgroundColor(Color value) { ec::GUI_INTERNAL_set_backgroundColor(&value); }
Color GUI::get_contentColor()
{
    Color value;
    ec::GUI_INTERNAL_get_contentColor(&value);
    return value;
}
void GUI::set_contentColor(Color value) { ec::GUI_INTERNAL_set_contentColor(&value); }
bool GUI::get_changed() { return ec::GUI_get_changed(); }
void GUI::set_changed(bool value) { ec::GUI_set_changed(value); }
bool GUI::get_enabled() { return ec::GUI_get_enabled(); }
void GUI::set_enabled(bool value) { ec::GUI_set_enabled(value); }
int32_t GUI::get_depth() { return ec::GUI_get_depth(); }
void GUI::set_depth(int32_t value) { ec::GUI_set_depth(value); }

// The matrix is kept by GUIClip and not in a static here, so BeginWindows has to read it and set
// it again around its engine call.
Matrix4x4 GUI::get_matrix() { return GUIClip::GetMatrix(); }
void GUI::set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }

Str GUI::get_tooltip()
{
    Str tooltip = ec::GUI_Internal_GetTooltip();
    // Callers get an empty string instead of null here, whereas get_mouseTooltip passes on
    // whatever the engine returns.
    return tooltip ? tooltip : managed::String::FromUtf8("");
}
void GUI::set_tooltip(Str value) { ec::GUI_Internal_SetTooltip(value.Get()); }
Str GUI::get_mouseTooltip() { return ec::GUI_Internal_GetMouseTooltip(); }

Ref<Material> GUI::get_blendMaterial() { return As<Material>(ec::GUI_get_blendMaterial()); }
Ref<Material> GUI::get_blitMaterial() { return As<Material>(ec::GUI_get_blitMaterial()); }
bool GUI::get_usePageScrollbars() { return ec::GUI_get_usePageScrollbars(); }
void GUI::InitializeGUIClipTexture() { ec::GUI_InitializeGUIClipTexture(); }
void GUI::InternalRepaintEditorWindow() { ec::GUI_InternalRepaintEditorWindow(); }
void GUI::SetNextControlName(Str name) { ec::GUI_SetNextControlName(name.Get()); }
Str GUI::GetNameOfFocusedControl() { return ec::GUI_GetNameOfFocusedControl(); }
void GUI::FocusControl(Str name) { ec::GUI_FocusControl(name.Get()); }

managed::DateTime GUI::get_scrollRepeatTime() { return s_ScrollRepeatTime; }
void GUI::set_scrollRepeatTime(managed::DateTime value) { s_ScrollRepeatTime = value; }
int32_t GUI::get_scrollRepeatSide() { return s_ScrollRepeatSide; }
void GUI::set_scrollRepeatSide(int32_t value) { s_ScrollRepeatSide = value; }

// ---- labels and boxes

void GUI::Label(Rect position, Str text) { Label(position, GUIContent::TempText(text), LabelStyle()); }
void GUI::Label(Rect position, Tex image) { Label(position, GUIContent::TempImage(image), LabelStyle()); }
void GUI::Label(Rect position, Content content) { Label(position, content, LabelStyle()); }
void GUI::Label(Rect position, Str text, Style style) { Label(position, GUIContent::TempText(text), style); }
void GUI::Label(Rect position, Tex image, Style style) { Label(position, GUIContent::TempImage(image), style); }

void GUI::Label(Rect position, Content content, Style style)
{
    GUIUtility::CheckOnGUI();
    // A null style travels on as 0. Box differs: it calls Draw on the style itself and therefore
    // requires one.
    DoLabel(position, content, NativeStyle(style));
}

void GUI::DoLabel(Rect position, Content content, intptr_t style)
{
    ec::GUI_INTERNAL_CALL_DoLabel(&position, content.Get(), style);
}

void GUI::Box(Rect position, Str text) { Box(position, GUIContent::TempText(text), BoxStyle()); }
void GUI::Box(Rect position, Tex image) { Box(position, GUIContent::TempImage(image), BoxStyle()); }
void GUI::Box(Rect position, Content content) { Box(position, content, BoxStyle()); }
void GUI::Box(Rect position, Str text, Style style) { Box(position, GUIContent::TempText(text), style); }
void GUI::Box(Rect position, Tex image, Style style) { Box(position, GUIContent::TempImage(image), style); }

void GUI::Box(Rect position, Content content, Style style)
{
    GUIUtility::CheckOnGUI();
    // The style is used only on repaint, but checking it on every call reports a missing one at
    // the first event.
    RequireControlArgument(style.Get(), "style");
    // The id is taken for every event and not just for repaint. Ids depend on the sequence of
    // requests in a pass, so skipping one could shift the ids of the controls after it.
    const int32_t id = GUIUtility::GetControlID(s_BoxHint, 2);
    if (IsRepaint())
        style->Draw(position, content, id);
}

// ---- textures

void GUI::DrawTexture(Rect position, Tex image) { DrawTexture(position, image, ScaleMode::StretchToFill, true, 0.0f); }
void GUI::DrawTexture(Rect position, Tex image, ScaleMode scaleMode)
{
    DrawTexture(position, image, scaleMode, true, 0.0f);
}
void GUI::DrawTexture(Rect position, Tex image, ScaleMode scaleMode, bool alphaBlend)
{
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}

void GUI::DrawTexture(Rect position, Tex image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
{
    // Tested before the texture, so a missing texture logs one warning per repaint rather than one
    // for every event.
    if (!IsRepaint())
        return;
    if (!image)
    {
        Debug::LogWarning("DrawTexture: texture is null");
        return;
    }
    // An aspect of 0 means the texture's own. The casts come before the division: 256 by 512 gives
    // 0.5, where integer division would give 0.
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    Rect screenRect, sourceRect;
    if (ScaledTextureRects(position, scaleMode, imageAspect, screenRect, sourceRect))
        DrawTextureRecord(screenRect, image, sourceRect, alphaBlend);
}

bool GUI::CalculateScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& outScreenRect,
                                      Rect& outSourceRect)
{
    // Working on locals leaves the caller's rectangles untouched when the mode is unknown.
    Rect screenRect, sourceRect;
    if (!ScaledTextureRects(position, scaleMode, imageAspect, screenRect, sourceRect))
        return false;
    outScreenRect = screenRect;
    outSourceRect = sourceRect;
    return true;
}

void GUI::DrawTextureWithTexCoords(Rect position, Tex image, Rect texCoords)
{
    DrawTextureWithTexCoords(position, image, texCoords, true);
}

void GUI::DrawTextureWithTexCoords(Rect position, Tex image, Rect texCoords, bool alphaBlend)
{
    // The coordinates are used directly as the source rectangle, with no fitting to the aspect.
    // They are fractions of the texture: (0, 0, 1, 1) is all of it, the same source StretchToFill
    // uses.
    if (IsRepaint())
        DrawTextureRecord(position, image, texCoords, alphaBlend);
}

void GUI::DrawTextureRegion(Rect position, Tex texture, Rect texCoords)
{
    DrawTextureWithTexCoords(position, texture, texCoords, true);
}

// ---- buttons and toggles

bool GUI::Button(Rect position, Str text) { return Button(position, GUIContent::TempText(text), ButtonStyle()); }
bool GUI::Button(Rect position, Tex image) { return Button(position, GUIContent::TempImage(image), ButtonStyle()); }
bool GUI::Button(Rect position, Content content) { return Button(position, content, ButtonStyle()); }
bool GUI::Button(Rect position, Str text, Style style) { return Button(position, GUIContent::TempText(text), style); }
bool GUI::Button(Rect position, Tex image, Style style)
{
    return Button(position, GUIContent::TempImage(image), style);
}

bool GUI::Button(Rect position, Content content, Style style)
{
    GUIUtility::CheckOnGUI();
    // No event is read on this side: the engine call's result is returned as it is, unlike
    // DoRepeatButton, which handles the mouse itself.
    return DoButton(position, content, NativeStyle(style));
}

bool GUI::DoButton(Rect position, Content content, intptr_t style)
{
    return ec::GUI_INTERNAL_CALL_DoButton(&position, content.Get(), style);
}

bool GUI::RepeatButton(Rect position, Str text)
{
    return DoRepeatButton(position, GUIContent::TempText(text), ButtonStyle(), 0);
}
bool GUI::RepeatButton(Rect position, Tex image)
{
    return DoRepeatButton(position, GUIContent::TempImage(image), ButtonStyle(), 0);
}
bool GUI::RepeatButton(Rect position, Content content) { return DoRepeatButton(position, content, ButtonStyle(), 0); }
bool GUI::RepeatButton(Rect position, Str text, Style style)
{
    return DoRepeatButton(position, GUIContent::TempText(text), style, 0);
}
bool GUI::RepeatButton(Rect position, Tex image, Style style)
{
    return DoRepeatButton(position, GUIContent::TempImage(image), style, 0);
}
bool GUI::RepeatButton(Rect position, Content content, Style style)
{
    return DoRepeatButton(position, content, style, 0);
}

// Returns true on each repaint while the button is held with the pointer over it, and once more
// when it is released there. The press itself returns false. The hot control carries the held
// state from one call to the next, so the id must stay the same between events.
bool GUI::DoRepeatButton(Rect position, Content content, Style style, int32_t focus)
{
    GUIUtility::CheckOnGUI();
    RequireControlArgument(style.Get(), "style");
    const int32_t id = GUIUtility::GetControlID(s_RepeatButtonHint, focus, position);
    Ref<Event> event = Event::get_current();
    if (!event)
        return false;
    switch (event->GetTypeForControl(id))
    {
    case EventType::mouseDown:
        if (position.Contains(event->get_mousePosition()))
        {
            // Taking the hot control ties the later repaints and the release to this button. A
            // press outside the rectangle leaves both the hot control and the event for others.
            GUIUtility::set_hotControl(id);
            event->Use();
        }
        return false;
    case EventType::mouseUp:
        if (GUIUtility::get_hotControl() != id)
            return false;
        // The release belongs to the button that took the press, even when the pointer has left
        // it. So the hot control is cleared first, and the position decides only the result:
        // releasing outside gives false.
        GUIUtility::set_hotControl(0);
        event->Use();
        return position.Contains(event->get_mousePosition());
    case EventType::repaint:
        style->Draw(position, content, id);
        // Dragging off the button stops the repeat without giving up the hot control, so dragging
        // back starts it again.
        return id == GUIUtility::get_hotControl() && position.Contains(event->get_mousePosition());
    default:
        return false;
    }
}

bool GUI::Toggle(Rect position, bool value, Str text)
{
    return Toggle(position, value, GUIContent::TempText(text), ToggleStyle());
}
bool GUI::Toggle(Rect position, bool value, Tex image)
{
    return Toggle(position, value, GUIContent::TempImage(image), ToggleStyle());
}
bool GUI::Toggle(Rect position, bool value, Content content) { return Toggle(position, value, content, ToggleStyle()); }
bool GUI::Toggle(Rect position, bool value, Str text, Style style)
{
    return Toggle(position, value, GUIContent::TempText(text), style);
}
bool GUI::Toggle(Rect position, bool value, Tex image, Style style)
{
    return Toggle(position, value, GUIContent::TempImage(image), style);
}

bool GUI::Toggle(Rect position, bool value, Content content, Style style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(s_ToggleHint, 0, position);
    return DoToggle(position, id, value, content, NativeStyle(style));
}

// For callers that already have an id. None is requested here, so the caller must pass the same id
// for this toggle in every event.
bool GUI::Toggle(Rect position, int32_t id, bool value, Content content, Style style)
{
    GUIUtility::CheckOnGUI();
    return DoToggle(position, id, value, content, NativeStyle(style));
}

bool GUI::DoToggle(Rect position, int32_t id, bool value, Content content, intptr_t style)
{
    return ec::GUI_INTERNAL_CALL_DoToggle(&position, id, value, content.Get(), style);
}

// ---- text fields

namespace {

// DoTextField returns nothing and edits the content in place, so the new text is read back from
// it. While the keyboard is open, each repaint returns the text typed so far, not just the final
// one.
Str TextEntry(Rect position, Str text, bool multiline, int32_t maxLength, Style style)
{
    Content content = GUIContent::TempText(text);
    const int32_t id = GUIUtility::GetControlID(1, position);
    GUI::DoTextField(position, id, content, multiline, maxLength, style, nullptr, 0);
    return content->m_Text;
}

} // namespace

Str GUI::TextField(Rect position, Str text) { return TextEntry(position, text, false, -1, TextFieldStyle()); }
Str GUI::TextField(Rect position, Str text, int32_t maxLength)
{
    return TextEntry(position, text, false, maxLength, TextFieldStyle());
}
Str GUI::TextField(Rect position, Str text, Style style) { return TextEntry(position, text, false, -1, style); }
Str GUI::TextField(Rect position, Str text, int32_t maxLength, Style style)
{
    return TextEntry(position, text, true, maxLength, style);
}

Str GUI::TextField(Rect position, Content content, int32_t maxLength, Style style)
{
    // DoTextField writes into the content it is given. Passing an entry made from the text and
    // image keeps those writes, such as the cut to maxLength, out of the caller's object.
    Content entry = GUIContent::TempTextImage(TextOf(content), content ? content->m_Image : nullptr);
    const int32_t id = GUIUtility::GetControlID(1, position);
    DoTextField(position, id, entry, false, maxLength, style, nullptr, 0);
    return entry->m_Text;
}

Str GUI::TextArea(Rect position, Str text) { return TextEntry(position, text, true, -1, TextAreaStyle()); }
Str GUI::TextArea(Rect position, Str text, int32_t maxLength)
{
    return TextEntry(position, text, true, maxLength, TextAreaStyle());
}
Str GUI::TextArea(Rect position, Str text, Style style) { return TextEntry(position, text, true, -1, style); }
Str GUI::TextArea(Rect position, Str text, int32_t maxLength, Style style)
{
    return TextEntry(position, text, false, maxLength, style);
}

Str GUI::PasswordField(Rect position, Str password, char16_t maskChar)
{
    return PasswordField(position, password, maskChar, -1, TextFieldStyle());
}
Str GUI::PasswordField(Rect position, Str password, char16_t maskChar, Style style)
{
    return PasswordField(position, password, maskChar, -1, style);
}
Str GUI::PasswordField(Rect position, Str password, char16_t maskChar, int32_t maxLength)
{
    return PasswordField(position, password, maskChar, maxLength, TextFieldStyle());
}

Str GUI::PasswordField(Rect position, Str password, char16_t maskChar, int32_t maxLength, Style style)
{
    // On repaint and on a press this content holds mask characters, so the real password travels
    // separately as secureText.
    Content content = GUIContent::TempText(PasswordFieldGetStrToShow(password, maskChar));
    const bool wasChanged = get_changed();
    // Cleared so that the flag read after DoTextField speaks for this field alone. The earlier
    // value is merged back below; otherwise a change made by a previous control would be lost.
    set_changed(false);
    const int32_t id = GUIUtility::GetControlID(1);
    DoTextField(position, id, content, false, maxLength, style, password, maskChar);
    const bool nowChanged = get_changed();
    // Without a change the content may hold nothing but mask characters, so the password passed in
    // is returned, whole even if maxLength cut the shown copy. The flag is set when the keyboard
    // is done, and by then the content holds the typed text. Until that point typing is drawn but
    // not returned.
    Str result = nowChanged ? content->m_Text : password;
    set_changed(wasChanged || nowChanged);
    return result;
}

Str GUI::PasswordFieldGetStrToShow(Str password, char16_t maskChar)
{
    const EventType type = CurrentType();
    // Masks are needed where the text is drawn, and a press gets them too. That is why DoTextField
    // must not open the keyboard with the content's text when there is a secureText.
    if (type != EventType::repaint && type != EventType::mouseDown)
        return password;
    // One mask character per UTF-16 unit: a password of 4 units with the mask * gives ****. A null
    // password gives an empty string.
    return managed::String::FromUtf16(std::u16string(static_cast<size_t>(Length(password)), maskChar));
}

void GUI::DoTextField(Rect position, int32_t id, Content content, bool multiline, int32_t maxLength, Style style,
                      Str secureText, char16_t maskChar)
{
    RequireControlArgument(content.Get(), "content");
    RequireControlArgument(style.Get(), "style");
    // The cut comes before the copy into the editor, so both start from the same text. It changes
    // the caller's content even for events that draw nothing.
    content->m_Text = CutToLength(content->m_Text, maxLength);
    GUIUtility::CheckOnGUI();
    // The editor is looked up by control id and so outlasts a single call: the touchKeyboard
    // stored on a press is found again here on later repaints. Its other fields are refilled from
    // the arguments each time, before SyncFocusAndClamp works on them.
    Ref<TextEditor> editor = GUIUtility::GetStateObject<TextEditor>(id);
    editor->content->m_Text = content->m_Text;
    editor->StoreBackup();
    editor->position = position;
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->SyncFocusAndClamp();
    const EventType type = CurrentType();
    if (GUIUtility::get_keyboardControl() == id && type != EventType::layout)
        editor->ScrollToCaretIfPending();

    if (type == EventType::mouseDown)
    {
        // A press elsewhere returns without using the event or giving up this field's focus.
        if (!CurrentEventContains(position))
            return;
        GUIUtility::set_hotControl(id);
        // The previously pressed field drops its keyboard, so its next repaint no longer takes
        // text from it. The -1 test skips this when no field has been pressed yet.
        if (s_HotTextField != -1 && s_HotTextField != id)
            GUIUtility::GetStateObject<TextEditor>(s_HotTextField)->touchKeyboard = nullptr;
        s_HotTextField = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // For a password the content holds mask characters at this moment, and opening with them
        // would make them the text being edited. The last argument marks the entry as secure
        // whenever a secureText was given.
        editor->touchKeyboard = TouchScreenKeyboard::Open(secureText ? secureText : content->m_Text,
                                                          TouchScreenKeyboardType::Default, true, multiline,
                                                          static_cast<bool>(secureText));
        UseCurrentEvent();
        return;
    }
    // Typed text is polled from the keyboard once per repaint below and does not arrive through
    // key events here.
    if (type != EventType::repaint)
        return;
    if (editor->touchKeyboard)
    {
        // The keyboard was opened without a limit, so its text is cut again on every read.
        content->m_Text = CutToLength(editor->touchKeyboard->get_text(), maxLength);
        if (editor->touchKeyboard->get_done())
        {
            // The keyboard is dropped once it is done, so the next repaint shows the caller's text
            // again; a caller that does not store the returned text loses the edit. The changed
            // flag is set here once, not for each typed character.
            editor->touchKeyboard = nullptr;
            set_changed(true);
        }
    }
    Str shownBefore = content->m_Text;
    // The masks are in the content just for the Draw call. Putting the text back afterwards lets
    // PasswordField return what was typed.
    if (secureText)
        content->m_Text = PasswordFieldGetStrToShow(shownBefore, maskChar);
    style->Draw(position, content, id, false);
    content->m_Text = shownBefore;
}

// ---- windows

Rect GUI::Window(int32_t id, Rect clientRect, WindowFunctionRef func, Str text)
{
    // DoWindow does not check for a running pass; the get_skin call in each of these overloads
    // does. The skin is handed over with the window, and CallWindowDelegate takes one to set while
    // the window function runs.
    return DoWindow(id, clientRect, func, GUIContent::TempText(text), WindowStyle(), get_skin(), true);
}
Rect GUI::Window(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image)
{
    return DoWindow(id, clientRect, func, GUIContent::TempImage(image), WindowStyle(), get_skin(), true);
}
Rect GUI::Window(int32_t id, Rect clientRect, WindowFunctionRef func, Content content)
{
    return DoWindow(id, clientRect, func, content, WindowStyle(), get_skin(), true);
}
Rect GUI::Window(int32_t id, Rect clientRect, WindowFunctionRef func, Str text, Style style)
{
    return DoWindow(id, clientRect, func, GUIContent::TempText(text), style, get_skin(), true);
}
Rect GUI::Window(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image, Style style)
{
    return DoWindow(id, clientRect, func, GUIContent::TempImage(image), style, get_skin(), true);
}
Rect GUI::Window(int32_t id, Rect clientRect, WindowFunctionRef func, Content title, Style style)
{
    return DoWindow(id, clientRect, func, title, style, get_skin(), true);
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Str text)
{
    return DoModalWindow(id, clientRect, func, GUIContent::TempText(text), WindowStyle(), get_skin());
}
Rect GUI::ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image)
{
    return DoModalWindow(id, clientRect, func, GUIContent::TempImage(image), WindowStyle(), get_skin());
}
Rect GUI::ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content content)
{
    return DoModalWindow(id, clientRect, func, content, WindowStyle(), get_skin());
}
Rect GUI::ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Str text, Style style)
{
    return DoModalWindow(id, clientRect, func, GUIContent::TempText(text), style, get_skin());
}
Rect GUI::ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Tex image, Style style)
{
    return DoModalWindow(id, clientRect, func, GUIContent::TempImage(image), style, get_skin());
}
Rect GUI::ModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content content, Style style)
{
    return DoModalWindow(id, clientRect, func, content, style, get_skin());
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content title, Style style, Skin skin,
                   bool forceRectOnLayout)
{
    Rect value;
    // The rectangle to use comes back in value and may differ from clientRect, so callers should
    // keep the result and pass it in next time.
    ec::GUI_INTERNAL_CALL_DoWindow(id, &clientRect, func.Get(), title.Get(), style.Get(), skin.Get(),
                                   forceRectOnLayout, &value);
    return value;
}

Rect GUI::DoModalWindow(int32_t id, Rect clientRect, WindowFunctionRef func, Content content, Style style, Skin skin)
{
    Rect value;
    ec::GUI_INTERNAL_CALL_DoModalWindow(id, &clientRect, func.Get(), content.Get(), style.Get(), skin.Get(), &value);
    return value;
}

void GUI::DragWindow(Rect position) { ec::GUI_INTERNAL_CALL_DragWindow(&position); }
// The rectangle is meant to be larger than any usual window, so the whole window acts as the drag
// area.
void GUI::DragWindow() { DragWindow(Rect(0.0f, 0.0f, 10000.0f, 10000.0f)); }
void GUI::BringWindowToFront(int32_t windowID) { ec::GUI_BringWindowToFront(windowID); }
void GUI::BringWindowToBack(int32_t windowID) { ec::GUI_BringWindowToBack(windowID); }
void GUI::FocusWindow(int32_t windowID) { ec::GUI_FocusWindow(windowID); }
void GUI::UnfocusWindow() { ec::GUI_UnfocusWindow(); }

namespace {

// The three references of the shared layout cache, which the window list's callbacks repoint.
struct LayoutCacheState
{
    Ref<LayoutGroup> topGroup;
    Ref<GenericStack> groupStack;
    Ref<LayoutGroup> floatingGroups;

    static LayoutCacheState Save()
    {
        LayoutCacheState state;
        // With no current cache the three references stay null, and there is nothing to save.
        if (const auto& current = GUILayoutUtility::current)
            state = {current->topGroup, current->groupStack, current->floatingGroups};
        return state;
    }
    void Restore() const
    {
        // The current cache is looked up again instead of being remembered from Save, so the
        // references go into whichever cache is current now. With none, nothing is written.
        if (const auto& current = GUILayoutUtility::current)
        {
            current->topGroup = topGroup;
            current->groupStack = groupStack;
            current->floatingGroups = floatingGroups;
        }
    }
};

} // namespace

void GUI::BeginWindows(int32_t skinMode, int32_t editorWindowInstanceID)
{
    (void)skinMode, (void)editorWindowInstanceID;
    // Save before the engine call and restore after it: a window function run through
    // CallWindowDelegate selects another layout cache, and the caller's later layout controls
    // would end up in the wrong groups. The matrix is put back for the same reason.
    const LayoutCacheState layout = LayoutCacheState::Save();
    const Matrix4x4 matrix = get_matrix();
    ec::GUI_Internal_BeginWindows();
    set_matrix(matrix);
    layout.Restore();
}

void GUI::EndWindows()
{
    // The layout references are guarded as in BeginWindows, but here the matrix is left as the
    // engine call leaves it.
    const LayoutCacheState layout = LayoutCacheState::Save();
    ec::GUI_Internal_EndWindows();
    layout.Restore();
}

void GUI::CallWindowDelegate(WindowFunctionRef func, int32_t id, Skin skin, int32_t forceRect, float width,
                             float height, Style style)
{
    // Selected before anything else, so that BeginWindow and the layout controls inside func work
    // on this window's cache and not on the caller's.
    GUILayoutUtility::SelectCache(id, true);
    Skin previous = s_Skin;
    // Read once before func runs, because func may use the event. BeginWindow and Layout then stay
    // paired whatever happens to the event in between.
    const bool layout = CurrentType() == EventType::layout;
    if (layout)
    {
        Ref<GUILayoutOptionArray> options;
        // A forceRect of 0 leaves the options null; any other value passes the given width and
        // height as layout options.
        if (forceRect != 0)
            options = GUILayoutOptionArray::Create({GUILayout::Width(width), GUILayout::Height(height)});
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    set_skin(skin);
    if (func)
        func->Invoke(id);
    // Layout can be computed only after func has added its controls to the window's group.
    if (layout)
        GUILayoutUtility::Layout();
    // The caller's skin comes back through set_skin, which also makes it current again. If there
    // was none before, the default skin is set instead.
    set_skin(previous);
}

void DeclareGUIClass(managed::Image& image)
{
    ClassBuilder<ScaleMode>(image, kNs, "ScaleMode")
        .EnumValue("StretchToFill", ScaleMode::StretchToFill)
        .EnumValue("ScaleAndCrop", ScaleMode::ScaleAndCrop)
        .EnumValue("ScaleToFit", ScaleMode::ScaleToFit);
    ClassBuilder<GUI>(image, kNs, "GUI").Members();
    // The plus sign is how .NET names a nested type, here SnapMode inside TextEditor.
    ClassBuilder<TextEditor::SnapMode>(image, kNs, "TextEditor+SnapMode")
        .EnumValue("SnapToWords", TextEditor::SnapMode::SnapToWords)
        .EnumValue("SnapToLines", TextEditor::SnapMode::SnapToLines);
    ClassBuilder<TextEditor>(image, kNs, "TextEditor").Members();
    // The class initializer: hints of fixed names, one per control kind, and the scroll repeat clock.
    GUI::s_BoxHint = GUIContent::HashString(u"Box");
    GUI::s_RepeatButtonHint = GUIContent::HashString(u"repeatButton");
    GUI::s_ToggleHint = GUIContent::HashString(u"Toggle");
    GUI::s_ButtonGridHint = GUIContent::HashString(u"ButtonGrid");
    GUI::s_SliderHint = GUIContent::HashString(u"Slider");
    GUI::s_BeginGroupHint = GUIContent::HashString(u"BeginGroup");
    GUI::s_ScrollViewHint = GUIContent::HashString(u"ScrollView");
    GUI::s_ScrollRepeatTime = managed::DateTime::get_Now();
}

} // namespace VelmoEngine
