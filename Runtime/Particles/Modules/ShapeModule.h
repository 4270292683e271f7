#pragma once
// Where new particles start and which way they go: spheres, hemispheres,
// cones, a box or a mesh (vertices, edges or triangles). The mesh's data is
// cached here and rebuilt when the mesh reports a change.
#include <cstddef>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Scene/ObjectUserList.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
class Object;
class ParticleSystem;

enum ShapeType
{
    kShapeSphere = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBox = 5,
    kShapeMesh = 6, // MeshShape
    kShapeConeBaseEdge = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeSurface = 9,
};

enum MeshPlacementMode
{
    kPlacementVertex = 0,
    kPlacementEdge = 1,
    kPlacementTriangle = 2,
};

struct ShapeMeshVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};

struct ShapeMeshTriangle
{
    float area;
    UInt16 indices[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ShapeModule"; }

    // owner: the object the mesh's user list tells of changes (the system).
    explicit ShapeModule(Object* owner = nullptr);
    ~ShapeModule() override;

    // Places [fromIndex, particle count); emissionMatrix's 3x3 maps the shape frame into simulation space.
    void PlaceNewParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                           ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t fromIndex);
    void PostLoad(ParticleSystem& system, const ParticleSystemReadOnlyState& roState);
    // randomSeed, else the owning system's automatic seed of its last reset, else a new one.
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void BuildMeshData();
    void OnMeshDeleted();
    void CalculateBounds(MinMaxAABB& bounds, const Vector3f& emitterScale, float minTravel, float maxTravel) const;
    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    int type = kShapeConeBase;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    int placementMode = kPlacementVertex;
    PPtr<Mesh> m_Mesh;
    bool randomDirection = false;

    // Run-time only.
    Mesh* mesh = nullptr; // the cached mesh
    dynamic_array<ShapeMeshVertex> vertices;
    dynamic_array<ShapeMeshTriangle> triangles; // largest area first
    float totalArea = 0.0f;
    ObjectUserLink meshUserLink;
    ParticleSystem* system = nullptr;
    RandomGenerator random;

private:
    // Edge or triangle placement: a point, its blended normal and colour.
    void SampleMeshSurface(Vector3f& outPosition, Vector3f& outNormal, ColorRGBA32& outColor);
};

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
}
