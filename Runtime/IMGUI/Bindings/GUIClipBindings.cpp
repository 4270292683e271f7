// The rows of GUIClip, GUISettings, GUI's clip texture and materials, and Graphics.DrawTexture.
#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

#include <cstring>
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/Rendering/Graphics.h"
#include "ScriptApi/Rendering/GraphicsCalls.h"

namespace
{
using VelmoEngine::Matrix4x4;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;

// GUIClip_GetMatrix and GUIClip_INTERNAL_CALL_SetMatrix copy the matrix as raw bytes, which needs
// equal sizes.
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f), "the managed matrix is the native one, column by column");

// The clip stack of the running GUI, or null before the GUI state exists.
GUIClipState* Clip()
{
    // Null also comes back when the state exists but has no clip stack, so callers have one test
    // for both cases.
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? state->clip : nullptr;
}

// Used here only after Clip() gave a stack, so the GUI state is known to exist by then.
InputEvent& CurrentEvent() { return GetGUIState().GetCurrentEvent(); }

// Without a clip stack the push is silently dropped, as is a pop. The three pointers are read
// untested once there is a stack, so the script side must pass all of them.
void GUIClip_INTERNAL_CALL_Push(const Rect* screenRect, const Vector2* scrollOffset, const Vector2* renderOffset,
                                bool resetOffset)
{
    if (GUIClipState* clip = Clip())
        clip->Push(CurrentEvent(), Rectf(screenRect->x, screenRect->y, screenRect->width, screenRect->height),
                   Vector2f(scrollOffset->x, scrollOffset->y), Vector2f(renderOffset->x, renderOffset->y),
                   resetOffset);
}

void GUIClip_Pop()
{
    if (GUIClipState* clip = Clip())
        clip->Pop(CurrentEvent());
}

// Both conversions overwrite the caller's point; (0, 0) without a stack.
void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2* point)
{
    const GUIClipState* clip = Clip();
    // The result is held in a local because the same point is both input and output.
    const Vector2f result = clip != nullptr ? clip->Unclip(Vector2f(point->x, point->y)) : Vector2f(0.0f, 0.0f);
    *point = Vector2(result.x, result.y);
}

void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2* point)
{
    const GUIClipState* clip = Clip();
    // As in the unclip call, the point is fully read before it is overwritten.
    const Vector2f result = clip != nullptr ? clip->Clip(Vector2f(point->x, point->y)) : Vector2f(0.0f, 0.0f);
    *point = Vector2(result.x, result.y);
}

void GUIClip_GetMatrix(Matrix4x4* value)
{
    const GUIClipState* clip = Clip();
    // Without a stack the script gets a default-constructed matrix, so its value is written in
    // either case.
    const Matrix4x4f matrix = clip != nullptr ? clip->GetMatrix() : Matrix4x4f();
    // The cast to void* says the raw copy over a class object is intended, which some compilers
    // would otherwise warn about.
    std::memcpy(static_cast<void*>(value), matrix.GetPtr(), sizeof(Matrix4x4f));
}

void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4* value)
{
    // The script's matrix is copied into a native one first, since the clip stack takes a
    // Matrix4x4f; the copy is thrown away when there is no stack.
    Matrix4x4f matrix;
    std::memcpy(matrix.GetPtr(), static_cast<const void*>(value), sizeof(Matrix4x4f));
    if (GUIClipState* clip = Clip())
        clip->SetMatrix(CurrentEvent(), matrix);
}

// This platform's cursor blinks at one rate whatever the settings.
float GUISettings_Internal_GetCursorFlashSpeed() { return 2.0f; }

void GUI_InitializeGUIClipTexture() { InitializeGUIClipTexture(); }
// The scripts' blendMaterial is the style's clip material; the two sides use different names for
// it.
managed::Ref<managed::Object> GUI_get_blendMaterial() { return TwinResult<managed::Object>(GUIStyle::GetClipMaterial()); }
managed::Ref<managed::Object> GUI_get_blitMaterial() { return TwinResult<managed::Object>(GUIStyle::GetBlitMaterial()); }

// The texture and material resolve without the null check: null, destroyed or of another class draws nothing
// (DrawGUITexture reports the texture) or with the shared material.
void Graphics_DrawTexture(const VelmoEngine::InternalDrawTextureArguments* arguments)
{
    // The script packs its many arguments into one struct, passed by pointer and read here without
    // a null test.
    const VelmoEngine::InternalDrawTextureArguments& a = *arguments;
    Texture* texture = ScriptingObjectToObject<Texture>(a.texture.Get());
    Material* material = ScriptingObjectToObject<Material>(a.mat.Get());
    // The rectangles are rebuilt field by field as native ones, and the four borders go by
    // position: left, right, top, bottom. Texture and material may both be null at this point.
    DrawGUITexture(Rectf(a.screenRect.x, a.screenRect.y, a.screenRect.width, a.screenRect.height), texture,
                   Rectf(a.sourceRect.x, a.sourceRect.y, a.sourceRect.width, a.sourceRect.height), a.leftBorder,
                   a.rightBorder, a.topBorder, a.bottomBorder, ColorRGBA32(a.color.r, a.color.g, a.color.b, a.color.a),
                   material);
}
} // namespace

// The functions above are local to this source, so these rows are what makes them reachable: a new
// one needs its own row. The second argument is the name on the script side, prefix included,
// while the function may be renamed freely along with its row.
void RegisterGUIClipBindings()
{
    VELMO_BIND(GUIClip, INTERNAL_CALL_Push, &GUIClip_INTERNAL_CALL_Push);
    VELMO_BIND(GUIClip, Pop, &GUIClip_Pop);
    VELMO_BIND(GUIClip, INTERNAL_CALL_Unclip_Vector2, &GUIClip_INTERNAL_CALL_Unclip_Vector2);
    VELMO_BIND(GUIClip, INTERNAL_CALL_Clip_Vector2, &GUIClip_INTERNAL_CALL_Clip_Vector2);
    VELMO_BIND(GUIClip, GetMatrix, &GUIClip_GetMatrix);
    VELMO_BIND(GUIClip, INTERNAL_CALL_SetMatrix, &GUIClip_INTERNAL_CALL_SetMatrix);
    VELMO_BIND(GUISettings, Internal_GetCursorFlashSpeed, &GUISettings_Internal_GetCursorFlashSpeed);
    VELMO_BIND(GUI, InitializeGUIClipTexture, &GUI_InitializeGUIClipTexture);
    VELMO_BIND(GUI, get_blendMaterial, &GUI_get_blendMaterial);
    VELMO_BIND(GUI, get_blitMaterial, &GUI_get_blitMaterial);
    VELMO_BIND(Graphics, DrawTexture, &Graphics_DrawTexture);
}
