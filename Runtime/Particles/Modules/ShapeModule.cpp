/*
 * Spreads new particles over a shape (sphere, hemisphere, cone, box or mesh), aims their velocity,
 * and works out the box they may reach. PostLoad takes the mesh, copies its vertices and triangles
 * into the module and seeds the generator; PlaceNewParticles then draws from that one generator,
 * so the number and order of draws decide where later particles land. Each placement goes through
 * PlaceParticle, which expects position and velocity to hold their start values already.
 * CheckConsistency brings the stored settings into the ranges that the placement and the bounds
 * count on.
 */
#include "Runtime/Particles/Modules/ShapeModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Scene/MeshServices.h"

namespace
{
float ConeAngleRadians(float degrees) { return degrees / 360.0f * 2.0f * kPI; }

// (cos theta, sin theta) normalised, zero when too short to normalise.
Vector2f NormalizedCircle(float theta)
{
    const float cx = std::cos(theta);
    const float cy = std::sin(theta);
    const float length = std::sqrt(cx * cx + cy * cy);
    if (length <= Vector3f::epsilon)
        return Vector2f();
    return Vector2f(cx / length, cy / length);
}

// The weights should sum to 1, which keeps the result in 0..1: weights 0.5, 0.5, 0 over bytes 255,
// 0, 0 give 0.5.
float BlendChannel(float a, float b, float c, UInt8 c0, UInt8 c1, UInt8 c2)
{
    return a * (c0 / 255.0f) + b * (c1 / 255.0f) + c * (c2 / 255.0f);
}

struct ShapeSample
{
    Vector3f position;
    Vector3f direction;
    ColorRGBA32 color;
};

// What every placement needs besides the sample.
struct Placement
{
    const ParticleSystemState& state;
    ParticleSystemParticles& ps;
    const Matrix4x4f& matrix;
    // A reference to the module's generator, so a draw made during placement moves the module's
    // own sequence on.
    RandomGenerator& random;
};

// Adds the shape point to the position the particle already has and turns its velocity along the
// direction. Only the length of the old velocity is used, so the start speed must be stored there
// first.
void PlaceParticle(const Placement& at, size_t i, const Vector3f& shapePosition, Vector3f direction,
                   bool randomDirection)
{
    if (randomDirection)
        direction = RandomUnitVector(at.random);
    direction = NormalizeSafe(direction);

    // The emitter scale enters the offset only; the direction further down is left unscaled, so
    // stretching the emitter does not by itself alter the speed.
    const Vector3f offset = at.matrix.MultiplyVector3(Scale(shapePosition, at.state.emitterScale));
    at.ps.position[i] += offset;
    const float speed = Magnitude(at.ps.velocity[i]);
    at.ps.velocity[i] = at.matrix.MultiplyVector3(direction * speed);

    if (at.ps.usesAxisOfRotation)
    {
        const Vector3f forward(0.0f, 0.0f, 1.0f);
        Vector3f axis = Cross(forward, direction);
        // For a unit direction this is the squared sine of its angle to z, so 0.01 means within
        // about 6 degrees of the z axis, where the cross product is too short for a steady axis. A
        // box particle heading along z falls through to its offset: (1, 0, 0) gives the axis (0,
        // 1, 0). A particle close to the z axis as well ends with plain y.
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Cross(forward, offset);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Vector3f(0.0f, 1.0f, 0.0f);
        at.ps.axisOfRotation[i] = Normalize(axis);
    }
}
} // namespace

ShapeModule::ShapeModule(Object* owner) : ParticleSystemModule(true), meshUserLink(owner)
{
    vertices.set_label(kMemParticles);
    triangles.set_label(kMemParticles);
}

// Leaves the mesh's user list, so that the list does not keep an entry for a module that is gone.
ShapeModule::~ShapeModule() { meshUserLink.Clear(); }

// Touches only [fromIndex, particle count), so older particles keep their place. Each kind makes
// its own number of draws per particle, and changing that number or order gives a different result
// for the same seed.
void ShapeModule::PlaceNewParticles(const ParticleSystemReadOnlyState&, const ParticleSystemState& state,
                                    ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t fromIndex)
{
    const size_t count = ps.GetParticleCount();
    const Placement at{state, ps, emissionMatrix, random};
    const float a = ConeAngleRadians(angle);
    const float sinA = std::sin(a);
    const float cosA = std::cos(a);

    switch (type)
    {
    case kShapeSphere:
    case kShapeHemisphere:
        for (size_t i = fromIndex; i < count; ++i)
        {
            const Vector3f onSphere = RandomUnitVector(random);
            // The cube root spreads points evenly through the volume: a draw of 0.125 gives 0.5,
            // and half the radius encloses an eighth of the ball. Without it, points would crowd
            // at the centre.
            const float s = std::pow(random.GetFloat(), 0.33333334f);
            Vector3f p = onSphere * (radius * s);
            // Folding the lower half up keeps the spread even and needs no second draw.
            if (type == kShapeHemisphere)
                p.z = std::fabs(p.z);
            // The point serves as its own direction, so particles move straight out from the
            // centre.
            PlaceParticle(at, i, p, p, randomDirection);
        }
        break;
    case kShapeSphereSurface:
    case kShapeHemisphereSurface:
        for (size_t i = fromIndex; i < count; ++i)
        {
            // No radius draw here: the point stays on the surface.
            Vector3f p = RandomUnitVector(random) * radius;
            if (type == kShapeHemisphereSurface)
                p.z = std::fabs(p.z);
            PlaceParticle(at, i, p, p, randomDirection);
        }
        break;
    case kShapeConeBase:
    case kShapeConeBaseEdge:
        // The cone bases draw their own random direction inside the cone.
        for (size_t i = fromIndex; i < count; ++i)
        {
            const Vector2f base =
                type == kShapeConeBase ? RandomPointInsideUnitCircle(random) : NormalizedCircle(RangedRandom(random, 0.0f, kTwoPI));
            // Without random direction the lean follows the base point: the centre goes straight
            // along z and the rim leans by the full angle. At 30 degrees, base (1, 0) gives (0.5,
            // 0, 0.866). Points inside the disc give a shorter vector, which PlaceParticle
            // normalises.
            const Vector2f d = randomDirection ? RandomPointInsideUnitCircle(random) : base;
            const Vector3f p(radius * base.x, radius * base.y, 0.0f);
            // Passes false even when randomDirection is set, since PlaceParticle would otherwise
            // replace the cone direction with one from the whole sphere.
            PlaceParticle(at, i, p, Vector3f(sinA * d.x, sinA * d.y, cosA), false);
        }
        break;
    case kShapeBox:
        for (size_t i = fromIndex; i < count; ++i)
        {
            const float x = RangedRandom(random, -boxX * 0.5f, boxX * 0.5f);
            const float y = RangedRandom(random, -boxY * 0.5f, boxY * 0.5f);
            const float z = RangedRandom(random, -boxZ * 0.5f, boxZ * 0.5f);
            PlaceParticle(at, i, Vector3f(x, y, z), Vector3f(0.0f, 0.0f, 1.0f), randomDirection);
        }
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeSurface:
        for (size_t i = fromIndex; i < count; ++i)
        {
            const Vector2f base =
                type == kShapeConeVolume ? RandomPointInsideUnitCircle(random) : NormalizedCircle(RangedRandom(random, 0.0f, kTwoPI));
            const Vector3f d(sinA * base.x, sinA * base.y, cosA);
            // Slides the base point along its own direction, so length is measured on the slant
            // and not along z: at 60 degrees, a rim point with length 5 rises at most 2.5.
            const Vector3f p = Vector3f(radius * base.x, radius * base.y, 0.0f) + NormalizeSafe(d) * length * random.GetFloat();
            PlaceParticle(at, i, p, d, randomDirection);
        }
        break;
    case kShapeMesh:
    {
        // With nothing to sample, the particles keep the position and velocity they came with. The
        // test also protects the modulo by the vertex count and the triangle lookup below.
        if (mesh == nullptr || vertices.empty() || triangles.empty())
            break;
        for (size_t i = fromIndex; i < count; ++i)
        {
            ShapeSample sample;
            if (placementMode == kPlacementVertex)
            {
                // Picks by vertex and not by area, so densely modelled parts of the mesh receive
                // more particles.
                const ShapeMeshVertex& v = vertices[random.Get() % UInt32(vertices.size())];
                sample = {v.position, v.normal, v.color};
            }
            else
            {
                SampleMeshSurface(sample.position, sample.direction, sample.color);
            }
            PlaceParticle(at, i, sample.position, sample.direction, randomDirection);
            // Tints the start colour; a mesh without a colour channel carries white, which leaves
            // it unchanged.
            ps.color[i] = MultiplyColor(ps.color[i], sample.color);
        }
        break;
    }
    default:
        break; // CheckConsistency keeps other kinds out
    }
}

void ShapeModule::SampleMeshSurface(Vector3f& outPosition, Vector3f& outNormal, ColorRGBA32& outColor)
{
    // Picks a triangle in proportion to its area by walking a running sum up to a random target.
    // With areas 3 and 1, a target of 2.5 stops at the first and 3.5 at the second.
    const float target = RangedRandom(random, 0.0f, totalArea);
    // Stands when the walk ends without a hit: totalArea was summed in mesh order and this sum
    // runs in sorted order, so rounding can leave it just short of the target. Index 0 is the
    // largest triangle.
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t k = 0; k < triangles.size(); ++k)
    {
        sum += triangles[k].area;
        if (!(sum < target))
        {
            chosen = k;
            break;
        }
    }
    const ShapeMeshTriangle& triangle = triangles[chosen];

    float a = random.GetFloat();
    float b = random.GetFloat();
    // Two free draws cover a square, twice the triangle wanted. The outer half is folded back,
    // which keeps the spread even: (0.9, 0.6) becomes (0.1, 0.4), leaving c = 0.5.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    float c = 1.0f - a - b;
    if (placementMode == kPlacementEdge)
    {
        // The low bit picks edge V0-V2 (1) or V1-V2 (0); the dropped weight is split between the other two.
        if (random.Get() & 1u)
        {
            // The weights still sum to 1: (0.2, 0.4, 0.4) becomes (0.4, 0, 0.6).
            a += b * 0.5f;
            c += b * 0.5f;
            b = 0.0f;
        }
        else
        {
            b += a * 0.5f;
            c += a * 0.5f;
            a = 0.0f;
        }
    }

    const ShapeMeshVertex& v0 = vertices[triangle.indices[0]];
    const ShapeMeshVertex& v1 = vertices[triangle.indices[1]];
    const ShapeMeshVertex& v2 = vertices[triangle.indices[2]];
    outPosition = v0.position * a + v1.position * b + v2.position * c;
    // A blend of unit normals is usually shorter than 1; PlaceParticle normalises it before use.
    outNormal = v0.normal * a + v1.normal * b + v2.normal * c;
    outColor = ColorRGBA32(ColorRGBAf(BlendChannel(a, b, c, v0.color.r, v1.color.r, v2.color.r),
                                      BlendChannel(a, b, c, v0.color.g, v1.color.g, v2.color.g),
                                      BlendChannel(a, b, c, v0.color.b, v1.color.b, v2.color.b),
                                      BlendChannel(a, b, c, v0.color.a, v1.color.a, v2.color.a)));
}

// The old link goes before a new mesh is taken, and system is set before ResetSeed, which asks it
// for the shared seed.
void ShapeModule::PostLoad(ParticleSystem& owner, const ParticleSystemReadOnlyState& roState)
{
    meshUserLink.Clear();
    system = &owner;
    mesh = m_Mesh;
    if (mesh != nullptr)
        meshUserLink.Set(mesh->GetObjectUsers());
    BuildMeshData();
    ResetSeed(roState);
}

void ShapeModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    // A system's modules share its one automatic seed per reset.
    const UInt32 owners = system != nullptr ? system->GetAutomaticSeed() : 0;
    // The first non-zero source wins: the fixed seed, which repeats the same sequence on each
    // reset, then the owner's automatic seed, then a fresh one.
    random.SetSeed(roState.randomSeed != 0 ? roState.randomSeed
                   : owners != 0           ? owners
                                           : NextAutomaticRandomSeed());
}

void ShapeModule::BuildMeshData()
{
    // Emptied first, so that the early returns below leave no triangles from a previous mesh and
    // PlaceNewParticles skips the shape.
    vertices.clear();
    triangles.clear();
    totalArea = 0.0f;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;

    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const int topology = mesh->GetTopology(0);
    if (topology != kMeshTopologyTriangles && topology != kMeshTopologyTriangleStrip)
    {
        // Drops only the working pointer, not m_Mesh. Placement then does nothing, and
        // CalculateBounds treats the shape as a single point.
        mesh = nullptr;
        return;
    }

    const size_t vertexCount = size_t(std::max(mesh->GetVertexCount(), 0));
    // The new elements hold no defined values, so the loop must write every field, with defaults
    // for channels the mesh lacks.
    vertices.resize_uninitialized(vertexCount);
    StrideIterator<Vector3f> position = mesh->GetVertexBegin();
    const bool hasPositions = mesh->HasChannel(kMeshChannelVertex);
    const bool hasNormals = mesh->HasChannel(kMeshChannelNormal);
    const bool hasColors = mesh->HasChannel(kMeshChannelColor);
    StrideIterator<Vector3f> normal = mesh->GetNormalBegin();
    StrideIterator<ColorRGBA32> color = mesh->GetColorBegin();
    for (size_t i = 0; i < vertexCount; ++i)
    {
        ShapeMeshVertex& v = vertices[i];
        v.position = hasPositions ? *position : Vector3f();
        v.normal = hasNormals ? *normal : Vector3f();
        v.color = hasColors ? *color : ColorRGBA32(255, 255, 255, 255);
        // An iterator is advanced only when its channel exists, the same condition under which it
        // is read.
        if (hasPositions)
            ++position;
        if (hasNormals)
            ++normal;
        if (hasColors)
            ++color;
    }

    // Never read past the index buffer, whatever the sub-mesh record says.
    const UInt16* indices = mesh->GetSubMeshIndexPointer(0);
    if (indices == nullptr)
        return;
    const size_t available = (mesh->GetIndexBuffer().size() - subMesh.firstByte) / 2;
    const int indexCount = int(std::min<size_t>(subMesh.indexCount, std::min<size_t>(available, INT_MAX)));

    dynamic_array<UInt16> stripTriangles(kMemParticles);
    if (topology == kMeshTopologyTriangleStrip)
    {
        stripTriangles.reserve(size_t(CountStripTriangles(indices, indexCount)) * 3);
        StripToTriangleList(indices, indexCount, stripTriangles);
        // From here indices points into stripTriangles, which must therefore live until the
        // triangle loop is done.
        indices = stripTriangles.data();
    }
    const size_t listCount = topology == kMeshTopologyTriangleStrip ? stripTriangles.size() : size_t(indexCount);

    triangles.reserve(listCount / 3);
    // A trailing incomplete triple is dropped: 8 indices give two triangles.
    for (size_t t = 0; t + 2 < listCount; t += 3)
    {
        const UInt16 i0 = indices[t];
        const UInt16 i1 = indices[t + 1];
        const UInt16 i2 = indices[t + 2];
        // SampleMeshSurface looks vertices up by these indices without a check, so a triangle with
        // one out of range must not enter the list.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const Vector3f& p0 = vertices[i0].position;
        // Half the length of the cross product of two sides. A collapsed triangle gets 0 and adds
        // nothing to totalArea.
        const float area = 0.5f * Magnitude(Cross(vertices[i1].position - p0, vertices[i2].position - p0));
        triangles.push_back(ShapeMeshTriangle{area, {i0, i1, i2}});
        totalArea += area;
    }
    // Largest first, so the walk in SampleMeshSurface tends to stop early and its fallback index 0
    // is the biggest triangle.
    std::sort(triangles.begin(), triangles.end(),
              [](const ShapeMeshTriangle& l, const ShapeMeshTriangle& r) { return l.area > r.area; });
}

// The copied vertices and triangles stay, but placement tests the pointer first and so no longer
// uses them.
void ShapeModule::OnMeshDeleted() { mesh = nullptr; }

// The box is in the shape's frame with the emitter scale applied, before any emission matrix. The
// travels are signed distances along the direction, and bounds is also an input for kinds of 10
// and above.
void ShapeModule::CalculateBounds(MinMaxAABB& bounds, const Vector3f& emitterScale, float minTravel,
                                  float maxTravel) const
{
    const float a = ConeAngleRadians(angle);
    const float sinA = std::sin(a);
    const float r = radius;

    // The shape's extent in its own frame.
    Vector3f sMin(-r, -r, -r);
    // Fits the full spheres as it stands; the cases below narrow or replace it.
    Vector3f sMax(r, r, r);
    switch (type)
    {
    case kShapeHemisphere:
    case kShapeHemisphereSurface:
        sMin.z = 0.0f;
        break;
    case kShapeConeBase:
    case kShapeConeBaseEdge:
        sMin.z = sMax.z = 0.0f;
        break;
    case kShapeBox:
        sMax = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
        sMin = -sMax;
        break;
    case kShapeMesh:
        if (mesh != nullptr)
        {
            sMin = mesh->GetBounds().GetMin();
            sMax = mesh->GetBounds().GetMax();
        }
        else
        {
            sMin = sMax = Vector3f();
        }
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeSurface:
    {
        // A rim point moves outward by at most length x sinA: radius 1, length 5 and 30 degrees
        // give 3.5.
        const float e = r + length * sinA;
        sMin = Vector3f(-e, -e, 0.0f);
        // Inside the volume the direction is normalised from a disc point nearer the axis, so a
        // sample can reach the full length along z, beyond length x cosA.
        sMax = Vector3f(e, e, type == kShapeConeVolume ? length : length * std::cos(a));
        break;
    }
    default:
        if (type >= 10)
        {
            sMin = bounds.m_Min;
            sMax = bounds.m_Max;
        }
        break;
    }
    sMin = Scale(sMin, emitterScale);
    sMax = Scale(sMax, emitterScale);
    // A mirrored emitter turns the box inside out: put its corners back in order.
    for (int k = 0; k < 3; ++k)
    {
        if (sMin[k] > sMax[k])
            std::swap(sMin[k], sMax[k]);
    }

    // The directions new particles may take.
    const bool coneBase = type == kShapeConeBase || type == kShapeConeBaseEdge;
    const bool cone = coneBase || type == kShapeConeVolume || type == kShapeConeVolumeSurface;
    Vector3f dMin(-1.0f, -1.0f, -1.0f);
    Vector3f dMax(1.0f, 1.0f, 1.0f);
    if (randomDirection)
    {
        if (coneBase)
        {
            // Cone bases stay inside the cone even with random directions. Once normalised, x and
            // y lie within sinA and z within cosA..1, which 0..1 covers.
            dMin = Vector3f(-sinA, -sinA, 0.0f);
            dMax = Vector3f(sinA, sinA, 1.0f);
        }
        else
        {
            // Every direction is possible, so the sign of a travel makes no difference. The two
            // may swap order (-5 and 2 become 5 and 2), which is why both enter the box below.
            minTravel = std::fabs(minTravel);
            maxTravel = std::fabs(maxTravel);
        }
    }
    else if (type == kShapeHemisphere || type == kShapeHemisphereSurface)
    {
        dMin.z = 0.0f;
    }
    else if (type == kShapeBox)
    {
        // Box particles head along z only, so x and y get no travel.
        dMin = Vector3f(0.0f, 0.0f, 0.0f);
        dMax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (cone)
    {
        dMin = Vector3f(-sinA, -sinA, 0.0f);
        dMax = Vector3f(sinA, sinA, 1.0f);
    }
    else if (type >= 10)
    {
        // No directions: the box stays the incoming one.
        bounds.m_Min = sMin;
        bounds.m_Max = sMax;
        return;
    }

    // The last two terms of each side count a negative travel (backwards from anywhere on the shape);
    // with travels 0 <= min <= max they never win, so the box is the plain one.
    for (int k = 0; k < 3; ++k)
    {
        // Takes both ends of the direction range, because a negative travel swaps which is lower.
        // For a box with boxZ 1 and travels -4..2, z runs from -0.5 - 4 = -4.5 to 0.5 + 2 = 2.5.
        const float lowMin = std::min(minTravel * dMin[k], minTravel * dMax[k]);
        const float highMin = std::max(minTravel * dMin[k], minTravel * dMax[k]);
        const float lowMax = std::min(maxTravel * dMin[k], maxTravel * dMax[k]);
        const float highMax = std::max(maxTravel * dMin[k], maxTravel * dMax[k]);
        // A hemisphere of radius 1 with travels 0..10 gives x from -11 to 11 and z from 0 to 11.
        bounds.m_Min[k] = std::min({sMin[k], sMin[k] + maxTravel * dMin[k], minTravel * dMin[k], minTravel * dMax[k],
                                    sMin[k] + lowMin, sMin[k] + lowMax});
        bounds.m_Max[k] = std::max({sMax[k], sMax[k] + maxTravel * dMax[k], minTravel * dMin[k], minTravel * dMax[k],
                                    sMax[k] + highMin, sMax[k] + highMax});
    }
}

void ShapeModule::CheckConsistency()
{
    // Non-finite values read as the defaults; then the ranges.
    auto finiteOr = [](float value, float fallback) { return std::isfinite(value) ? value : fallback; };
    // Keeps type within the kinds that the switch in PlaceNewParticles handles.
    type = std::clamp(type, 0, 9);
    placementMode = std::clamp(placementMode, 0, 2);
    // The finite test has to come first, since std::clamp hands NaN back unchanged. Within 0..90
    // degrees the sine is not negative, so -sinA is the low side in CalculateBounds.
    angle = std::clamp(finiteOr(angle, 25.0f), 0.0f, 90.0f);
    radius = finiteOr(radius, 1.0f);
    // At radius 0 every sphere sample would be the centre itself, with no direction to take from
    // it.
    if (!(radius > 0.01f))
        radius = 0.01f;
    length = std::max(finiteOr(length, 5.0f), 0.0f);
    // A side of 0 is allowed and flattens the box: boxY = 0 spreads particles over a sheet in x
    // and z.
    boxX = std::max(finiteOr(boxX, 1.0f), 0.0f);
    boxY = std::max(finiteOr(boxY, 1.0f), 0.0f);
    boxZ = std::max(finiteOr(boxZ, 1.0f), 0.0f);
}
