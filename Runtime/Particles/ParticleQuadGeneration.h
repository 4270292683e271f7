#pragma once
// The quads of the billboard render modes: four vertices per particle,
// written in view space straight into the device's streaming memory (the
// renderer draws them with an identity view matrix). The renderer prepares
// ParticleGeometryInputs once per draw; the generators then run over a range
// of particles without allocating.
#include <cstddef>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"

class ParticleSystemParticles;
struct ParticleRenderArrays;

// Position, normal, colour, uv0, tangent: the device's channels 47, 52 bytes.
struct ParticleQuadVertex
{
    Vector3f position; // view space
    Vector3f normal;   // world space
    ColorRGBA32 color;
    Vector2f uv;
    // (u, v) of the same corner in the next sheet frame, the blend toward it, 0.
    Vector4f tangent;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "a particle quad vertex is 52 bytes");
static_assert(offsetof(ParticleQuadVertex, normal) == 12 && offsetof(ParticleQuadVertex, color) == 24 &&
                  offsetof(ParticleQuadVertex, uv) == 28 && offsetof(ParticleQuadVertex, tangent) == 36,
              "particle quad vertex: position, normal, colour, uv, tangent");

constexpr UInt32 kParticleQuadChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                            (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                            (1u << kShaderChannelTangent);

// Per-draw inputs of the generators.
struct ParticleGeometryInputs
{
    Vector3f cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f); // view space
    int tilesX = 1;
    int tilesY = 1;
    // Size limit at view depth z: maxSizeSlope * z + maxSizeOffset.
    float maxSizeSlope = 0.0f;
    float maxSizeOffset = 0.0f;
    float tileCount = 1.0f;
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    // Quad axes of the horizontal and vertical modes, view space.
    Vector3f axisX = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f axisY = Vector3f(0.0f, 0.0f, 0.0f);
    bool hasSheetFrames = false;
    float cornerNormalWeight = 0.0f;
    Vector3f facingNormal = Vector3f(0.0f, 0.0f, 0.0f); // world space
};

// The stretched mode's renderer settings.
struct ParticleStretchSettings
{
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
};

// The mode-dependent inputs (axes, normal bending) from the view matrix V, its
// inverse and the renderer's normal direction (0..1). Every normal term is
// world space, the horizontal and vertical modes' facing normal too: the world's
// up axis in mode 2 (whether V mirrors z or not), towards the camera in mode 3.
void SetParticleModeInputs(ParticleGeometryInputs& inputs, int renderMode, const Matrix4x4f& view,
                           const Matrix4x4f& inverseView, float normalDirection);

// Each writes 4 vertices per particle of [begin, end) to dest, particle begin
// first, and returns the vertices written. The range is cut to the particles
// and to the arrays' capacity; without colours or sizes nothing is written.
// viewSystem is V times the system matrix; only inverseView's 3x3 part is used.
// Modes 2 and 3 share one generator (only the axes differ).
size_t GenerateBillboardQuads(const ParticleGeometryInputs& inputs, const Matrix4x4f& viewSystem,
                              const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                              const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end);
size_t GenerateFlatQuads(const ParticleGeometryInputs& inputs, const Matrix4x4f& viewSystem,
                         const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                         const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end);
size_t GenerateStretchedQuads(const ParticleGeometryInputs& inputs, const ParticleStretchSettings& stretch,
                              const Matrix4x4f& viewSystem, const Matrix4x4f& inverseView,
                              const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays,
                              ParticleQuadVertex* dest, size_t begin, size_t end);
// The generator of renderMode (0..3); other modes write nothing.
size_t GenerateParticleQuads(int renderMode, const ParticleGeometryInputs& inputs,
                             const ParticleStretchSettings& stretch, const Matrix4x4f& viewSystem,
                             const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                             const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end);
