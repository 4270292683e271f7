/*
 * Describes how style data crosses between the managed style and the engine: two argument records,
 * then a macro list of call signatures. The records come first because signatures in the list name
 * them. A drawing method in GUIStyle fills a record on its stack and passes its address, with the
 * content as a separate argument because it is a managed object. Property calls take the managed
 * style as self instead, and the engine finds the native style from it.
 */
#pragma once

// Engine calls of VelmoEngine.GUIStyle (rows: EngineCallTable.h). The GUI module's bindings
// (Runtime/IMGUI/Bindings) register them, so the bridge alone leaves them missing (LATER). Draw and measure calls
// take the native style (the managed style's first field) as an IntPtr; the drawing calls' records go by pointer.

#include "ScriptApi/EngineCallTable.h"

namespace VelmoEngine {

// The record of GUIStyle.Internal_Draw; flags are 1 or 0.
struct Internal_DrawArguments
{
    // The record is passed by address, so whoever fills it and whoever reads it must agree on the
    // order and size of its members.
    intptr_t target = 0;  // the native style
    Rect position;
    // Flags are 32-bit integers because the size of bool is left to the compiler; GUIStyle::Draw
    // converts each one to 1 or 0.
    int32_t isHover = 0;
    int32_t isActive = 0;
    int32_t on = 0;
    int32_t hasKeyboardFocus = 0;
};

// The record of GUIStyle.Internal_DrawWithTextSelection (zero-initialised).
struct Internal_DrawWithTextSelectionArguments
{
    // Holds the same native address as in the simpler record, taken from the style's m_Ptr.
    intptr_t target = 0;
    Rect position;
    // The two ends are passed on as the caller gave them, without sorting, so lastPos can be
    // smaller than firstPos.
    int32_t firstPos = 0;
    int32_t lastPos = 0;
    // Blinking is already worked out in this colour: it is fully transparent during the hidden
    // half of the flash period.
    Color cursorColor;
    Color selectionColor;
    // Derived by GUIStyle rather than given by its caller: hover from the mouse position, active
    // from the hot control.
    int32_t isHover = 0;
    int32_t isActive = 0;
    int32_t on = 0;
    // Set only if the control has the keyboard and GUIStyle::showKeyboardFocus is on.
    int32_t hasKeyboardFocus = 0;
    int32_t drawSelectionAsComposition = 0;
};

} // namespace VelmoEngine

// The first parameter tells the kinds of call apart: Obj* self is the managed style, intptr_t its
// native record, so the two cannot be swapped. Results too large for a plain return, such as a
// Vector2, come back through a non-const pointer, and const pointers are input. The index of
// GetStyleStatePtr runs from 0 to 7 in the order of the state getters; the offset calls use 1 for
// margin and 2 for padding. A row's function type must match the function registered for it.
#define VELMO_GUISTYLE_CALLS(CALL, LATER)                                                                           \
    LATER(GUIStyle, Init, void(Obj* self))                                                                          \
    LATER(GUIStyle, Cleanup, void(Obj* self))                                                                       \
    LATER(GUIStyle, RegisterObjectForAssetGarbageCollection, void(Obj* self))                                       \
    LATER(GUIStyle, get_name, Ref<String>(Obj* self))                                                               \
    LATER(GUIStyle, set_name, void(Obj* self, const String* value))                                                 \
    LATER(GUIStyle, GetStyleStatePtr, intptr_t(Obj* self, int32_t index))                                           \
    LATER(GUIStyle, GetRectOffsetPtr, intptr_t(Obj* self, int32_t index))                                           \
    LATER(GUIStyle, AssignRectOffset, void(Obj* self, int32_t index, intptr_t source))                              \
    LATER(GUIStyle, get_imagePosition, int32_t(Obj* self))                                                          \
    LATER(GUIStyle, set_alignment, void(Obj* self, int32_t value))                                                  \
    LATER(GUIStyle, get_wordWrap, bool(Obj* self))                                                                  \
    LATER(GUIStyle, set_wordWrap, void(Obj* self, bool value))                                                      \
    LATER(GUIStyle, INTERNAL_get_contentOffset, void(Obj* self, Vector2* value))                                    \
    LATER(GUIStyle, INTERNAL_set_contentOffset, void(Obj* self, const Vector2* value))                              \
    LATER(GUIStyle, INTERNAL_set_Internal_clipOffset, void(Obj* self, const Vector2* value))                        \
    LATER(GUIStyle, get_fixedWidth, float(Obj* self))                                                               \
    LATER(GUIStyle, get_fixedHeight, float(Obj* self))                                                              \
    LATER(GUIStyle, set_fixedHeight, void(Obj* self, float value))                                                  \
    LATER(GUIStyle, get_stretchWidth, bool(Obj* self))                                                              \
    LATER(GUIStyle, set_stretchWidth, void(Obj* self, bool value))                                                  \
    LATER(GUIStyle, get_stretchHeight, bool(Obj* self))                                                             \
    LATER(GUIStyle, set_stretchHeight, void(Obj* self, bool value))                                                 \
    LATER(GUIStyle, Internal_GetLineHeight, float(intptr_t target))                                                 \
    LATER(GUIStyle, SetFontInternal, void(Obj* self, Obj* value))                                                   \
    LATER(GUIStyle, set_fontStyle, void(Obj* self, int32_t value))                                                  \
    LATER(GUIStyle, Internal_Draw, void(Obj* content, const Internal_DrawArguments* arguments))                     \
    LATER(GUIStyle, INTERNAL_CALL_Internal_Draw2,                                                                   \
          void(intptr_t style, const Rect* position, Obj* content, int32_t controlID, bool on))                     \
    LATER(GUIStyle, Internal_GetCursorFlashOffset, float())                                                         \
    LATER(GUIStyle, INTERNAL_CALL_Internal_DrawCursor,                                                              \
          void(intptr_t target, const Rect* position, Obj* content, int32_t pos, const Color* cursorColor))         \
    LATER(GUIStyle, Internal_DrawWithTextSelection,                                                                 \
          void(Obj* content, const Internal_DrawWithTextSelectionArguments* arguments))                             \
    LATER(GUIStyle, SetDefaultFont, void(Obj* font))                                                                \
    LATER(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition,                                                  \
          void(intptr_t target, const Rect* position, Obj* content, int32_t cursorStringIndex, Vector2* value))     \
    LATER(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex,                                                    \
          int32_t(intptr_t target, const Rect* position, Obj* content, const Vector2* cursorPixelPosition))         \
    LATER(GUIStyle, Internal_CalcSize, void(intptr_t target, Obj* content, Vector2* value))                         \
    LATER(GUIStyle, Internal_CalcHeight, float(intptr_t target, Obj* content, float width))                         \
    LATER(GUIStyle, Internal_CalcMinMaxWidth, void(intptr_t target, Obj* content, float* minWidth, float* maxWidth))

// Must stay below the two records, whose names the signatures use. The list's name goes in without
// arguments, so the declaring macro chooses what a row expands to.
VELMO_DECLARE_ENGINE_CALLS(VELMO_GUISTYLE_CALLS, kGUIStyleCalls)
