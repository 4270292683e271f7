/*
 * Declares the stubs and rows behind Screen and Display as two separate lists. Screen's rows must
 * be registered for the check to pass, while Display's are expected to be unregistered until the
 * shell binds them. Screen.cpp calls both sets in the same way.
 */
#pragma once

// Engine calls of VelmoEngine.Screen (the screen manager's, bound with the bridge) and VelmoEngine.Display (the
// shell's display manager; LATER: the shell binds them). Rows: EngineCallTable.h.

#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/EngineCallTable.h"

// SetResolution takes four values although the script method has three; the last is supplied by
// Screen.cpp.
#define VELMO_SCREEN_CALLS(CALL, LATER)                                                                             \
    CALL(Screen, SetResolution, void(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)) \
    CALL(Screen, get_width, int32_t())                                                                              \
    CALL(Screen, get_height, int32_t())                                                                             \
    CALL(Screen, get_fullScreen, bool())                                                                            \
    CALL(Screen, set_fullScreen, void(bool value))                                                                  \
    CALL(Screen, get_orientation, int32_t())                                                                        \
    CALL(Screen, set_sleepTimeout, void(int32_t value))

// Displays are identified by their native handle rather than by an Obj* self, so the functions
// bound here never receive the managed Display. Sizes and buffers are returned through non-const
// pointers, which lets one call deliver two values.
#define VELMO_DISPLAY_CALLS(CALL, LATER)                                                                            \
    LATER(Display, GetSystemExtImpl, void(intptr_t nativeDisplay, int32_t* width, int32_t* height))                 \
    LATER(Display, GetRenderingExtImpl, void(intptr_t nativeDisplay, int32_t* width, int32_t* height))              \
    LATER(Display, GetRenderingBuffersImpl,                                                                         \
          void(intptr_t nativeDisplay, RenderBuffer* colorBuffer, RenderBuffer* depthBuffer))                       \
    LATER(Display, SetRenderingResolutionImpl, void(intptr_t nativeDisplay, int32_t width, int32_t height))         \
    LATER(Display, ActivateDisplayImpl, void(intptr_t nativeDisplay, int32_t width, int32_t height, int32_t refreshRate))

// Both expansions happen after Screen.h is included, because the buffer row names RenderBuffer.
VELMO_DECLARE_ENGINE_CALLS(VELMO_SCREEN_CALLS, kScreenCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_DISPLAY_CALLS, kDisplayCalls)
