/*
 * Declares the remaining rendering classes to the managed image, by calling the camera, light,
 * geometry and gizmo declarers and then adding two value structs itself.
 */
#include "ScriptApi/Rendering/Rendering.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

void DeclareRendering(managed::Image& image)
{
    DeclareCamera(image);
    DeclareLight(image);
    DeclareGeometryUtility(image);
    DeclareGizmos(image);
    ClassBuilder<Resolution>(image, kNs, "Resolution").Members();
    ClassBuilder<Particle>(image, kNs, "Particle").Members();
}

} // namespace VelmoEngine
