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
    ClassBuilder<Resolution>(image, kNs, "Resolution")
        .Field<&Resolution::m_Width>("m_Width")
        .Field<&Resolution::m_Height>("m_Height")
        .Field<&Resolution::m_RefreshRate>("m_RefreshRate");
    ClassBuilder<Particle>(image, kNs, "Particle")
        .Field<&Particle::m_Position>("m_Position")
        .Field<&Particle::m_Velocity>("m_Velocity")
        .Field<&Particle::m_Size>("m_Size")
        .Field<&Particle::m_Rotation>("m_Rotation")
        .Field<&Particle::m_AngularVelocity>("m_AngularVelocity")
        .Field<&Particle::m_Energy>("m_Energy")
        .Field<&Particle::m_StartEnergy>("m_StartEnergy")
        .Field<&Particle::m_Color>("m_Color");
}

} // namespace VelmoEngine
