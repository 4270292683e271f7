#pragma once
// The render-time outputs of one draw, filled by ParticleSystem::UpdateRenderModules:
// colours, sizes and (with the texture sheet module) sheet frames per particle.
// The draw owns the arrays; a new record has all of them empty.
#include <cstddef>
#include "Runtime/Core/Math/ColorRGBA32.h"

struct ParticleRenderArrays
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* sheetFrames = nullptr; // absent until the texture sheet module asks for it
    size_t count = 0;
    size_t capacity = 0;
};
