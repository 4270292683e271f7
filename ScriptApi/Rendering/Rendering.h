#pragma once

// Rendering classes the engine looks up by name when the assemblies load. Their members come with the rendering
// work; for now they only exist with their place in the class tree (and the value types with their layouts).

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"

namespace VelmoEngine {

struct Resolution
{
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RefreshRate = 0;
};

// One legacy particle as the particle emitters store it.
struct Particle
{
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
