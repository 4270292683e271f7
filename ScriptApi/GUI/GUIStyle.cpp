/*
 * Puts a managed face on a native style record: properties, drawing and measuring are passed on to
 * engine calls, and little is computed here. Ctor has the engine set the record up, so it must run
 * before anything that uses m_Ptr. State and offset getters wrap parts of that record on first
 * access and keep the wrapper in the style's fields. The drawing methods gather position, flags
 * and colours into arguments, taking the caret's look from the current skin's settings, the clock
 * and the current event.
 */
#include "ScriptApi/GUI/GUIStyle.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/GUISettings.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIStyleStateCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Value.h"

#include <cmath>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

namespace {
// Draw and measure calls take the record's address as an integer, while the property calls take
// the managed object itself.
intptr_t NativeOf(const GUIStyle& style)
{
    return reinterpret_cast<intptr_t>(style.m_Ptr);
}
} // namespace

Ref<GUIStyle> GUIStyle::s_None;
bool GUIStyle::showKeyboardFocus = true;

// The C++ constructor only registers the object for finalization, so m_Ptr is null until Init has
// run. Registration with the asset collection follows, when the style is set up.
void GUIStyle::Ctor()
{
    ec::GUIStyle_Init(this);
    ec::GUIStyle_RegisterObjectForAssetGarbageCollection(this);
}

// managed::New does not stand in for the managed constructor, so Ctor is called by hand. Leaving
// it out would hand back a style without a native record.
Ref<GUIStyle> GUIStyle::Create()
{
    Ref<GUIStyle> style = managed::New<GUIStyle>();
    style->Ctor();
    return style;
}

// Creating the style on demand keeps Ctor's engine calls out of static initialisation. Callers
// share one object, so a change made to it shows everywhere the empty style is used.
Ref<GUIStyle> GUIStyle::get_none()
{
    if (!s_None)
        s_None = Create();
    return s_None;
}

// A style owns its record outright, so there is no borrowed case to test as there is in
// GUIStyleState.
void GUIStyle::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::GUIStyle_Cleanup, "GUIStyle");
}

namespace {
// One index picks both the cached field and the native state, so the two numberings must agree. It
// must be 0 to 7; the getters below pass constants.
Ref<GUIStyleState> StateOf(GUIStyle& style, int index)
{
    // The order is the native state index: the plain states are 0 to 3 and their "on" forms lie
    // four higher. Index 5 gives m_OnHover, which is what get_onHover asks for.
    static constexpr Ref<GUIStyleState> GUIStyle::*kSlots[] = {
        &GUIStyle::m_Normal,   &GUIStyle::m_Hover,   &GUIStyle::m_Active,   &GUIStyle::m_Focused,
        &GUIStyle::m_OnNormal, &GUIStyle::m_OnHover, &GUIStyle::m_OnActive, &GUIStyle::m_OnFocused};
    // A reference, not a copy: the assignment below has to land in the style's own field for later
    // calls to return the same wrapper.
    Ref<GUIStyleState>& slot = style.*kSlots[index];
    if (!slot)
        slot = GUIStyleState::Borrow(Ref<managed::Object>(&style),
                                     reinterpret_cast<void*>(ec::GUIStyle_GetStyleStatePtr(&style, index)));
    return slot;
}

// Slot and index must name the same offset, 1 for margin and 2 for padding. The wrapper holds a
// reference to the style, so a caller that keeps only the offset still keeps the record behind it
// alive.
Ref<RectOffset> OffsetOf(GUIStyle& style, Ref<RectOffset>& slot, int index)
{
    if (!slot)
        slot = RectOffset::Borrow(Ref<managed::Object>(&style),
                                  reinterpret_cast<void*>(ec::GUIStyle_GetRectOffsetPtr(&style, index)));
    return slot;
}

// The cached wrapper is left alone, as it points into the style's record and not at the given
// offset. A null value is passed on as source 0.
void AssignOffset(GUIStyle& style, int index, const Ref<RectOffset>& value)
{
    ec::GUIStyle_AssignRectOffset(&style, index, value ? reinterpret_cast<intptr_t>(value->m_Ptr) : 0);
}
} // namespace

Ref<GUIStyleState> GUIStyle::get_normal() { return StateOf(*this, 0); }
Ref<GUIStyleState> GUIStyle::get_hover() { return StateOf(*this, 1); }
Ref<GUIStyleState> GUIStyle::get_active() { return StateOf(*this, 2); }
Ref<GUIStyleState> GUIStyle::get_focused() { return StateOf(*this, 3); }
Ref<GUIStyleState> GUIStyle::get_onNormal() { return StateOf(*this, 4); }
Ref<GUIStyleState> GUIStyle::get_onHover() { return StateOf(*this, 5); }
Ref<GUIStyleState> GUIStyle::get_onActive() { return StateOf(*this, 6); }
Ref<GUIStyleState> GUIStyle::get_onFocused() { return StateOf(*this, 7); }

// Getter and setter must use the same index, or a margin written here would be read back from
// another offset.
Ref<RectOffset> GUIStyle::get_margin() { return OffsetOf(*this, m_Margin, 1); }
void GUIStyle::set_margin(Ref<RectOffset> value) { AssignOffset(*this, 1, value); }
Ref<RectOffset> GUIStyle::get_padding() { return OffsetOf(*this, m_Padding, 2); }
void GUIStyle::set_padding(Ref<RectOffset> value) { AssignOffset(*this, 2, value); }

Ref<managed::String> GUIStyle::get_name() { return ec::GUIStyle_get_name(this); }
void GUIStyle::set_name(Ref<managed::String> value) { ec::GUIStyle_set_name(this, value.Get()); }
int32_t GUIStyle::get_imagePosition() { return ec::GUIStyle_get_imagePosition(this); }
void GUIStyle::set_alignment(int32_t value) { ec::GUIStyle_set_alignment(this, value); }
bool GUIStyle::get_wordWrap() { return ec::GUIStyle_get_wordWrap(this); }
void GUIStyle::set_wordWrap(bool value) { ec::GUIStyle_set_wordWrap(this, value); }

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value;
    ec::GUIStyle_INTERNAL_get_contentOffset(this, &value);
    return value;
}

// The engine gets the address of the by-value parameter, which is gone once the call returns.
void GUIStyle::set_contentOffset(Vector2 value) { ec::GUIStyle_INTERNAL_set_contentOffset(this, &value); }
void GUIStyle::set_Internal_clipOffset(Vector2 value) { ec::GUIStyle_INTERNAL_set_Internal_clipOffset(this, &value); }
float GUIStyle::get_fixedWidth() { return ec::GUIStyle_get_fixedWidth(this); }
float GUIStyle::get_fixedHeight() { return ec::GUIStyle_get_fixedHeight(this); }
void GUIStyle::set_fixedHeight(float value) { ec::GUIStyle_set_fixedHeight(this, value); }
bool GUIStyle::get_stretchWidth() { return ec::GUIStyle_get_stretchWidth(this); }
void GUIStyle::set_stretchWidth(bool value) { ec::GUIStyle_set_stretchWidth(this, value); }
bool GUIStyle::get_stretchHeight() { return ec::GUIStyle_get_stretchHeight(this); }
void GUIStyle::set_stretchHeight(bool value) { ec::GUIStyle_set_stretchHeight(this, value); }
void GUIStyle::set_font(Ref<Font> value) { ec::GUIStyle_SetFontInternal(this, value.Get()); }
void GUIStyle::set_fontStyle(int32_t value) { ec::GUIStyle_set_fontStyle(this, value); }

// With the default floating-point rounding mode 12.5 gives 12 and 13.5 gives 14, where std::round
// would turn 12.5 into 13.
float GUIStyle::get_lineHeight()
{
    // Managed rounding: halves go to the even neighbour.
    return std::nearbyint(ec::GUIStyle_Internal_GetLineHeight(NativeOf(*this)));
}

// Only wrapped text grows taller as the width shrinks, and a fixed height overrides that. The
// tests stop at the first failure: a fixedHeight of 20 gives false without asking for the other
// two. Image position 2 is image only, which leaves no text to wrap.
bool GUIStyle::get_heightDependsOnWidth()
{
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

// The shared empty content stands in for a null one, so only the background part of the call
// differs from a full draw by nothing but its content.
void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::none, isHover, isActive, on, hasKeyboardFocus);
}

// Here the caller decides the visual state, flag by flag; the overloads with a control ID leave
// that to the engine. The record lives on the stack, so its address is good only during the call.
void GUIStyle::Draw(Rect position, Ref<GUIContent> content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    Internal_DrawArguments arguments;
    arguments.target = NativeOf(*this);
    arguments.position = position;
    arguments.isHover = isHover ? 1 : 0;
    arguments.isActive = isActive ? 1 : 0;
    arguments.on = on ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    ec::GUIStyle_Internal_Draw(content.Get(), &arguments);
}

void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlID)
{
    Draw(position, std::move(content), controlID, false);
}

void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on)
{
    // Only a null reference is refused, before it can reach the engine; an empty content such as
    // GUIContent.none passes.
    if (!content)
    {
        Debug::LogError("GUIStyle.Draw was called with a null content: use GUIContent.none.");
        return;
    }
    ec::GUIStyle_INTERNAL_CALL_Internal_Draw2(NativeOf(*this), &position, content.Get(), controlID, on);
}

namespace {
// The current skin's text-editing settings; a new default set without a skin.
Ref<GUISettings> CurrentSettings()
{
    Ref<GUISettings> settings;
    // Settings stay null both without a skin and with a skin that has none, and the return below
    // covers the two cases alike. The result can therefore be dereferenced unchecked.
    if (Ref<GUISkin> skin = GUISkin::get_current())
        settings = skin->get_settings();
    return settings ? settings : managed::New<GUISettings>();
}

// Visible for the first half of every flash period after the last input; always with speed 0.
Color CursorColor(const GUISettings& settings)
{
    // The speed is used as the length in seconds of one full on and off period.
    const float speed = settings.get_cursorFlashSpeed();
    const float sinceInput = Time::get_realtimeSinceStartup() - ec::GUIStyle_Internal_GetCursorFlashOffset();
    // With speed 1, 2.25 seconds after the input the phase is 0.25 and the caret shows; at 2.75 it
    // is 0.75 and hidden. Speed 0 is tested first because fmod by zero gives NaN, which would fail
    // the comparison and hide the caret for good.
    const bool visible = speed == 0.0f || std::fmod(sinceInput, speed) / speed < 0.5f;
    return visible ? settings.get_cursorColor() : Color(0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace

void GUIStyle::DrawCursor(Rect position, Ref<GUIContent> content, int32_t controlID, int32_t characterIndex)
{
    (void)controlID;
    Ref<Event> current = Event::get_current();
    // The null test comes first, so a call made without a current event returns quietly.
    if (!current || current->get_type() != EventType::repaint)
        return;
    const Color cursorColor = CursorColor(*CurrentSettings());
    // The hidden half of the period still makes this call, with a fully transparent colour.
    ec::GUIStyle_INTERNAL_CALL_Internal_DrawCursor(NativeOf(*this), &position, content.Get(), characterIndex,
                                                   &cursorColor);
}

void GUIStyle::DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter)
{
    DrawWithTextSelection(position, std::move(content), controlID, firstSelectedCharacter, lastSelectedCharacter,
                          false);
}

void GUIStyle::DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    // Fetched once, so the caret and the selection take their colours from the same settings
    // object.
    Ref<GUISettings> settings = CurrentSettings();
    Ref<Event> current = Event::get_current();
    // Members not assigned below keep their initial values, so the on flag stays 0.
    Internal_DrawWithTextSelectionArguments arguments;
    arguments.target = NativeOf(*this);
    arguments.position = position;
    arguments.firstPos = firstSelectedCharacter;
    arguments.lastPos = lastSelectedCharacter;
    arguments.cursorColor = CursorColor(*settings);
    arguments.selectionColor = settings->get_selectionColor();
    // Without a current event there is no mouse position to test, and the text counts as not
    // hovered.
    arguments.isHover = current && position.Contains(current->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == ec::GUIUtility_Internal_GetHotControl() ? 1 : 0;
    // Both conditions must hold: with showKeyboardFocus off, even the control that has the
    // keyboard is drawn as unfocused.
    arguments.hasKeyboardFocus = controlID == ec::GUIUtility_get_keyboardControl() && showKeyboardFocus ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    ec::GUIStyle_Internal_DrawWithTextSelection(content.Get(), &arguments);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex)
{
    Vector2 value;
    ec::GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(NativeOf(*this), &position, content.Get(),
                                                               cursorStringIndex, &value);
    return value;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, Ref<GUIContent> content, Vector2 cursorPixelPosition)
{
    return ec::GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(NativeOf(*this), &position, content.Get(),
                                                                    &cursorPixelPosition);
}

Vector2 GUIStyle::CalcSize(Ref<GUIContent> content)
{
    Vector2 value;
    ec::GUIStyle_Internal_CalcSize(NativeOf(*this), content.Get(), &value);
    return value;
}

float GUIStyle::CalcHeight(Ref<GUIContent> content, float width)
{
    return ec::GUIStyle_Internal_CalcHeight(NativeOf(*this), content.Get(), width);
}

// The engine writes straight into the caller's two variables through their addresses.
void GUIStyle::CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    ec::GUIStyle_Internal_CalcMinMaxWidth(NativeOf(*this), content.Get(), &minWidth, &maxWidth);
}

Ref<GUIStyle> GUIStyle::op_Implicit(Ref<managed::String> name)
{
    if (Ref<GUISkin> skin = GUISkin::get_current())
        return skin->GetStyle(std::move(name));
    // Reached only when there is no current skin. The caller still gets the error style after the
    // message, so the conversion itself does not stop its drawing code.
    Debug::LogError("A GUIStyle by name needs a current skin: look styles up inside OnGUI.");
    return GUISkin::get_error();
}

// A style named box gives GUIStyle 'box'.
Ref<managed::String> GUIStyle::ToString()
{
    using managed::Value;
    return VelmoString::Format("GUIStyle '{0}'", {Value::FromObject(Ref<managed::Object>(get_name()))});
}

// Publishes the member lists that the classes' headers declare. The two classes used as types of
// GUIStyle's fields are declared ahead of it.
void DeclareGUIStyleClasses(managed::Image& image)
{
    ClassBuilder<RectOffset>(image, kNs, "RectOffset").Members();
    ClassBuilder<GUIStyleState>(image, kNs, "GUIStyleState").Members();
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle").Members();
}

} // namespace VelmoEngine
