#pragma once
// Private to the layer's sources: the Bullet objects behind scenes, actors and
// joints, the conversions, and the hooks through which the mesh file plugs its
// shapes into the compound builder and the ray casts.
#include "Platform/Physics3D/Physics3D.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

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
    // The actor's pose there, not the body frame's: shape and mass changes before the
    // step move the centre of mass, and the actor must still land on the target.
    btTransform target;
    std::map<const Shape*, WheelState> wheels;
    // The actor in its scene's ray index (never in a holding scene): a leaf of the tree, or
    // in the list of unbounded actors; and its place in the scene's actor list (creation
    // order), which orders hits of several actors.
    bool rayIndexed = false;
    btDbvtNode* rayLeaf = nullptr;
    bool rayUnbounded = false;
    uint64_t serial = 0;

    btTransform actorPose() const
    {
        const Pose& m = massLocalPose;  // mostly the identity: spare the product
        if (m.p.x == 0 && m.p.y == 0 && m.p.z == 0 && m.q.x == 0 && m.q.y == 0 && m.q.z == 0 && m.q.w == 1)
            return object->getWorldTransform();
        return object->getWorldTransform() * bt(massLocalPose).inverse();
    }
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

// A set of pointer pairs, hashed: the reports fill one per step, which after the
// first steps allocates nothing (clear keeps the storage).
template <class T>
class PairSet
{
public:
    using Key = std::pair<T*, T*>;
    // The pair's index in insertion order; added tells whether it was new.
    size_t insert(const Key& key, bool& added)
    {
        if (2 * (keys_.size() + 1) > slots_.size()) grow();
        for (size_t i = hash(key) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
        {
            Slot& slot = slots_[i];
            if (slot.stamp != stamp_)
            {
                slot = {stamp_, uint32_t(keys_.size())};
                keys_.push_back(key);
                added = true;
                return slot.index;
            }
            if (keys_[slot.index] == key)
            {
                added = false;
                return slot.index;
            }
        }
    }
    bool contains(const Key& key) const
    {
        if (slots_.empty()) return false;
        for (size_t i = hash(key) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
        {
            const Slot& slot = slots_[i];
            if (slot.stamp != stamp_) return false;
            if (keys_[slot.index] == key) return true;
        }
    }
    const std::vector<Key>& keys() const { return keys_; }
    void clear()
    {
        keys_.clear();
        if (++stamp_ == 0)  // wrapped: 0 marks free slots
        {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            stamp_ = 1;
        }
    }
    template <class Pred>
    void eraseIf(Pred pred)
    {
        std::vector<Key> kept;
        for (const Key& k : keys_)
            if (!pred(k)) kept.push_back(k);
        if (kept.size() == keys_.size()) return;
        clear();
        bool added;
        for (const Key& k : kept) insert(k, added);
    }

private:
    struct Slot
    {
        uint32_t stamp = 0, index = 0;  // live when stamp is the set's
    };
    static size_t hash(const Key& k)
    {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.first)) * 0x9E3779B97F4A7C15ull ^
                     uint64_t(reinterpret_cast<uintptr_t>(k.second)) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 32));
    }
    void grow()
    {
        std::vector<Key> keys = std::move(keys_);
        slots_.assign(std::max<size_t>(64, 2 * slots_.size()), Slot{});
        stamp_ = 1;
        keys_.clear();
        keys_.reserve(slots_.size() / 2);
        bool added;
        for (const Key& k : keys) insert(k, added);
    }
    std::vector<Slot> slots_;  // a power of two, at most half full
    std::vector<Key> keys_;
    uint32_t stamp_ = 1;
};

// Bullet meets an actor with one shape through that child directly (see
// Physics3DScene.cpp); one per query kind and shape type next to a compound.
struct SingleChildCreateFunc : btCollisionAlgorithmCreateFunc
{
    btCollisionAlgorithmCreateFunc* fallback = nullptr;  // Bullet's own for the pair of types
    ebtDispatcherQueryType query = BT_CONTACT_POINT_ALGORITHMS;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override;
};

// Bullet zero-fills a pool when it makes it: its default 4 096 manifolds and algorithms
// (4.4 MB) would cost every scene's creation a page fault per 4 KB. What outgrows these
// pools the dispatcher takes from the heap.
inline btDefaultCollisionConstructionInfo scenePools()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct SceneImpl
{
    btDefaultCollisionConfiguration config{scenePools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;
    // [query][compound first][other shape type]
    SingleChildCreateFunc singleChild[2][2][MAX_BROADPHASE_COLLISION_TYPES];
    // Pairs touching after the last step: (trigger, other) shapes; (actor, actor) for
    // contacts whose actor groups ask for reports. The *Now sets are the step's scratch.
    PairSet<Shape> triggers, triggersNow;
    PairSet<Actor> contacts, contactsNow;
    std::vector<ContactPair> contactPairs;  // per key of contactsNow, storage kept between steps
    btRigidBody fixedBody{0, nullptr, nullptr};  // the world side of joints, one per scene
    // Ray casts walk this tree of the actors' bounds, ours rather than the broadphase's
    // (whose updates would create pairs between steps): kept current on every move.
    btDbvt rayTree;
    int rayTreeRebuild = 64;  // the leaf count at which the tree is next rebuilt whole
    std::vector<Actor*> rayUnbounded;  // planes and the like: Bullet's tree fails on boxes that large
    uint64_t nextSerial = 0;
};

// Whether a live joint without kJointCollisionEnabled links the two actors.
bool jointsPartActors(const Scene& scene, const Actor* a, const Actor* b);

// The Bullet shape of an actor's shape (its child in the compound).
btCollisionShape* childOf(const Shape& shape);

// Shape geometry (Physics3DShape.cpp) for the actor's mass and compound and the scene's casts.
float shapeVolume(const ShapeDesc& desc);  // 0 for shapes without volume
btVector3 shapeInertia(const ShapeDesc& desc, float mass, const btCollisionShape* child);
btCollisionShape* makeShape(const ShapeDesc& desc);  // null when it cannot be built
// The exact ray test of one shape at its world pose (dir is unit).
bool rayShape(const Shape& shape, const btTransform& world, const btVector3& origin, const btVector3& dir,
              float maxDistance, RaycastHit& hit);

// The scene's ray index (Physics3DScene.cpp): every move or shape change of an actor
// refreshes its entry; release takes it out.
void refreshRayBounds(Actor& actor);
void forgetRayBounds(Actor& actor);
}  // namespace physics3d
