#pragma once
// The layer's particle cloth: one model for both cloth classes. Particles
// joined by stretch (triangle edges) and bend (across shared edges)
// distance constraints, integrated with Verlet steps; damping, gravity and
// an external acceleration; collision with the scene's box, sphere,
// capsule and plane shapes (through the public shape records); pressure on
// closed meshes; tearing that splits vertices and records their parents;
// attachments to shapes; constraint positions, normals and coefficients
// that hold particles near targets. The cloth writes its positions,
// normals, indices and parent indices into the caller's buffers after each
// step. Cloths live in a per-scene list of this file.
#include <cstdint>
#include <vector>
#include "Platform/Physics3D/Physics3D.h"

namespace physics3d
{
// Cloth flags.
constexpr uint32_t kClothPressure = 0x1;
constexpr uint32_t kClothStatic = 0x2;
constexpr uint32_t kClothDisableCollision = 0x4;
constexpr uint32_t kClothSelfCollision = 0x8;
constexpr uint32_t kClothGravity = 0x20;
constexpr uint32_t kClothBending = 0x40;
constexpr uint32_t kClothDamping = 0x100;
constexpr uint32_t kClothCollisionTwoWay = 0x200;
constexpr uint32_t kClothTearable = 0x1000;
// Attachment flags.
constexpr uint32_t kClothAttachmentTwoWay = 0x1;
constexpr uint32_t kClothAttachmentTearable = 0x2;
// Cloth mesh flags.
constexpr uint32_t kClothMesh16BitIndices = 0x2;
constexpr uint32_t kClothMeshTearable = 0x100;
// Mesh-data flag: the index buffer is 16-bit.
constexpr uint32_t kMeshData16BitIndices = 0x1;
// 16-bit indices address at most this many vertices.
constexpr uint32_t kClothMaxVertices16 = 65536;

// What the caller gives for cooking: points and triangles.
struct ClothMeshDesc
{
    uint32_t numVertices = 0, numTriangles = 0;
    uint32_t pointStrideBytes = 12, triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;  // kClothMesh16BitIndices, kClothMeshTearable
    bool isValid() const;
};

// Cooks into our own versioned format ("VCLM", version 1): the points,
// the triangles (32-bit) and the flags. False on an invalid description.
bool cookClothMesh(const ClothMeshDesc& desc, std::vector<uint8_t>& out);

// A cooked cloth mesh made by the SDK; cloths made from it keep a count.
class ClothMesh
{
public:
    uint32_t getNumVertices() const { return static_cast<uint32_t>(points.size()); }
    uint32_t getNumTriangles() const { return static_cast<uint32_t>(triangles.size() / 3); }
    uint32_t getReferenceCount() const { return references; }
    std::vector<Vec3> points;
    std::vector<uint32_t> triangles;
    uint32_t flags = 0;
    uint32_t references = 0;
};
// Null (and an error) when the data is not a cooked cloth mesh.
ClothMesh* createClothMesh(SDK& sdk, const uint8_t* data, size_t size);
// Refused (an error) while cloths still use it.
bool releaseClothMesh(SDK& sdk, ClothMesh* mesh);

// The caller's buffers the cloth writes into after each step.
struct ClothMeshData
{
    void* verticesPos = nullptr;
    void* verticesNormal = nullptr;
    uint32_t verticesPosByteStride = 12, verticesNormalByteStride = 12;
    uint32_t maxVertices = 0;
    uint32_t* numVerticesPtr = nullptr;
    void* indices = nullptr;
    uint32_t indicesByteStride = 2;
    uint32_t maxIndices = 0;
    uint32_t* numIndicesPtr = nullptr;
    void* parentIndices = nullptr;
    uint32_t parentIndicesByteStride = 2;
    uint32_t maxParentIndices = 0;
    uint32_t* numParentIndicesPtr = nullptr;
    uint32_t flags = 0;  // kMeshData16BitIndices
};

// The layer's defaults.
struct ClothDesc
{
    ClothMesh* clothMesh = nullptr;
    Pose globalPose;
    float thickness = 0.01f;
    float selfCollisionThickness = 0.01f;
    float density = 1;
    float bendingStiffness = 1;
    float stretchingStiffness = 1;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1;
    float tearFactor = 1.5f;  // > 1: an edge tears beyond this times its rest length
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    uint32_t solverIterations = 5;
    Vec3 externalAcceleration;
    float wakeUpCounter = 0.4f;
    float sleepLinearVelocity = -1;  // < 0: the SDK's linear sleep parameter
    ClothMeshData meshData;
    uint16_t collisionGroup = 0;
    uint32_t flags = kClothGravity;
    void* userData = nullptr;
    // A mesh, positive density, stiffness and thickness within the kit's
    // ranges (0 accepted), factors >= 1, and buffers within 16-bit reach
    // when the indices are 16-bit.
    bool isValid() const;
};

// Per particle: how far it may leave its constraint position, and a
// collision sphere behind it along the constraint normal.
struct ClothConstrainCoefficients
{
    float maxDistance = 0, maxDistanceBias = 0, collisionSphereRadius = 0, collisionSphereDistance = 0;
};

struct ClothImpl;
class Cloth
{
public:
    ~Cloth();
    Scene& getScene() const { return *scene_; }
    ClothMesh* getClothMesh() const;

    void setBendingStiffness(float v);
    float getBendingStiffness() const;
    void setStretchingStiffness(float v);
    float getStretchingStiffness() const;
    void setDampingCoefficient(float v);
    float getDampingCoefficient() const;
    void setThickness(float v);
    float getThickness() const;
    void setSelfCollisionThickness(float v);
    float getSelfCollisionThickness() const;
    void setFriction(float v);
    float getFriction() const;
    void setPressure(float v);
    float getPressure() const;
    void setTearFactor(float v);
    float getTearFactor() const;
    void setAttachmentTearFactor(float v);
    float getAttachmentTearFactor() const;
    void setCollisionResponseCoefficient(float v);
    float getCollisionResponseCoefficient() const;
    void setAttachmentResponseCoefficient(float v);
    float getAttachmentResponseCoefficient() const;
    void setExternalAcceleration(const Vec3& a);
    Vec3 getExternalAcceleration() const;
    void setFlags(uint32_t flags);
    uint32_t getFlags() const;
    float getDensity() const;
    void setGroup(uint16_t group);
    uint16_t getGroup() const;

    // Pins the particles inside the shape (grown by the thickness) to it.
    void attachToShape(Shape* shape, uint32_t attachmentFlags);
    void detachFromShape(Shape* shape);
    size_t getAttachmentCount() const;

    void wakeUp(float wakeCounter = 0.4f);
    void putToSleep();
    bool isSleeping() const;

    uint32_t getNumberOfParticles() const;
    // Strided reads and writes of all particles (counts: the particle count).
    void getPositions(void* out, uint32_t byteStride) const;
    void setPositions(const void* in, uint32_t byteStride);
    void setConstrainPositions(const void* in, uint32_t byteStride);
    void setConstrainNormals(const void* in, uint32_t byteStride);
    void setConstrainCoefficients(const ClothConstrainCoefficients* in, uint32_t byteStride);

    // One step of dt (the scene's step calls it); nothing while static or asleep.
    void step(float dt, const Vec3& gravity);

    void* userData = nullptr;

private:
    friend Cloth* createCloth(Scene&, const ClothDesc&);
    Cloth(Scene& scene, const ClothDesc& desc);
    Scene* scene_;
    ClothImpl* impl_;
};

// Null (and an error) when the description is invalid.
Cloth* createCloth(Scene& scene, const ClothDesc& desc);
void releaseCloth(Scene& scene, Cloth* cloth);
// Whether the cloth lives in the scene (false once the scene released it).
// Reads no object: either pointer may be stale.
bool hasCloth(const Scene* scene, const Cloth* cloth);
// The scene's cloths in creation order.
const std::vector<Cloth*>& getCloths(const Scene& scene);
// Steps every cloth of the scene by dt under its cloth gravity (the
// scene's own until set). Scene::simulate calls it after its step.
void stepCloths(Scene& scene, float dt);
void setClothSceneGravity(Scene& scene, const Vec3& gravity);
Vec3 getClothSceneGravity(const Scene& scene);
// Releases every cloth of the scene (the scene's release calls it).
void releaseSceneCloths(Scene& scene);
}  // namespace physics3d
