#pragma once

// Rendering classes the engine looks up by name when the assemblies load. Their members come with the rendering
// work; for now they only exist with their place in the class tree (and the value types with their layouts).

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

struct Resolution
{
    VELMO_MEMBERS(Resolution)
    VELMO_FIELDS(0, m_Width, m_Height, m_RefreshRate)
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RefreshRate = 0;
};

// One legacy particle as the particle emitters store it.
struct Particle
{
    VELMO_MEMBERS(Particle)
    VELMO_FIELDS(0, m_Position, m_Velocity, m_Size, m_Rotation, m_AngularVelocity, m_Energy, m_StartEnergy, m_Color)
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size = 0.0f;
    float m_Rotation = 0.0f;
    float m_AngularVelocity = 0.0f;
    float m_Energy = 0.0f;
    float m_StartEnergy = 0.0f;
    Color m_Color;
};

} // namespace VelmoEngine
