#pragma once
// Private to the layer's sources: the Bullet objects behind scenes, actors and
// joints, the conversions, and the hooks through which the mesh file plugs its
// shapes into the compound builder and the ray casts.
#include "Platform/Physics3D/Physics3D.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <map>
#include <set>

// The float build's libraries are linked; a double header would corrupt every record.
static_assert(sizeof(btScalar) == sizeof(float), "Bullet headers must be the float build");

namespace physics3d
{
inline btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform bt(const Pose& p) { return btTransform(bt(p.q), bt(p.p)); }
inline Vec3 v3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Pose pose(const btTransform& t) { return {v3(t.getOrigin()), quat(t.getRotation())}; }
inline bool finite(float f) { return std::isfinite(f); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline bool finite(const Pose& p) { return finite(p.p) && finite(p.q); }

// Mesh shapes (triangle, convex, height field) come from Physics3DMesh through
// these hooks; null hooks leave such descriptors invalid.
struct MeshShapeHooks
{
    // A Bullet shape for the descriptor; null when it cannot be built.
    btCollisionShape* (*makeShape)(const ShapeDesc& desc) = nullptr;
    // An exact ray hit in the shape's own frame (dir is unit): distance, normal, face and u, v.
    bool (*raycast)(const ShapeDesc& desc, const btVector3& origin, const btVector3& dir, float maxDistance,
                    float& t, btVector3& normal, uint32_t& face, float& u, float& v) = nullptr;
    // The volume for mass from density (0 for triangle meshes and height fields).
    float (*volume)(const ShapeDesc& desc) = nullptr;
    // Whether the mesh fields of the descriptor are usable.
    bool (*isValid)(const ShapeDesc& desc) = nullptr;
};
MeshShapeHooks& meshShapeHooks();

// The cloth plugs its per-scene step and clean-up in here (null: no cloths).
extern void (*g_SceneStepClothsHook)(Scene& scene, float dt);  // after the Bullet step and the reports
extern void (*g_SceneReleaseClothsHook)(Scene& scene);         // first thing in ~Scene

struct WheelState
{
    Shape* contact = nullptr;
    WheelContactData data;
    float axleSpeed = 0, rotation = 0;
};

struct ActorImpl
{
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* body = nullptr;
    float mass = 0;
    btVector3 inertia{1, 1, 1};  // mass-space inertia
    uint32_t bodyFlags = 0;
    float maxAngularVelocity = -1, CCDMotionThreshold = 0;
    float sleepLinear = -1, sleepAngular = -1;
    int solverIterations = 4;
    bool inertiaFromUser = false;  // set by setMassSpaceInertiaTensor: kept across shape changes
    Pose massLocalPose;  // the centre of mass in the actor's frame: Bullet's body frame
    bool hasTarget = false;  // a kinematic target for the next step
    btTransform target;
    std::map<const Shape*, WheelState> wheels;

    btTransform actorPose() const { return object->getWorldTransform() * bt(massLocalPose).inverse(); }
    void setActorPose(const btTransform& t, bool teleport)
    {
        object->setWorldTransform(t * bt(massLocalPose));
        if (teleport) object->setInterpolationWorldTransform(object->getWorldTransform());
    }
};

struct Filter : btOverlapFilterCallback
{
    Scene* scene = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct SceneImpl
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;
    // Pairs touching after the last step: (shape, shape) for triggers, (actor, actor) for contacts.
    std::set<std::pair<Shape*, Shape*>> triggers;
    std::set<std::pair<Actor*, Actor*>> contacts;
    btRigidBody fixedBody{0, nullptr, nullptr};  // the world side of joints, one per scene
};

// Whether a live joint without kJointCollisionEnabled links the two actors.
bool jointsPartActors(const Scene& scene, const Actor* a, const Actor* b);

// The Bullet shape of an actor's shape (its child in the compound).
btCollisionShape* childOf(const Shape& shape);
}  // namespace physics3d
