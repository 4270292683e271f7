/*
 * Turns particles into quads of four vertices, with positions in view space and normals in world
 * space. SetParticleModeInputs has to run first, with the same render mode, because the generators
 * read the axes, facing normal and corner weight it stores. GenerateParticleQuads picks a
 * generator by mode; each generator supplies a small corner function to the shared loop
 * GenerateQuads, which handles clamping, size limit, colour and texture coordinates. The return
 * value is the number of vertices written.
 */
#include "Runtime/Particles/ParticleQuadGeneration.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Runtime/Particles/ParticleMath.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kQuarterPi = 0.7853982f;
// Mode 0's corner directions are sqrt(2) long.
constexpr float kBillboardCornerScale = 0.70710677f;

// Without a sheet: the whole texture, and the "next frame" is the same rectangle.
const Vector2f kPlainUV[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
// The same corners as kPlainUV with blend 0, so a shader that mixes two frames gets the same
// texture point twice.
const Vector4f kPlainTangent[4] = {Vector4f(0, 1, 0, 0), Vector4f(1, 1, 0, 0), Vector4f(1, 0, 0, 0),
                                   Vector4f(0, 0, 0, 0)};

// The determinant of the upper 3x3, in double.
double Determinant3x3(const Matrix4x4f& m)
{
    const double a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const double d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const double g = m.Get(2, 0), h = m.Get(2, 1), k = m.Get(2, 2);
    // Expansion along the first row. Only the sign is used: a matrix that flips z alone gives -1.
    return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
}

// One frame's rectangle; rows count down from the top of the texture.
struct FrameRect
{
    float uLeft, uRight, vBottom, vTop;
};

FrameRect FrameRectOf(const ParticleGeometryInputs& in, int64_t frame)
{
    // 64 bits: the next frame of INT_MAX stays defined; a zero tile count cannot divide.
    const int64_t tilesX = std::max(in.tilesX, 1);
    // With 4 tiles across and tile width and height 0.25, frame 5 is column 1, row 1: u runs from
    // 0.25 to 0.5 and v from 0.5 to 0.75.
    const int64_t col = frame % tilesX;
    const int64_t row = frame / tilesX;
    FrameRect r;
    r.uLeft = in.tileWidth * float(col);
    r.uRight = in.tileWidth + r.uLeft;
    r.vBottom = (1.0f - in.tileHeight) - in.tileHeight * float(row);
    r.vTop = in.tileHeight + r.vBottom;
    return r;
}

// Never past the particles or the arrays; nothing without colours or sizes.
size_t ClampEnd(const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays, size_t begin, size_t end)
{
    if (arrays.colors == nullptr || arrays.sizes == nullptr)
        return begin;
    end = std::min(end, ps.GetParticleCount());
    // A capacity of 0 sets no limit here.
    if (arrays.capacity != 0)
        end = std::min(end, arrays.capacity);
    // Keeps end - begin from wrapping around in size_t: begin 10 with 6 particles returns 10, an
    // empty range.
    return std::max(begin, end);
}

// The loop every mode shares: view position, size limit, colour, sheet coordinates.
// corners(i, p, s0, h, pos, normal) fills the four positions and normals.
template<class Corners>
size_t GenerateQuads(const ParticleGeometryInputs& in, const Matrix4x4f& viewSystem,
                     const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays, ParticleQuadVertex* dest,
                     size_t begin, size_t end, Corners corners)
{
    end = ClampEnd(ps, arrays, begin, end);
    if (dest == nullptr)
        return 0;
    const float* frames = in.hasSheetFrames ? arrays.sheetFrames : nullptr;
    // Output starts at dest itself whatever begin is. A caller that splits the particles into
    // ranges must pass each range its own place in the buffer, four vertices per particle before
    // it.
    ParticleQuadVertex* out = dest;
    for (size_t i = begin; i < end; ++i, out += 4)
    {
        const Vector3f p = viewSystem.MultiplyPoint3(ps.position[i]);
        const float s0 = arrays.sizes[i];
        // The limit is linear in view-space depth, taken at the particle's centre. Slope -0.5 and
        // offset 0 at z -10 allow size 5, so a size of 8 is drawn as 5 and h is 2.5.
        const float limit = in.maxSizeSlope * p.z + in.maxSizeOffset;
        const float s = s0 <= limit ? s0 : limit;
        const float h = s * 0.5f;

        Vector3f pos[4], normal[4];
        corners(i, p, s0, h, pos, normal);

        const ColorRGBA32 color = arrays.colors[i];
        if (frames != nullptr)
        {
            // The stored value is a fraction of the whole sheet: 0.34375 of 16 tiles gives 5.5, so
            // frame 5 is shown with blend 0.5 towards frame 6.
            const float x = frames[i] * in.tileCount;
            const int f = SaturateToInt(x);
            const float blend = x - float(f);
            const FrameRect a = FrameRectOf(in, f);
            const FrameRect b = FrameRectOf(in, int64_t(f) + 1);
            const Vector2f uv[4] = {Vector2f(a.uLeft, a.vTop), Vector2f(a.uRight, a.vTop),
                                    Vector2f(a.uRight, a.vBottom), Vector2f(a.uLeft, a.vBottom)};
            // The tangent carries no direction here: x and y hold the next frame's coordinates and
            // z the blend.
            const Vector4f tangent[4] = {Vector4f(b.uLeft, b.vTop, blend, 0), Vector4f(b.uRight, b.vTop, blend, 0),
                                         Vector4f(b.uRight, b.vBottom, blend, 0),
                                         Vector4f(b.uLeft, b.vBottom, blend, 0)};
            for (int c = 0; c < 4; ++c)
                out[c] = ParticleQuadVertex{pos[c], normal[c], color, uv[c], tangent[c]};
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                out[c] = ParticleQuadVertex{pos[c], normal[c], color, kPlainUV[c], kPlainTangent[c]};
        }
    }
    return 4 * (end - begin);
}

// Corners p + h*d0, p + h*d1, p - h*d0, p - h*d1 with normals bent by the corner directions.
struct NormalBend
{
    // Held by reference, so the matrix must outlive this object; the generators use both within a
    // single call.
    const Matrix4x4f& inverseView;
    Vector3f facing;
    float weight;

    // The world-space corner term of direction d (view space).
    Vector3f Term(const Vector3f& d) const { return inverseView.MultiplyVector3(d * weight); }
};

// The corners run around the quad in the order of the texture coordinates in GenerateQuads, so d0
// must point to the top left corner and d1 to the top right as the texture is laid out.
inline void SymmetricCorners(const NormalBend& bend, const Vector3f& p, float h, const Vector3f& d0, const Vector3f& d1,
                      Vector3f* pos, Vector3f* normal)
{
    const Vector3f e0 = d0 * h, e1 = d1 * h;
    pos[0] = p + e0;
    pos[1] = p + e1;
    pos[2] = p - e0;
    pos[3] = p - e1;
    // The term of -d is the negated term of d, bit for bit.
    const Vector3f n0 = bend.Term(d0), n1 = bend.Term(d1);
    normal[0] = bend.facing + n0;
    normal[1] = bend.facing + n1;
    normal[2] = bend.facing - n0;
    normal[3] = bend.facing - n1;
}
} // namespace

void SetParticleModeInputs(ParticleGeometryInputs& inputs, int renderMode, const Matrix4x4f& view,
                           const Matrix4x4f& inverseView, float normalDirection)
{
    if (renderMode == 3)
    {
        // Mode 3 stands upright: axisY is the world's up direction, and axisX is built with y 0 so
        // that it stays horizontal before both are taken to view space.
        inputs.axisY = view.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
        inputs.axisX = view.MultiplyVector3(NormalizeSafe(Vector3f(view[10], 0.0f, -view[8])));
    }
    else
    {
        // The world's XZ plane in view space, which mode 2 lies in. Modes 0 and 1 do not read
        // these axes.
        inputs.axisX = view.MultiplyVector3(Vector3f(-1.0f, 0.0f, 0.0f));
        inputs.axisY = view.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    }

    // normalDirection 1 gives 90 degrees, where the corners share the facing normal; 0 leaves just
    // the outward corner terms. At 0.5 both parts have length 0.707: in mode 0 the weight is 0.5
    // and the corner direction 1.414 long. Being at right angles, they add up to a normal of
    // length 1.
    const float a = normalDirection * 90.0f * kDegToRad;
    const float sinA = std::sin(a);
    inputs.cornerNormalWeight = (renderMode == 0 ? kBillboardCornerScale : 1.0f) * std::cos(a);
    if (renderMode == 2 || renderMode == 3)
    {
        // The quad's plane normal, taken to world space like every other normal term. A camera's view
        // mirrors z, which reverses the cross product of the axes; the sign undoes it, so mode 2 faces
        // up and mode 3 towards the camera, as modes 0 and 1 do.
        const float mirror = Determinant3x3(view) < 0.0 ? -1.0f : 1.0f;
        const Vector3f c = NormalizeSafe(Cross(inputs.axisX, inputs.axisY)) * mirror;
        inputs.facingNormal = sinA * inverseView.MultiplyVector3(c);
    }
    else
    {
        // Towards the camera, in world space.
        inputs.facingNormal = sinA * inverseView.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    }
}

size_t GenerateBillboardQuads(const ParticleGeometryInputs& inputs, const Matrix4x4f& viewSystem,
                              const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                              const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end)
{
    const NormalBend bend{inverseView, inputs.facingNormal, inputs.cornerNormalWeight};
    auto corners = [&](size_t i, const Vector3f& p, float, float h, Vector3f* pos, Vector3f* normal) {
        const float c = std::cos(ps.rotation[i]);
        const float t = std::sin(ps.rotation[i]);
        // At rotation 0 the directions are (-1, 1) and (1, 1), so h is half the side: size 2 puts
        // the corners at -1 and 1 on both axes.
        SymmetricCorners(bend, p, h, Vector3f(t - c, t + c, 0.0f), Vector3f(t + c, c - t, 0.0f), pos, normal);
    };
    return GenerateQuads(inputs, viewSystem, ps, arrays, dest, begin, end, corners);
}

size_t GenerateFlatQuads(const ParticleGeometryInputs& inputs, const Matrix4x4f& viewSystem,
                         const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                         const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end)
{
    const NormalBend bend{inverseView, inputs.facingNormal, inputs.cornerNormalWeight};
    const Vector3f axisX = inputs.axisX, axisY = inputs.axisY;
    auto corners = [&](size_t i, const Vector3f& p, float, float h, Vector3f* pos, Vector3f* normal) {
        // The extra 45 degrees turns the axes into diagonals, so rotation 0 has its edges along
        // axisX and axisY. These directions have length 1 when the axes do, hence no extra scale
        // in cornerNormalWeight.
        const float angle = ps.rotation[i] + kQuarterPi;
        const float c = std::cos(angle);
        const float t = std::sin(angle);
        SymmetricCorners(bend, p, h, axisX * c + axisY * t, axisY * c - axisX * t, pos, normal);
    };
    return GenerateQuads(inputs, viewSystem, ps, arrays, dest, begin, end, corners);
}

size_t GenerateStretchedQuads(const ParticleGeometryInputs& inputs, const ParticleStretchSettings& stretch,
                              const Matrix4x4f& viewSystem, const Matrix4x4f& inverseView,
                              const ParticleSystemParticles& ps, const ParticleRenderArrays& arrays,
                              ParticleQuadVertex* dest, size_t begin, size_t end)
{
    const NormalBend bend{inverseView, inputs.facingNormal, inputs.cornerNormalWeight};
    const Vector3f cameraTerm = stretch.cameraVelocityScale * inputs.cameraVelocity;
    auto corners = [&](size_t i, const Vector3f& p, float s0, float h, Vector3f* pos, Vector3f* normal) {
        // Velocity relative to the scaled camera movement, in view space, so a moving camera
        // stretches particles too.
        const Vector3f u = viewSystem.MultiplyVector3(ps.velocity[i] + ps.animatedVelocity[i]) - cameraTerm;
        const float speedSq = SqrMagnitude(u);
        Vector3f tail = p;
        float sideX = 1.0f, sideY = 0.0f;
        // Below this speed the tail stays on the particle and the quad has no area; the test also
        // keeps the division by speed away from zero.
        if (speedSq > 0.00001f)
        {
            // The length term takes the unclamped size.
            const float k = stretch.velocityScale + stretch.lengthScale * s0 / std::sqrt(speedSq);
            // With velocityScale 0, lengthScale 2, size 0.5 and speed 5, k is 0.2 and the streak
            // is 1 long, trailing behind the motion.
            tail = p - u * k;
            // The camera sits at the view-space origin, so this product is perpendicular to both
            // the streak and the line of sight; its x and y give the width direction. For a
            // particle moving straight along the line of sight it is zero, and the length tests
            // below avoid dividing by it.
            const Vector3f across = Cross(tail, p);
            const float len = std::sqrt(across.x * across.x + across.y * across.y);
            sideX = len > 0.0f ? across.x / len : 0.0f;
            sideY = len > 0.0f ? across.y / len : 0.0f;
        }
        const Vector3f side(sideX, sideY, 0.0f);
        const Vector3f w = side * h;
        // The head (the particle) at corners 0 and 3, the tail at 1 and 2.
        pos[0] = p + w;
        pos[1] = tail + w;
        pos[2] = tail - w;
        pos[3] = p - w;
        const Vector3f n = bend.Term(side);
        normal[0] = normal[1] = bend.facing + n;
        normal[2] = normal[3] = bend.facing - n;
    };
    return GenerateQuads(inputs, viewSystem, ps, arrays, dest, begin, end, corners);
}

size_t GenerateParticleQuads(int renderMode, const ParticleGeometryInputs& inputs,
                             const ParticleStretchSettings& stretch, const Matrix4x4f& viewSystem,
                             const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                             const ParticleRenderArrays& arrays, ParticleQuadVertex* dest, size_t begin, size_t end)
{
    switch (renderMode)
    {
    case 0:
        return GenerateBillboardQuads(inputs, viewSystem, inverseView, ps, arrays, dest, begin, end);
    case 1:
        return GenerateStretchedQuads(inputs, stretch, viewSystem, inverseView, ps, arrays, dest, begin, end);
    // Both modes share one generator because they differ just in the axes and facing normal
    // already stored in inputs.
    case 2:
    case 3:
        return GenerateFlatQuads(inputs, viewSystem, inverseView, ps, arrays, dest, begin, end);
    default:
        return 0;
    }
}
