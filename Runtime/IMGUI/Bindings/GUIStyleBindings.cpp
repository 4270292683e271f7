// The rows of GUIStyle (past Init, Cleanup and the asset-collection mark),
// GUIStyleState, RectOffset's Add and Remove, and GUI's label and button.
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

#include "Runtime/IMGUI/Bindings/GUIContentScripting.h"
#include "Runtime/IMGUI/Bindings/GUIRectConversion.h"
#include "Runtime/IMGUI/GUIButton.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIControlCalls.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIStyleStateCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"

namespace
{
using ManagedObject = managed::Object;
using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;

// The record behind a handle's first field; none raises NullReferenceException "GetRef".
template<class Handle, class Record>
Record& RecordOf(ManagedObject* self)
{
    // The cast gives null both for a null object and for one of another type, so these meet the
    // same check as a handle with an empty m_Ptr.
    auto* handle = dynamic_cast<Handle*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<Record*>(handle->m_Ptr) : nullptr);
}

// Managed and native types share their names here: the VelmoEngine one is the handle that scripts
// hold, and the unqualified one is the native record it points to.
GUIStyle& StyleRecord(ManagedObject* self) { return RecordOf<VelmoEngine::GUIStyle, GUIStyle>(self); }
GUIStyleState& StateRecord(ManagedObject* self) { return RecordOf<VelmoEngine::GUIStyleState, GUIStyleState>(self); }
RectOffset& OffsetRecord(ManagedObject* self) { return RecordOf<VelmoEngine::RectOffset, RectOffset>(self); }

// A style passed as its native record (IntPtr).
GUIStyle& StyleAt(intptr_t target)
{
    // The integer must be the address of a live native GUIStyle; zero is refused by the check.
    return GetNativeHandleChecked(reinterpret_cast<GUIStyle*>(target));
}

// GUIStyleState
void DeleteState(void* value) { VELMO_DELETE(static_cast<GUIStyleState*>(value), kMemDefault); }

void GUIStyleState_Init(ManagedObject* self)
{
    // VELMO_NEW with kMemDefault has to stay paired with the VELMO_DELETE and the same label in
    // DeleteState.
    SetNativeHandleRecord<VelmoEngine::GUIStyleState>(self, VELMO_NEW(GUIStyleState, kMemDefault)(), &DeleteState);
}

// A state taken from a style (m_SourceStyle set) is the style's record.
void GUIStyleState_Cleanup(ManagedObject* self)
{
    auto* handle = dynamic_cast<VelmoEngine::GUIStyleState*>(self);
    // Such a state holds an address from GetStyleStatePtr, not an allocation made by Init.
    // Deleting it would pull the state out from under the style that still uses it.
    if (handle != nullptr && handle->m_SourceStyle)
        return;
    ReleaseNativeHandleRecord<VelmoEngine::GUIStyleState>(self, &DeleteState);
}

void GUIStyleState_SetBackgroundInternal(ManagedObject* self, ManagedObject* value)
{
    // The state refers to the native texture behind the managed object, not to the wrapper itself.
    StateRecord(self).m_Background = ScriptingObjectToObject<Texture2D>(value);
}

void GUIStyleState_INTERNAL_set_textColor(ManagedObject* self, const Color* value)
{
    StateRecord(self).m_TextColor = ColorRGBAf(value->r, value->g, value->b, value->a);
}

// RectOffset: integers turn to float before the arithmetic; nothing is clamped.
void RectOffset_INTERNAL_CALL_Add(ManagedObject* self, const Rect* rect, Rect* value)
{
    // Grows the rectangle outwards. With left 2, right 3, top 4 and bottom 5, the rectangle (10,
    // 10, 100, 50) becomes (8, 6, 105, 59): the corner moves by left and top, and the size grows
    // by both sides.
    const RectOffset& o = OffsetRecord(self);
    *value = Rect(rect->x - float(o.m_Left), rect->y - float(o.m_Top), rect->width + float(o.m_Left) + float(o.m_Right),
                  rect->height + float(o.m_Top) + float(o.m_Bottom));
}

void RectOffset_INTERNAL_CALL_Remove(ManagedObject* self, const Rect* rect, Rect* value)
{
    // Shrinks the rectangle and so undoes Add: with the same offsets (8, 6, 105, 59) goes back to
    // (10, 10, 100, 50). A rectangle smaller than its offsets gets a negative size; width 4 less 2
    // and 3 gives -1.
    const RectOffset& o = OffsetRecord(self);
    *value = Rect(rect->x + float(o.m_Left), rect->y + float(o.m_Top), rect->width - float(o.m_Left) - float(o.m_Right),
                  rect->height - float(o.m_Top) - float(o.m_Bottom));
}

// GUIStyle fields
managed::Ref<managed::String> GUIStyle_get_name(ManagedObject* self) { return ScriptingStringNew(StyleRecord(self).m_Name); }
void GUIStyle_set_name(ManagedObject* self, const managed::String* value) { StyleRecord(self).m_Name = BindingStringArgument(value); }

// No index check: the managed style passes only 0..7 and 0..3.
intptr_t GUIStyle_GetStyleStatePtr(ManagedObject* self, int32_t index)
{
    // Hands out the address of the style's own state, so writes through it change the style, and
    // it must not be used after the style's record is freed.
    return reinterpret_cast<intptr_t>(&StyleRecord(self).GetState(index));
}

intptr_t GUIStyle_GetRectOffsetPtr(ManagedObject* self, int32_t index)
{
    // Borrowed in the same way: the offset still belongs to the style, and the receiver must not
    // delete it.
    return reinterpret_cast<intptr_t>(&StyleRecord(self).GetRectOffset(index));
}

void GUIStyle_AssignRectOffset(ManagedObject* self, int32_t index, intptr_t source)
{
    GUIStyle& style = StyleRecord(self);
    // Copies the source's values over the style's own offset instead of keeping the pointer, so
    // later changes to the source do not reach the style. A null source raises and leaves the
    // offset as it was.
    style.GetRectOffset(index) = GetNativeHandleChecked(reinterpret_cast<RectOffset*>(source));
}

int32_t GUIStyle_get_imagePosition(ManagedObject* self) { return StyleRecord(self).m_ImagePosition; }
// Enum values cross as plain integers and are stored as given; the same holds for the font style
// below.
void GUIStyle_set_alignment(ManagedObject* self, int32_t value) { StyleRecord(self).m_Alignment = value; }
bool GUIStyle_get_wordWrap(ManagedObject* self) { return StyleRecord(self).m_WordWrap; }
void GUIStyle_set_wordWrap(ManagedObject* self, bool value) { StyleRecord(self).m_WordWrap = value; }

void GUIStyle_INTERNAL_get_contentOffset(ManagedObject* self, Vector2* value)
{
    const Vector2f& offset = StyleRecord(self).m_ContentOffset;
    *value = Vector2(offset.x, offset.y);
}

void GUIStyle_INTERNAL_set_contentOffset(ManagedObject* self, const Vector2* value)
{
    StyleRecord(self).m_ContentOffset = Vector2f(value->x, value->y);
}

void GUIStyle_INTERNAL_set_Internal_clipOffset(ManagedObject* self, const Vector2* value)
{
    StyleRecord(self).m_ClipOffset = Vector2f(value->x, value->y);
}

float GUIStyle_get_fixedWidth(ManagedObject* self) { return StyleRecord(self).m_FixedWidth; }
float GUIStyle_get_fixedHeight(ManagedObject* self) { return StyleRecord(self).m_FixedHeight; }
void GUIStyle_set_fixedHeight(ManagedObject* self, float value) { StyleRecord(self).m_FixedHeight = value; }
bool GUIStyle_get_stretchWidth(ManagedObject* self) { return StyleRecord(self).m_StretchWidth; }
void GUIStyle_set_stretchWidth(ManagedObject* self, bool value) { StyleRecord(self).m_StretchWidth = value; }
bool GUIStyle_get_stretchHeight(ManagedObject* self) { return StyleRecord(self).m_StretchHeight; }
void GUIStyle_set_stretchHeight(ManagedObject* self, bool value) { StyleRecord(self).m_StretchHeight = value; }
// Receives the native record's address rather than the managed style, so it goes through StyleAt
// and not StyleRecord.
float GUIStyle_Internal_GetLineHeight(intptr_t target) { return StyleAt(target).GetLineHeight(); }
void GUIStyle_SetFontInternal(ManagedObject* self, ManagedObject* value) { StyleRecord(self).m_Font = ScriptingObjectToObject<Font>(value); }
void GUIStyle_set_fontStyle(ManagedObject* self, int32_t value) { StyleRecord(self).m_FontStyle = value; }
// Sets a value on the GUIStyle class, not on one style, which is why there is no self.
void GUIStyle_SetDefaultFont(ManagedObject* font) { GUIStyle::SetDefaultFont(ScriptingObjectToObject<Font>(font)); }
float GUIStyle_Internal_GetCursorFlashOffset() { return GUIStyle::GetCursorFlashOffset(); }

// Drawing and measuring: the content goes through the shared temporary, the
// GUI state is the process's (nothing is drawn or measured without one).
ColorRGBAf ToColorf(const Color& c) { return ColorRGBAf(c.r, c.g, c.b, c.a); }

void GUIStyle_Internal_Draw(ManagedObject* content, const VelmoEngine::Internal_DrawArguments* arguments)
{
    // The style is resolved before the content is converted, so a null target raises without
    // touching the shared temporary. The drawing and measuring rows below keep this order.
    const GUIStyle& style = StyleAt(arguments->target);
    // Every conversion reuses the one temporary, so this reference must be used up before the next
    // content is converted.
    GUIContent& native = ManagedGUIContentToTempNative(content);
    // The flags arrive as integers in the argument struct, hence the comparisons with 0.
    if (GUIState* state = GetGUIStatePtr())
        style.Draw(*state, ToRectf(arguments->position), native, arguments->isHover != 0, arguments->isActive != 0,
                   arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(intptr_t target, const Rect* position, ManagedObject* content, int32_t controlID,
                                           bool on)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    // Only the control ID and the on flag are passed, so hover, active and focus are not the
    // caller's to give, as they are in Internal_Draw.
    if (GUIState* state = GetGUIStatePtr())
        style.DrawWithControlID(*state, ToRectf(*position), native, controlID, on);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(intptr_t target, const Rect* position, ManagedObject* content, int32_t pos,
                                                const Color* cursorColor)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    if (GUIState* state = GetGUIStatePtr())
        style.DrawCursor(*state, ToRectf(*position), native, pos, ToColorf(*cursorColor));
}

void GUIStyle_Internal_DrawWithTextSelection(ManagedObject* content,
                                             const VelmoEngine::Internal_DrawWithTextSelectionArguments* arguments)
{
    // Carries the flags of Internal_Draw plus the two ends of the selection, the cursor and
    // selection colours and the composition flag.
    const auto& a = *arguments;
    const GUIStyle& style = StyleAt(a.target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    if (GUIState* state = GetGUIStatePtr())
        style.DrawWithTextSelection(*state, ToRectf(a.position), native, a.isHover != 0, a.isActive != 0, a.on != 0,
                                    a.hasKeyboardFocus != 0, a.drawSelectionAsComposition != 0, a.firstPos, a.lastPos,
                                    ToColorf(a.cursorColor), ToColorf(a.selectionColor));
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(intptr_t target, const Rect* position, ManagedObject* content,
                                                            int32_t cursorStringIndex, Vector2* value)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    // Starts at zero because the output is written in any case: without a GUI state the script
    // reads (0, 0) and not an unset value.
    Vector2f p(0.0f, 0.0f);
    if (GUIState* state = GetGUIStatePtr())
        p = style.GetCursorPixelPosition(*state, ToRectf(*position), native, cursorStringIndex);
    *value = Vector2(p.x, p.y);
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(intptr_t target, const Rect* position, ManagedObject* content,
                                                             const Vector2* cursorPixelPosition)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    GUIState* state = GetGUIStatePtr();
    // The opposite direction to GetCursorPixelPosition: a pixel position goes in and a string
    // index comes out. Without a GUI state the answer is 0, which cannot be told apart from a real
    // index 0.
    return state != nullptr ? style.GetCursorStringIndex(*state, ToRectf(*position), native,
                                                         Vector2f(cursorPixelPosition->x, cursorPixelPosition->y))
                            : 0;
}

void GUIStyle_Internal_CalcSize(intptr_t target, ManagedObject* content, Vector2* value)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    // Without a GUI state the size comes back as (0, 0), so a layout that asks too early gets an
    // empty size and no error.
    Vector2f size(0.0f, 0.0f);
    if (GUIState* state = GetGUIStatePtr())
        size = style.CalcSize(*state, native);
    *value = Vector2(size.x, size.y);
}

float GUIStyle_Internal_CalcHeight(intptr_t target, ManagedObject* content, float width)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    GUIState* state = GetGUIStatePtr();
    // The height is worked out for the given width, so it has to be asked again when the width
    // changes.
    return state != nullptr ? style.CalcHeight(*state, native, width) : 0.0f;
}

void GUIStyle_Internal_CalcMinMaxWidth(intptr_t target, ManagedObject* content, float* minWidth, float* maxWidth)
{
    const GUIStyle& style = StyleAt(target);
    GUIContent& native = ManagedGUIContentToTempNative(content);
    *minWidth = *maxWidth = 0.0f;
    // Both outputs were zeroed above, so they hold defined values even when this call is skipped.
    if (GUIState* state = GetGUIStatePtr())
        style.CalcMinMaxWidth(*state, native, minWidth, maxWidth);
}

// Label and button
void GUI_INTERNAL_CALL_DoLabel(const Rect* position, ManagedObject* content, intptr_t style)
{
    // A null style raises here, before the GUI state is looked at, so it is reported even when
    // nothing could be drawn.
    const GUIStyle& native = StyleAt(style);
    GUIContent& converted = ManagedGUIContentToTempNative(content);
    if (GUIState* state = GetGUIStatePtr())
        IMGUI::GUILabel(*state, ToRectf(*position), converted, native);
}

bool GUI_INTERNAL_CALL_DoButton(const Rect* position, ManagedObject* content, intptr_t style)
{
    const GUIStyle& native = StyleAt(style);
    GUIContent& converted = ManagedGUIContentToTempNative(content);
    GUIState* state = GetGUIStatePtr();
    // The state is tested first, so without one the button is not processed at all and reports
    // false, as if it had not been pressed.
    return state != nullptr && IMGUI::GUIButton(*state, ToRectf(*position), converted, native);
}
} // namespace

// Registers rows for four managed classes: GUIStyleState, RectOffset, GUIStyle and GUI. The second
// argument is the managed method's name, so prefixes such as INTERNAL_CALL_ have to stay exactly
// as declared there.
void RegisterGUIStyleBindings()
{
    VELMO_BIND(GUIStyleState, Init, &GUIStyleState_Init);
    VELMO_BIND(GUIStyleState, Cleanup, &GUIStyleState_Cleanup);
    VELMO_BIND(GUIStyleState, SetBackgroundInternal, &GUIStyleState_SetBackgroundInternal);
    VELMO_BIND(GUIStyleState, INTERNAL_set_textColor, &GUIStyleState_INTERNAL_set_textColor);
    // Both rows return their rectangle through the last pointer parameter.
    VELMO_BIND(RectOffset, INTERNAL_CALL_Add, &RectOffset_INTERNAL_CALL_Add);
    VELMO_BIND(RectOffset, INTERNAL_CALL_Remove, &RectOffset_INTERNAL_CALL_Remove);
    VELMO_BIND(GUIStyle, get_name, &GUIStyle_get_name);
    VELMO_BIND(GUIStyle, set_name, &GUIStyle_set_name);
    VELMO_BIND(GUIStyle, GetStyleStatePtr, &GUIStyle_GetStyleStatePtr);
    VELMO_BIND(GUIStyle, GetRectOffsetPtr, &GUIStyle_GetRectOffsetPtr);
    VELMO_BIND(GUIStyle, AssignRectOffset, &GUIStyle_AssignRectOffset);
    VELMO_BIND(GUIStyle, get_imagePosition, &GUIStyle_get_imagePosition);
    VELMO_BIND(GUIStyle, set_alignment, &GUIStyle_set_alignment);
    VELMO_BIND(GUIStyle, get_wordWrap, &GUIStyle_get_wordWrap);
    VELMO_BIND(GUIStyle, set_wordWrap, &GUIStyle_set_wordWrap);
    VELMO_BIND(GUIStyle, INTERNAL_get_contentOffset, &GUIStyle_INTERNAL_get_contentOffset);
    VELMO_BIND(GUIStyle, INTERNAL_set_contentOffset, &GUIStyle_INTERNAL_set_contentOffset);
    VELMO_BIND(GUIStyle, INTERNAL_set_Internal_clipOffset, &GUIStyle_INTERNAL_set_Internal_clipOffset);
    VELMO_BIND(GUIStyle, get_fixedWidth, &GUIStyle_get_fixedWidth);
    VELMO_BIND(GUIStyle, get_fixedHeight, &GUIStyle_get_fixedHeight);
    VELMO_BIND(GUIStyle, set_fixedHeight, &GUIStyle_set_fixedHeight);
    VELMO_BIND(GUIStyle, get_stretchWidth, &GUIStyle_get_stretchWidth);
    VELMO_BIND(GUIStyle, set_stretchWidth, &GUIStyle_set_stretchWidth);
    VELMO_BIND(GUIStyle, get_stretchHeight, &GUIStyle_get_stretchHeight);
    VELMO_BIND(GUIStyle, set_stretchHeight, &GUIStyle_set_stretchHeight);
    VELMO_BIND(GUIStyle, Internal_GetLineHeight, &GUIStyle_Internal_GetLineHeight);
    VELMO_BIND(GUIStyle, SetFontInternal, &GUIStyle_SetFontInternal);
    VELMO_BIND(GUIStyle, set_fontStyle, &GUIStyle_set_fontStyle);
    // From here on most GUIStyle rows take the style as an address or inside an argument struct
    // instead of as self.
    VELMO_BIND(GUIStyle, Internal_Draw, &GUIStyle_Internal_Draw);
    VELMO_BIND(GUIStyle, INTERNAL_CALL_Internal_Draw2, &GUIStyle_INTERNAL_CALL_Internal_Draw2);
    VELMO_BIND(GUIStyle, Internal_GetCursorFlashOffset, &GUIStyle_Internal_GetCursorFlashOffset);
    VELMO_BIND(GUIStyle, INTERNAL_CALL_Internal_DrawCursor, &GUIStyle_INTERNAL_CALL_Internal_DrawCursor);
    VELMO_BIND(GUIStyle, Internal_DrawWithTextSelection, &GUIStyle_Internal_DrawWithTextSelection);
    VELMO_BIND(GUIStyle, SetDefaultFont, &GUIStyle_SetDefaultFont);
    VELMO_BIND(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition,
               &GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition);
    VELMO_BIND(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex,
               &GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex);
    VELMO_BIND(GUIStyle, Internal_CalcSize, &GUIStyle_Internal_CalcSize);
    VELMO_BIND(GUIStyle, Internal_CalcHeight, &GUIStyle_Internal_CalcHeight);
    VELMO_BIND(GUIStyle, Internal_CalcMinMaxWidth, &GUIStyle_Internal_CalcMinMaxWidth);
    // GUI's toggle is not among these; RegisterGUIStateBindings binds it.
    VELMO_BIND(GUI, INTERNAL_CALL_DoLabel, &GUI_INTERNAL_CALL_DoLabel);
    VELMO_BIND(GUI, INTERNAL_CALL_DoButton, &GUI_INTERNAL_CALL_DoButton);
}
