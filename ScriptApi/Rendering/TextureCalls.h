/*
 * Lists the engine calls behind the texture classes, one macro list for each class that has calls,
 * and declares them from those lists. Each row gives a class, a call name and a signature, and
 * callers use the first two joined by an underscore, as in Texture2D_SetPixels. The signature is
 * what Texture.cpp compiles against, so a change to a row must be matched there and in the
 * bindings.
 */
#pragma once

// Engine calls of VelmoEngine.Texture, Texture2D and RenderTexture (rows: EngineCallTable.h); the texture module's
// bindings (Runtime/Textures/Bindings) bind them. Colour arrays and byte arrays go in as Obj*.

#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/Array.h"

// Each row is passed to the LATER macro given by whoever expands the list. Commas inside a
// signature's parentheses do not split the macro argument, but one in a return type outside
// parentheses would. Every line except the last needs its trailing backslash, or the list ends
// early.
#define VELMO_TEXTURE_CALLS(CALL, LATER)                                                                            \
    LATER(Texture, Internal_GetWidth, int32_t(Obj* texture))                                                        \
    LATER(Texture, Internal_GetHeight, int32_t(Obj* texture))                                                       \
    LATER(Texture, set_wrapMode, void(Obj* self, int32_t mode))                                                     \
    LATER(Texture, GetNativeTextureID, int32_t(Obj* self))

// nativeTex: the device's handle of an existing texture, 0 for none. GetPixel writes the colour through an out
// pointer (records do not come back by value).
#define VELMO_TEXTURE2D_CALLS(CALL, LATER)                                                                          \
    LATER(Texture2D, Internal_Create,                                                                               \
          void(Obj* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear, intptr_t nativeTex)) \
    LATER(Texture2D, INTERNAL_CALL_SetPixel, void(Obj* self, int32_t x, int32_t y, const Color* color))             \
    LATER(Texture2D, GetPixel, void(Obj* self, int32_t x, int32_t y, Color* color))                                 \
    LATER(Texture2D, SetPixels,                                                                                     \
          void(Obj* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Obj* colors,               \
               int32_t miplevel))                                                                                   \
    LATER(Texture2D, LoadImage, bool(Obj* self, Obj* data))                                                         \
    LATER(Texture2D, Apply, void(Obj* self, bool updateMipmaps, bool makeNoLongerReadable))                         \
    LATER(Texture2D, INTERNAL_CALL_ReadPixels,                                                                      \
          void(Obj* self, const Rect* source, int32_t destX, int32_t destY, bool recalculateMipMaps))               \
    LATER(Texture2D, EncodeToPNG, Ref<managed::Array<uint8_t>>(Obj* self))

// The call names repeat those of Texture; the class in the first column keeps the resulting
// functions apart.
#define VELMO_RENDERTEXTURE_CALLS(CALL, LATER)                                                                      \
    LATER(RenderTexture, Internal_GetWidth, int32_t(Obj* self))                                                     \
    LATER(RenderTexture, Internal_GetHeight, int32_t(Obj* self))

// A list declares nothing until it is expanded here, so a new list needs its own line with its own
// table name.
VELMO_DECLARE_ENGINE_CALLS(VELMO_TEXTURE_CALLS, kTextureCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_TEXTURE2D_CALLS, kTexture2DCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_RENDERTEXTURE_CALLS, kRenderTextureCalls)
