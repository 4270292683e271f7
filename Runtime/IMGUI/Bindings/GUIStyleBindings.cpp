// The rows of GUIStyle (past Init, Cleanup and the asset-collection mark),
// GUIStyleState, RectOffset's Add and Remove, and GUI's label and button.
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIControlCalls.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIStyleStateCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"

namespace
{
using managed::Object;
using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;

// The record behind a handle's first field; none raises NullReferenceException "GetRef".
template<class Handle, class Record>
Record& RecordOf(Object* self)
{
    auto* handle = dynamic_cast<Handle*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<Record*>(handle->m_Ptr) : nullptr);
}

GUIStyle& StyleRecord(Object* self) { return RecordOf<VelmoEngine::GUIStyle, GUIStyle>(self); }
GUIStyleState& StateRecord(Object* self) { return RecordOf<VelmoEngine::GUIStyleState, GUIStyleState>(self); }
RectOffset& OffsetRecord(Object* self) { return RecordOf<VelmoEngine::RectOffset, RectOffset>(self); }

// A style passed as its native record (IntPtr).
GUIStyle& StyleAt(intptr_t target)
{
    return GetNativeHandleChecked(reinterpret_cast<GUIStyle*>(target));
}

// GUIStyleState
void DeleteState(void* value) { VELMO_DELETE(static_cast<GUIStyleState*>(value), kMemDefault); }

void GUIStyleState_Init(Object* self)
{
    SetNativeHandleRecord<VelmoEngine::GUIStyleState>(self, VELMO_NEW(GUIStyleState, kMemDefault)(), &DeleteState);
}

// A state taken from a style (m_SourceStyle set) is the style's record.
void GUIStyleState_Cleanup(Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::GUIStyleState*>(self);
    if (handle != nullptr && handle->m_SourceStyle)
        return;
    ReleaseNativeHandleRecord<VelmoEngine::GUIStyleState>(self, &DeleteState);
}

void GUIStyleState_SetBackgroundInternal(Object* self, Object* value)
{
    StateRecord(self).m_Background = ScriptingObjectToObject<Texture2D>(value);
}

void GUIStyleState_INTERNAL_set_textColor(Object* self, const Color* value)
{
    StateRecord(self).m_TextColor = ColorRGBAf(value->r, value->g, value->b, value->a);
}

// RectOffset: integers turn to float before the arithmetic; nothing is clamped.
void RectOffset_INTERNAL_CALL_Add(Object* self, const Rect* rect, Rect* value)
{
    const RectOffset& o = OffsetRecord(self);
    *value = Rect(rect->x - float(o.m_Left), rect->y - float(o.m_Top), rect->width + float(o.m_Left) + float(o.m_Right),
                  rect->height + float(o.m_Top) + float(o.m_Bottom));
}

void RectOffset_INTERNAL_CALL_Remove(Object* self, const Rect* rect, Rect* value)
{
    const RectOffset& o = OffsetRecord(self);
    *value = Rect(rect->x + float(o.m_Left), rect->y + float(o.m_Top), rect->width - float(o.m_Left) - float(o.m_Right),
                  rect->height - float(o.m_Top) - float(o.m_Bottom));
}

// GUIStyle fields
managed::Ref<managed::String> GUIStyle_get_name(Object* self) { return ScriptingStringNew(StyleRecord(self).m_Name); }
void GUIStyle_set_name(Object* self, const managed::String* value) { StyleRecord(self).m_Name = BindingStringArgument(value); }

// No index check: the managed style passes only 0..7 and 0..3.
intptr_t GUIStyle_GetStyleStatePtr(Object* self, int32_t index)
{
    return reinterpret_cast<intptr_t>(&StyleRecord(self).GetState(index));
}

intptr_t GUIStyle_GetRectOffsetPtr(Object* self, int32_t index)
{
    return reinterpret_cast<intptr_t>(&StyleRecord(self).GetRectOffset(index));
}

void GUIStyle_AssignRectOffset(Object* self, int32_t index, intptr_t source)
{
    GUIStyle& style = StyleRecord(self);
    style.GetRectOffset(index) = GetNativeHandleChecked(reinterpret_cast<RectOffset*>(source));
}

int32_t GUIStyle_get_imagePosition(Object* self) { return StyleRecord(self).m_ImagePosition; }
void GUIStyle_set_alignment(Object* self, int32_t value) { StyleRecord(self).m_Alignment = value; }
bool GUIStyle_get_wordWrap(Object* self) { return StyleRecord(self).m_WordWrap; }
void GUIStyle_set_wordWrap(Object* self, bool value) { StyleRecord(self).m_WordWrap = value; }

void GUIStyle_INTERNAL_get_contentOffset(Object* self, Vector2* value)
{
    const Vector2f& offset = StyleRecord(self).m_ContentOffset;
    *value = Vector2(offset.x, offset.y);
}

void GUIStyle_INTERNAL_set_contentOffset(Object* self, const Vector2* value)
{
    StyleRecord(self).m_ContentOffset = Vector2f(value->x, value->y);
}

void GUIStyle_INTERNAL_set_Internal_clipOffset(Object* self, const Vector2* value)
{
    StyleRecord(self).m_ClipOffset = Vector2f(value->x, value->y);
}

float GUIStyle_get_fixedWidth(Object* self) { return StyleRecord(self).m_FixedWidth; }
float GUIStyle_get_fixedHeight(Object* self) { return StyleRecord(self).m_FixedHeight; }
void GUIStyle_set_fixedHeight(Object* self, float value) { StyleRecord(self).m_FixedHeight = value; }
bool GUIStyle_get_stretchWidth(Object* self) { return StyleRecord(self).m_StretchWidth; }
void GUIStyle_set_stretchWidth(Object* self, bool value) { StyleRecord(self).m_StretchWidth = value; }
bool GUIStyle_get_stretchHeight(Object* self) { return StyleRecord(self).m_StretchHeight; }
void GUIStyle_set_stretchHeight(Object* self, bool value) { StyleRecord(self).m_StretchHeight = value; }
float GUIStyle_Internal_GetLineHeight(intptr_t target) { return StyleAt(target).GetLineHeight(); }
void GUIStyle_SetFontInternal(Object* self, Object* value) { StyleRecord(self).m_Font = ScriptingObjectToObject<Font>(value); }
void GUIStyle_set_fontStyle(Object* self, int32_t value) { StyleRecord(self).m_FontStyle = value; }
void GUIStyle_SetDefaultFont(Object* font) { GUIStyle::SetDefaultFont(ScriptingObjectToObject<Font>(font)); }
float GUIStyle_Internal_GetCursorFlashOffset() { return GUIStyle::GetCursorFlashOffset(); }

// Drawing and measuring
void GUIStyle_Internal_Draw(Object*, const VelmoEngine::Internal_DrawArguments*) {}
void GUIStyle_INTERNAL_CALL_Internal_Draw2(intptr_t, const Rect*, Object*, int32_t, bool) {}
void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(intptr_t, const Rect*, Object*, int32_t, const Color*) {}
void GUIStyle_Internal_DrawWithTextSelection(Object*, const VelmoEngine::Internal_DrawWithTextSelectionArguments*) {}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(intptr_t, const Rect*, Object*, int32_t, Vector2* value)
{
    *value = Vector2(0.0f, 0.0f);
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(intptr_t, const Rect*, Object*, const Vector2*)
{
    return 0;
}

void GUIStyle_Internal_CalcSize(intptr_t, Object*, Vector2* value) { *value = Vector2(0.0f, 0.0f); }
float GUIStyle_Internal_CalcHeight(intptr_t, Object*, float) { return 0.0f; }
void GUIStyle_Internal_CalcMinMaxWidth(intptr_t, Object*, float* minWidth, float* maxWidth) { *minWidth = *maxWidth = 0.0f; }

// Label and button
void GUI_INTERNAL_CALL_DoLabel(const Rect*, Object*, intptr_t) {}
bool GUI_INTERNAL_CALL_DoButton(const Rect*, Object*, intptr_t) { return false; }
} // namespace

void RegisterGUIStyleBindings()
{
    VELMO_BIND(GUIStyleState, Init, &GUIStyleState_Init);
    VELMO_BIND(GUIStyleState, Cleanup, &GUIStyleState_Cleanup);
    VELMO_BIND(GUIStyleState, SetBackgroundInternal, &GUIStyleState_SetBackgroundInternal);
    VELMO_BIND(GUIStyleState, INTERNAL_set_textColor, &GUIStyleState_INTERNAL_set_textColor);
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
    VELMO_BIND(GUI, INTERNAL_CALL_DoLabel, &GUI_INTERNAL_CALL_DoLabel);
    VELMO_BIND(GUI, INTERNAL_CALL_DoButton, &GUI_INTERNAL_CALL_DoButton);
}
