/*
 * Passes clip stack and GUI matrix calls on to the engine, handing it pointers to local copies of
 * the structs, through which it also writes its results back; no state is kept here.
 */
#include "ScriptApi/GUI/GUIClip.h"

#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUISettings.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    ec::GUIClip_INTERNAL_CALL_Push(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::Pop() { ec::GUIClip_Pop(); }

// The engine overwrites the point it is given.
Vector2 GUIClip::Unclip(Vector2 pos)
{
    ec::GUIClip_INTERNAL_CALL_Unclip_Vector2(&pos);
    return pos;
}

// As with Unclip, the engine rewrites the by-value parameter, so the caller's own point keeps its
// value.
Vector2 GUIClip::Clip(Vector2 absolutePos)
{
    ec::GUIClip_INTERNAL_CALL_Clip_Vector2(&absolutePos);
    return absolutePos;
}

Matrix4x4 GUIClip::GetMatrix()
{
    Matrix4x4 value;
    ec::GUIClip_GetMatrix(&value);
    return value;
}

void GUIClip::SetMatrix(Matrix4x4 m) { ec::GUIClip_INTERNAL_CALL_SetMatrix(&m); }

void DeclareGUIClipClasses(managed::Image& image)
{
    ClassBuilder<GUIClip>(image, kNs, "GUIClip", managed::kClassSealed).Members();
    DeclareGUISettings(image);
}

} // namespace VelmoEngine
