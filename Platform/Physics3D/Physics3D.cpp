#include "Platform/Physics3D/Physics3D.h"

#include "Platform/Physics3D/Physics3DInternal.h"
#include "Platform/Physics3D/Physics3DJoint.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <tuple>

namespace physics3d
{
namespace
{
bool validCombine(int m) { return m >= 0 && m <= 3; }

float combine(float a, float b, int mode)
{
    switch (mode)
    {
    case 1: return std::min(a, b);
    case 2: return a * b;
    case 3: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

class HeapAllocator : public Allocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void free(void* memory) override { std::free(memory); }
};
class StderrStream : public OutputStream
{
public:
    void reportError(const char* message) override { std::fprintf(stderr, "physics3d: %s\n", message); }
};

// Bullet's allocation hook is process-wide: it serves the newest SDK's allocator.
// Each block remembers its allocator, so frees go back to the right one.
HeapAllocator gHeap;
std::atomic<Allocator*> gBulletAllocator{&gHeap};
constexpr size_t kBlockHeader = 16;  // keeps Bullet's own alignment step working

void* bulletAlloc(size_t size)
{
    Allocator* a = gBulletAllocator.load();
    auto* block = static_cast<char*>(a->malloc(size + kBlockHeader));
    if (!block) return nullptr;
    *reinterpret_cast<Allocator**>(block) = a;
    return block + kBlockHeader;
}

void bulletFree(void* memory)
{
    if (!memory) return;
    char* block = static_cast<char*>(memory) - kBlockHeader;
    (*reinterpret_cast<Allocator**>(block))->free(block);
}

float shapeVolume(const ShapeDesc& d)
{
    const float pi = 3.14159265f;
    switch (d.type)
    {
    case ShapeType::Box: return 8 * d.dimensions.x * d.dimensions.y * d.dimensions.z;
    case ShapeType::Sphere: return 4.0f / 3 * pi * d.radius * d.radius * d.radius;
    case ShapeType::Capsule: return pi * d.radius * d.radius * d.height + 4.0f / 3 * pi * d.radius * d.radius * d.radius;
    case ShapeType::ConvexMesh: return meshShapeHooks().volume ? meshShapeHooks().volume(d) : 0;
    case ShapeType::Plane:
    case ShapeType::TriangleMesh:
    case ShapeType::HeightField:
    case ShapeType::Wheel: return 0;  // a wheel is a ray: no volume
    }
    return 0;
}

// A solid shape's principal inertia in its own frame for mass m (uniform density).
btVector3 shapeInertia(const ShapeDesc& d, float m, const btCollisionShape* child)
{
    switch (d.type)
    {
    case ShapeType::Box:
    {
        const float x = 2 * d.dimensions.x, y = 2 * d.dimensions.y, z = 2 * d.dimensions.z;
        return btVector3(y * y + z * z, x * x + z * z, x * x + y * y) * (m / 12);
    }
    case ShapeType::Sphere: return btVector3(1, 1, 1) * (0.4f * m * d.radius * d.radius);
    case ShapeType::Capsule:
    {
        // The cylinder and the two caps share the mass by volume.
        const float r = d.radius, h = d.height, cylinder = h, caps = 4.0f / 3 * r;
        const float mc = m * cylinder / (cylinder + caps), mh = m - mc;
        const float axial = mc * r * r / 2 + mh * 0.4f * r * r;
        const float across = mc * (h * h / 12 + r * r / 4) + mh * (0.4f * r * r + h * h / 4 + 3 * h * r / 8);
        return btVector3(across, axial, across);
    }
    default:
    {
        btVector3 i(0, 0, 0);
        if (child && child->getShapeType() != EMPTY_SHAPE_PROXYTYPE) child->calculateLocalInertia(m, i);
        return i;
    }
    }
}

// Ray against a shape in its own frame; t along a unit dir, or false.
bool raySphere(const btVector3& o, const btVector3& dir, const btVector3& c, float r, float& t)
{
    btVector3 m = o - c;
    float b = m.dot(dir), cc = m.dot(m) - r * r;
    if (cc > 0 && b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

bool rayLocal(const ShapeDesc& d, const btVector3& o, const btVector3& dir, float maxDistance, float& t,
              btVector3& n, uint32_t& face, float& u, float& v)
{
    face = 0;
    u = v = 0;
    switch (d.type)
    {
    case ShapeType::TriangleMesh:
    case ShapeType::ConvexMesh:
    case ShapeType::HeightField:
        return meshShapeHooks().raycast && meshShapeHooks().raycast(d, o, dir, maxDistance, t, n, face, u, v);
    case ShapeType::Wheel: return false;  // wheels cast their own ray, nothing hits them
    case ShapeType::Box:
    {
        const float e[3] = {d.dimensions.x, d.dimensions.y, d.dimensions.z};
        float tmin = 0, tmax = BT_LARGE_FLOAT;
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (std::fabs(dir[i]) < 1e-12f)
            {
                if (o[i] < -e[i] || o[i] > e[i]) return false;
                continue;
            }
            float inv = 1.0f / dir[i];
            float t1 = (-e[i] - o[i]) * inv, t2 = (e[i] - o[i]) * inv;
            float s = -1;
            if (t1 > t2)
            {
                std::swap(t1, t2);
                s = 1;
            }
            if (t1 > tmin)
            {
                tmin = t1;
                axis = i;
                sign = s;
            }
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return false;
        }
        t = tmin;
        n = btVector3(0, 0, 0);
        if (axis < 0)
            n = -dir;  // starts inside
        else
            n[axis] = sign;
        return true;
    }
    case ShapeType::Sphere:
        if (!raySphere(o, dir, btVector3(0, 0, 0), d.radius, t)) return false;
        n = (o + dir * t).normalized();
        return true;
    case ShapeType::Capsule:
    {
        const float r = d.radius, h = d.height * 0.5f;
        float best = BT_LARGE_FLOAT;
        // The side: infinite cylinder about y, kept where |y| <= h.
        float a = dir.x() * dir.x() + dir.z() * dir.z();
        float b = o.x() * dir.x() + o.z() * dir.z();
        float c = o.x() * o.x() + o.z() * o.z() - r * r;
        if (a > 1e-12f)
        {
            float disc = b * b - a * c;
            if (disc >= 0)
            {
                float tc = (-b - std::sqrt(disc)) / a;
                if (c <= 0) tc = 0;
                float y = o.y() + dir.y() * tc;
                if (tc >= 0 && y >= -h && y <= h) best = tc;
            }
        }
        float ts;
        for (float cy : {h, -h})
            if (raySphere(o, dir, btVector3(0, cy, 0), r, ts) && ts < best) best = ts;
        if (best == BT_LARGE_FLOAT) return false;
        t = best;
        btVector3 p = o + dir * t;
        btVector3 axisPoint(0, std::clamp(p.y(), -h, h), 0);
        n = p - axisPoint;
        n = n.length2() > 0 ? n.normalized() : -dir;
        return true;
    }
    case ShapeType::Plane:
    {
        btVector3 pn = bt(d.normal).normalized();
        float denom = pn.dot(dir), dist = pn.dot(o) - d.d;
        if (dist < 0) return false;  // behind the plane
        if (denom >= 0) return false;
        t = -dist / denom;
        n = pn;
        return true;
    }
    }
    return false;
}
}  // namespace

namespace
{
// An actor's box in the ray tree: its compound's bounds with room for the rounding of the
// exact tests, which run in each shape's own frame.
btDbvtVolume rayVolume(const ActorImpl& a)
{
    btVector3 lo, hi;
    a.compound->getAabb(a.object->getWorldTransform(), lo, hi);
    btVector3 pad;
    for (int i = 0; i < 3; ++i) pad[i] = 1e-4f + 4e-6f * std::max(std::fabs(lo[i]), std::fabs(hi[i]));
    return btDbvtVolume::FromMM(lo - pad, hi + pad);
}

// After every move or shape change: bodies get a margin, so small moves keep their leaf.
// Actors too large for the tree (planes) are kept in a list that every cast tests.
void refreshRayBounds(Actor& actor)
{
    ActorImpl& a = actor.internal();
    if (!a.rayIndexed) return;
    SceneImpl& s = actor.getScene().internal();
    btDbvtVolume v = rayVolume(a);
    const btVector3 size = v.Maxs() - v.Mins();
    if (!(size.x() < 1e7f && size.y() < 1e7f && size.z() < 1e7f))
    {
        if (a.rayLeaf) s.rayTree.remove(a.rayLeaf);
        a.rayLeaf = nullptr;
        if (!a.rayUnbounded) s.rayUnbounded.push_back(&actor);
        a.rayUnbounded = true;
        return;
    }
    if (a.rayUnbounded) std::erase(s.rayUnbounded, &actor);
    a.rayUnbounded = false;
    if (a.rayLeaf)
    {
        if (a.body)
            s.rayTree.update(a.rayLeaf, v, 0.05f);
        else
            s.rayTree.update(a.rayLeaf, v);
        return;
    }
    a.rayLeaf = s.rayTree.insert(v, &actor);
    // Leaves come in the order actors are made: rebuild the tree each time it doubles.
    if (s.rayTree.m_leaves >= s.rayTreeRebuild)
    {
        s.rayTree.optimizeTopDown();
        s.rayTreeRebuild = 2 * s.rayTree.m_leaves;
    }
}

void forgetRayBounds(Actor& actor)
{
    ActorImpl& a = actor.internal();
    SceneImpl& s = actor.getScene().internal();
    if (a.rayLeaf) s.rayTree.remove(a.rayLeaf);
    if (a.rayUnbounded) std::erase(s.rayUnbounded, &actor);
    a.rayLeaf = nullptr;
    a.rayUnbounded = a.rayIndexed = false;
}

// A ray against the tree's boxes; the reach may shrink while the walk goes on.
struct RayWalk
{
    btVector3 o, inv;
    bool flat[3];
    float slack[3];  // how far a nearly flat direction drifts over the whole reach

    RayWalk(const btVector3& origin, const btVector3& dir, float reach) : o(origin)
    {
        for (int i = 0; i < 3; ++i)
        {
            flat[i] = std::fabs(dir[i]) < 1e-12f;
            inv[i] = flat[i] ? 0 : 1 / dir[i];
            slack[i] = flat[i] ? std::fabs(dir[i]) * reach : 0;
        }
    }
    bool meets(const btDbvtVolume& v, float reach) const
    {
        float t0 = 0, t1 = reach;
        for (int i = 0; i < 3; ++i)
        {
            if (flat[i])
            {
                if (o[i] < v.Mins()[i] - slack[i] || o[i] > v.Maxs()[i] + slack[i]) return false;
                continue;
            }
            float a = (v.Mins()[i] - o[i]) * inv[i], b = (v.Maxs()[i] - o[i]) * inv[i];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        return t0 <= t1 + 1e-5f * (t0 + std::fabs(t1));  // rounding of the slab distances
    }
    // Calls visit(actor, reach) for every unbounded actor and every actor whose box the ray
    // meets within the reach.
    template <class Visit>
    void walk(const SceneImpl& scene, float& reach, Visit&& visit) const
    {
        for (Actor* a : scene.rayUnbounded) visit(*a, reach);
        const btDbvt& tree = scene.rayTree;
        if (!tree.m_root) return;
        thread_local std::vector<const btDbvtNode*> stack;  // shared by nested walks: each keeps above its base
        const size_t base = stack.size();
        stack.push_back(tree.m_root);
        while (stack.size() > base)
        {
            const btDbvtNode* n = stack.back();
            stack.pop_back();
            if (!meets(n->volume, reach)) continue;
            if (n->isinternal())
            {
                stack.push_back(n->childs[0]);
                stack.push_back(n->childs[1]);
            }
            else
                visit(*static_cast<Actor*>(n->data), reach);
        }
    }
};

// The exact test of one shape of an actor (world: the shape's pose); the same sums as
// Shape::raycast, so both give the same hit.
bool rayShape(const Shape& shape, const btTransform& world, const btVector3& origin, const btVector3& d,
              float maxDistance, RaycastHit& hit)
{
    btTransform inv = world.inverse();
    float t, u, v;
    uint32_t face;
    btVector3 n;
    if (!rayLocal(shape.desc(), inv * origin, inv.getBasis() * d, maxDistance, t, n, face, u, v) || t > maxDistance)
        return false;
    hit = {const_cast<Shape*>(&shape), v3(origin + d * t), v3(world.getBasis() * n), t, face, u, v};
    return true;
}

bool rayCandidate(const Shape& shape, bool hitTriggers, uint32_t groups)
{
    if (shape.getFlag(kShapeDisableRaycast) || !(groups >> shape.getGroup() & 1u)) return false;
    return hitTriggers || !shape.getFlag(kShapeTrigger);
}
}  // namespace

// ---- descriptors ----

bool MaterialDesc::isValid() const
{
    return dynamicFriction >= 0 && staticFriction >= 0 && restitution >= 0 && restitution <= 1 &&
           validCombine(frictionCombine) && validCombine(restitutionCombine);
}

bool ShapeDesc::isValid() const
{
    if (!finite(localPose) || group >= 32) return false;
    switch (type)
    {
    case ShapeType::Box: return dimensions.x >= 0 && dimensions.y >= 0 && dimensions.z >= 0 && finite(dimensions);
    case ShapeType::Sphere: return radius > 0 && std::isfinite(radius);
    case ShapeType::Capsule: return radius > 0 && height >= 0 && std::isfinite(radius) && std::isfinite(height);
    case ShapeType::Plane:
        return finite(normal) && std::isfinite(d) && normal.x * normal.x + normal.y * normal.y + normal.z * normal.z > 0;
    case ShapeType::TriangleMesh:
    case ShapeType::ConvexMesh:
    case ShapeType::HeightField: return meshShapeHooks().isValid && meshShapeHooks().isValid(*this);
    case ShapeType::Wheel:
        return radius > 0 && std::isfinite(radius) && wheel.suspensionTravel >= 0 &&
               std::isfinite(wheel.suspensionTravel) && wheel.inverseWheelMass > 0 &&
               std::isfinite(wheel.inverseWheelMass) && wheel.suspension.spring >= 0 && wheel.suspension.damper >= 0 &&
               wheel.longitudalTireForceFunction.isValid() && wheel.lateralTireForceFunction.isValid();
    }
    return false;
}

bool TireFunctionDesc::isValid() const
{
    return extremumSlip > 0 && extremumValue > 0 && asymptoteValue > 0 && extremumSlip < asymptoteSlip &&
           stiffnessFactor >= 0 && std::isfinite(asymptoteSlip) && std::isfinite(stiffnessFactor);
}

bool SimpleTriangleMesh::isValid() const
{
    if (numVertices > 0 && (!points || pointStrideBytes < 12)) return false;
    if (numTriangles > 0 && (!triangles || triangleStrideBytes < 12)) return false;
    return numVertices > 0;
}

bool BodyDesc::isValid() const
{
    return mass >= 0 && std::isfinite(mass) && linearDamping >= 0 && angularDamping >= 0 && finite(linearVelocity) &&
           finite(angularVelocity) && finite(massLocalPose) && finite(massSpaceInertia) && massSpaceInertia.x >= 0 &&
           massSpaceInertia.y >= 0 && massSpaceInertia.z >= 0 && wakeUpCounter >= 0 && solverIterationCount >= 1 &&
           solverIterationCount <= 255;
}

namespace
{
// The recorded values of a shape: type, group, flags, material, skeleton, then its size.
std::vector<float> shapeValues(const ShapeDesc& d)
{
    std::vector<float> v{float(int(d.type)), float(d.group), float(d.flags), float(d.materialIndex),
                         d.ccdSkeleton ? 1.0f : 0.0f};
    switch (d.type)
    {
    case ShapeType::Box: v.insert(v.end(), {d.dimensions.x, d.dimensions.y, d.dimensions.z}); break;
    case ShapeType::Sphere: v.push_back(d.radius); break;
    case ShapeType::Capsule: v.insert(v.end(), {d.radius, d.height}); break;
    case ShapeType::Wheel: v.insert(v.end(), {d.radius, d.wheel.suspensionTravel, d.wheel.inverseWheelMass}); break;
    default: break;
    }
    return v;
}

// Planes are static only; wheels need a body. (Triangle meshes on bodies are
// fine inside the compound: Bullet meets them as concave children.)
bool shapeAllowed(ShapeType type, bool body)
{
    switch (type)
    {
    case ShapeType::Plane: return !body;
    case ShapeType::Wheel: return body;
    default: return true;
    }
}
}  // namespace

bool ActorDesc::isValid() const
{
    if (!finite(globalPose) || group >= 32 || density < 0) return false;
    for (const ShapeDesc& s : shapes)
    {
        if (!s.isValid()) return false;
        if (!shapeAllowed(s.type, body)) return false;
    }
    if (body)
    {
        if (!body->isValid()) return false;
        // A body without shapes needs its mass and inertia given.
        const Vec3& i = body->massSpaceInertia;
        if (shapes.empty() && !(body->mass > 0 && i.x > 0 && i.y > 0 && i.z > 0)) return false;
        // A body needs a mass: given, or from density over its shapes.
        if (body->mass == 0 && !body->kinematic && !(body->flags & kBodyKinematic) && density <= 0) return false;
    }
    return true;
}

bool SceneDesc::isValid() const { return finite(gravity); }

// ---- actor and shape internals ----

bool Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
    {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* a0 = static_cast<Actor*>(o0->getUserPointer());
        auto* a1 = static_cast<Actor*>(o1->getUserPointer());
        if (!a0 || !a1 || a0 == a1) return false;
        if (a0->readActorFlag(kActorDisableCollision) || a1->readActorFlag(kActorDisableCollision)) return false;
        // Only a dynamic body makes a pair: static and kinematic actors never meet each other.
        auto moves = [](const Actor* a) { return a->isDynamic() && !a->readBodyFlag(kBodyKinematic); };
        if (!moves(a0) && !moves(a1)) return false;
        if (jointsPartActors(*scene, a0, a1)) return false;
        // Any pair of shapes whose groups collide keeps the actor pair.
        for (auto& s0 : a0->getShapes())
            for (auto& s1 : a1->getShapes())
                if (scene->getGroupCollisionFlag(s0->getGroup(), s1->getGroup())) return true;
        return false;
    }

namespace
{
Shape* shapeOf(const btCollisionObject* o, int index)
{
    auto* a = static_cast<Actor*>(o->getUserPointer());
    if (!a || a->getShapes().empty()) return nullptr;
    if (index < 0 || index >= (int)a->getShapes().size()) index = 0;
    return a->getShapes()[index].get();
}

// Materials and the bounce threshold, per new contact point.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                  const btCollisionObjectWrapper* w1, int, int i1)
{
    Shape* s0 = shapeOf(w0->getCollisionObject(), w0->m_index >= 0 ? w0->m_index : i0);
    Shape* s1 = shapeOf(w1->getCollisionObject(), w1->m_index >= 0 ? w1->m_index : i1);
    if (!s0 || !s1) return false;
    Scene& scene = s0->getActor().getScene();
    const MaterialDesc* m0 = scene.getMaterial(s0->getMaterial());
    const MaterialDesc* m1 = scene.getMaterial(s1->getMaterial());
    if (!m0) m0 = scene.getMaterial(0);
    if (!m1) m1 = scene.getMaterial(0);
    cp.m_combinedFriction = combine(m0->dynamicFriction, m1->dynamicFriction,
                                    std::max(m0->frictionCombine, m1->frictionCombine));
    float restitution = combine(m0->restitution, m1->restitution,
                                std::max(m0->restitutionCombine, m1->restitutionCombine));
    cp.m_combinedRestitution = restitution;
    if (restitution == 0) return true;  // no bounce to suppress
    auto velocity = [](const btCollisionObject* o, const btVector3& p) {
        const btRigidBody* b = btRigidBody::upcast(o);
        return b ? b->getVelocityInLocalPoint(p - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    };
    btVector3 rel = velocity(w0->getCollisionObject(), cp.getPositionWorldOnA()) -
                    velocity(w1->getCollisionObject(), cp.getPositionWorldOnB());
    float approach = -rel.dot(cp.m_normalWorldOnB);
    if (approach < -scene.getSDK().getParameter(kParamBounce)) restitution = 0;
    cp.m_combinedRestitution = restitution;
    return true;
}

// Set while trigger overlaps are queried: only then do trigger shapes meet others.
thread_local bool tTriggerQuery = false;

// Per-shape filter inside compound bodies: the group matrix; trigger shapes
// never touch in the solver (so a body may mix them with solid shapes), and
// two triggers never meet at all.
bool childPair(const btCollisionShape* c0, const btCollisionShape* c1)
{
    auto* s0 = static_cast<const Shape*>(c0->getUserPointer());
    auto* s1 = static_cast<const Shape*>(c1->getUserPointer());
    if (!s0 || !s1) return true;
    if (s0->getType() == ShapeType::Wheel || s1->getType() == ShapeType::Wheel) return false;
    bool t0 = s0->getFlag(kShapeTrigger), t1 = s1->getFlag(kShapeTrigger);
    if ((t0 || t1) && (!tTriggerQuery || (t0 && t1))) return false;
    return s0->getActor().getScene().getGroupCollisionFlag(s0->getGroup(), s1->getGroup());
}

// The compound of one child behind a wrapper, else null.
const btCompoundShape* oneChild(const btCollisionObjectWrapper* w)
{
    const btCollisionShape* shape = w->getCollisionShape();
    if (!shape->isCompound()) return nullptr;
    auto* compound = static_cast<const btCompoundShape*>(shape);
    return compound->getNumChildShapes() == 1 ? compound : nullptr;
}

// A side of a pair as met: the child of a compound of one child (null: the
// object's own shape) and the child's pose when it is off the compound's origin.
struct Side
{
    const btCollisionShape* child = nullptr;
    const btTransform* offset = nullptr;
};

Side sideOf(const btCollisionObjectWrapper* w)
{
    const btCompoundShape* c = oneChild(w);
    if (!c) return {};
    const btTransform& t = c->getChildTransform(0);
    return {c->getChildShape(0), t == btTransform::getIdentity() ? nullptr : &t};
}

// Both sides of a pair, each compound of one child replaced by its child (index 0,
// as Bullet's compound walk names it).
struct Unwrapped
{
    btTransform t0, t1;  // set only for a child off the compound's origin
    btCollisionObjectWrapper child0, child1;
    const btCollisionObjectWrapper* w0;
    const btCollisionObjectWrapper* w1;
    Unwrapped(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const Side& s0, const Side& s1)
        : child0(a, s0.child ? s0.child : a->getCollisionShape(), a->getCollisionObject(), place(a, s0, t0), -1, 0),
          child1(b, s1.child ? s1.child : b->getCollisionShape(), b->getCollisionObject(), place(b, s1, t1), -1, 0),
          w0(s0.child ? &child0 : a),
          w1(s1.child ? &child1 : b)
    {
    }
    static const btTransform& place(const btCollisionObjectWrapper* w, const Side& side, btTransform& t)
    {
        if (!side.offset) return w->getWorldTransform();
        t = w->getWorldTransform() * *side.offset;
        return t;
    }
};

// Actors are compounds of their shapes, but one with a single shape meets others
// through that child directly: Bullet's compound walk (child trees, a child-pair
// cache, a second refresh of every manifold) costs more than the pair itself. The
// child-pair filter is asked once, when the pair is made, and the sides are kept:
// every change to shapes, groups, flags or the matrix drops the actor's pairs.
class SingleChildAlgorithm : public btCollisionAlgorithm
{
public:
    SingleChildAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b, ebtDispatcherQueryType query)
        : btCollisionAlgorithm(ci), s0_(sideOf(a)), s1_(sideOf(b))
    {
        Unwrapped u(a, b, s0_, s1_);
        if (childPair(u.w0->getCollisionShape(), u.w1->getCollisionShape()))
            inner_ = ci.m_dispatcher1->findAlgorithm(u.w0, u.w1, ci.m_manifold, query);
    }
    ~SingleChildAlgorithm() override
    {
        if (!inner_) return;
        inner_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(inner_);
    }
    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo& info, btManifoldResult* result) override
    {
        if (!inner_) return;
        Unwrapped u(a, b, s0_, s1_);
        const btCollisionObjectWrapper* saved0 = result->getBody0Wrap();
        const btCollisionObjectWrapper* saved1 = result->getBody1Wrap();
        // The result names its sides by object, possibly the other way round.
        const bool straight = result->getBody0Internal() == a->getCollisionObject();
        if (s0_.child) name(*result, straight, u.w0);
        if (s1_.child) name(*result, !straight, u.w1);
        inner_->processCollision(u.w0, u.w1, info, result);
        result->setBody0Wrap(saved0);
        result->setBody1Wrap(saved1);
    }
    btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                   btManifoldResult* result) override
    {
        return inner_ ? inner_->calculateTimeOfImpact(a, b, info, result) : 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (inner_) inner_->getAllContactManifolds(manifolds);
    }

private:
    static void name(btManifoldResult& result, bool first, const btCollisionObjectWrapper* child)
    {
        if (first)
        {
            result.setBody0Wrap(child);
            result.setShapeIdentifiersA(-1, 0);
        }
        else
        {
            result.setBody1Wrap(child);
            result.setShapeIdentifiersB(-1, 0);
        }
    }
    Side s0_, s1_;
    btCollisionAlgorithm* inner_ = nullptr;  // null: the two shapes never meet
};
// The dispatcher's pool holds blocks of the largest of Bullet's own algorithms.
static_assert(sizeof(SingleChildAlgorithm) <= sizeof(btCompoundCollisionAlgorithm));

// Collects the shapes a trigger shape overlaps.
struct TriggerQuery : btCollisionWorld::ContactResultCallback
{
    Shape* trigger;
    const btCollisionObject* self;
    PairSet<Shape>* out;
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* other = static_cast<Actor*>(o->getUserPointer());
        const Actor& holder = trigger->getActor();
        if (!other || other == &holder) return false;
        // Actor flag 1 parts an actor from trigger pairs too, on either side.
        if (other->readActorFlag(kActorDisableCollision) || holder.readActorFlag(kActorDisableCollision)) return false;
        // Static triggers report dynamic actors only.
        return other->isDynamic() || holder.isDynamic();
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override
    {
        if (cp.getDistance() > 0) return 0;
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* w = selfFirst ? w1 : w0;
        int index = selfFirst ? i1 : i0;
        Shape* other = shapeOf(w->getCollisionObject(), w->m_index >= 0 ? w->m_index : index);
        bool added;
        if (other && !other->getFlag(kShapeTrigger)) out->insert({trigger, other}, added);
        return 0;
    }
};

btCollisionShape* makeShape(const ShapeDesc& d)
{
    switch (d.type)
    {
    case ShapeType::Box: return new btBoxShape(bt(d.dimensions));
    case ShapeType::Sphere: return new btSphereShape(d.radius);
    case ShapeType::Capsule: return new btCapsuleShape(d.radius, d.height);
    case ShapeType::Plane: return new btStaticPlaneShape(bt(d.normal).normalized(), d.d);
    case ShapeType::TriangleMesh:
    case ShapeType::ConvexMesh:
    case ShapeType::HeightField: return meshShapeHooks().makeShape ? meshShapeHooks().makeShape(d) : nullptr;
    case ShapeType::Wheel: return new btSphereShape(d.radius);  // a placeholder child: wheels meet nothing
    }
    return nullptr;
}
}  // namespace

btCollisionAlgorithm* SingleChildCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                      const btCollisionObjectWrapper* w0,
                                                                      const btCollisionObjectWrapper* w1)
{
    if (!oneChild(w0) && !oneChild(w1)) return fallback->CreateCollisionAlgorithm(ci, w0, w1);
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SingleChildAlgorithm));
    return new (memory) SingleChildAlgorithm(ci, w0, w1, query);
}

Actor::Actor(Scene& s) : scene_(&s) {}
Actor::~Actor() = default;

bool Actor::isDynamic() const { return impl_->body != nullptr; }

void Actor::setGroup(uint16_t group)
{
    scene_->getSDK().record("Actor.setGroup", this, {float(group)});
    if (group >= 32) return scene_->getSDK().error("setGroup: actor group must be below 32");
    group_ = group;
}

void Actor::rebuildShapes()
{
    impl_->object->setCollisionFlags(impl_->object->getCollisionFlags() |
                                     btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Filters read groups and flags at pair creation: drop cached pairs so a change takes.
    btBroadphaseProxy* proxy = impl_->object->getBroadphaseHandle();
    if (proxy)
        scene_->impl_->world.getPairCache()->cleanProxyFromPairs(proxy, &scene_->impl_->dispatcher);
}

namespace
{
// The solid shapes' inertia tensor for mass, about the origin of frame (in the actor's
// frame) and in its axes: each shape's own principal inertia turned by its local pose and
// moved to the point (parallel axes), the mass split by volume. False without volume.
bool shapesInertia(const Actor& actor, float mass, const btTransform& frame, btMatrix3x3& tensor)
{
    const auto& shapes = actor.getShapes();
    const auto& children = actor.internal().children;
    float volume = 0;
    for (auto& s : shapes)
        if (!s->getFlag(kShapeTrigger)) volume += shapeVolume(s->desc());
    tensor.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (!(volume > 0)) return false;
    const btTransform toFrame = frame.inverse();
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const ShapeDesc& d = shapes[i]->desc();
        const float v = shapes[i]->getFlag(kShapeTrigger) ? 0 : shapeVolume(d);
        if (!(v > 0)) continue;
        const float m = mass * v / volume;
        const btTransform local = toFrame * bt(d.localPose);
        const btMatrix3x3& r = local.getBasis();
        const btVector3 own = shapeInertia(d, m, i < children.size() ? children[i].get() : nullptr);
        const btVector3 c = local.getOrigin();
        const float cc = c.dot(c);
        const btMatrix3x3 shift(cc - c.x() * c.x(), -c.x() * c.y(), -c.x() * c.z(),  //
                                -c.y() * c.x(), cc - c.y() * c.y(), -c.y() * c.z(),  //
                                -c.z() * c.x(), -c.z() * c.y(), cc - c.z() * c.z());
        const btMatrix3x3 turned = r.scaled(own) * r.transpose();
        for (int row = 0; row < 3; ++row)
            tensor[row] += turned[row] + shift[row] * m;
    }
    return true;
}
}  // namespace

// Bullet's shapes are rebuilt from ours on every change; old ones go only after the
// cached pairs that use them.
void Actor::buildCompound()
{
    auto compound = std::make_unique<btCompoundShape>(true, int(shapes_.size()));
    std::vector<std::unique_ptr<btCollisionShape>> children;
    for (auto& shape : shapes_)
    {
        btCollisionShape* made = makeShape(shape->desc_);
        children.emplace_back(made ? made : new btEmptyShape());
        children.back()->setUserPointer(shape.get());
        compound->addChildShape(bt(impl_->massLocalPose).inverse() * bt(shape->desc_.localPose), children.back().get());
    }
    std::swap(impl_->compound, compound);
    std::swap(impl_->children, children);
    if (!impl_->object) return;
    impl_->object->setCollisionShape(impl_->compound.get());
    // The inertia follows the shapes unless the caller set it (about the kept centre, in
    // the kept axes: updateMassFromShapes finds the principal ones).
    if (impl_->body && impl_->mass > 0 && !impl_->inertiaFromUser && !shapes_.empty())
    {
        btMatrix3x3 tensor;
        if (shapesInertia(*this, impl_->mass, bt(impl_->massLocalPose), tensor))
            impl_->inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        else
            impl_->compound->calculateLocalInertia(impl_->mass, impl_->inertia);
        applyBodyState();
    }
    impl_->object->activate(true);
    rebuildShapes();
    refreshRayBounds(*this);
}

Shape* Actor::createShape(const ShapeDesc& desc)
{
    scene_->getSDK().record("Actor.createShape", this, shapeValues(desc));
    if (!desc.isValid() || !shapeAllowed(desc.type, impl_->body))
    {
        scene_->getSDK().error("createShape: invalid shape descriptor");
        return nullptr;
    }
    shapes_.emplace_back(new Shape(*this, desc));
    buildCompound();
    return shapes_.back().get();
}

void Actor::releaseShape(Shape* shape)
{
    scene_->getSDK().record("Actor.releaseShape", shape, {});
    auto it = std::find_if(shapes_.begin(), shapes_.end(), [shape](auto& s) { return s.get() == shape; });
    if (it == shapes_.end()) return scene_->getSDK().error("releaseShape: shape is not on this actor");
    scene_->impl_->triggers.eraseIf([shape](auto& p) { return p.first == shape || p.second == shape; });
    scene_->forgetWheelContacts(this, shape);
    std::unique_ptr<Shape> gone = std::move(*it);
    shapes_.erase(it);
    buildCompound();
}


// ---- body operations ----

bool Actor::needsBody(const char* op) const
{
    if (impl_->body) return true;
    scene_->getSDK().error((std::string(op) + ": the actor has no body").c_str());
    return false;
}

// Mass from the shapes: totalMass when above 0, else density x volume; the
// centre of mass is the volume-weighted centre of the solid shapes.
void Actor::massFromShapes(float density, float totalMass)
{
    float volume = 0;
    btVector3 centre(0, 0, 0);
    for (auto& s : shapes_)
    {
        if (s->getFlag(kShapeTrigger)) continue;
        float v = shapeVolume(s->desc_);
        volume += v;
        centre += bt(s->desc_.localPose.p) * v;
    }
    impl_->mass = totalMass > 0 ? totalMass : density * volume;
    // The actor's pose under the old centre: the body frame moves, the actor stays.
    btTransform actor = impl_->object ? impl_->actorPose() : btTransform::getIdentity();
    impl_->massLocalPose = Pose{};
    if (volume > 0) impl_->massLocalPose.p = v3(centre / volume);
    // The body's axes are the tensor's principal axes; aligned shapes keep the actor's.
    btMatrix3x3 tensor;
    const bool solid = impl_->mass > 0 && shapesInertia(*this, impl_->mass, bt(impl_->massLocalPose), tensor);
    btVector3 principal(1, 1, 1);
    if (solid)
    {
        principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        const float off = std::max({std::fabs(tensor[0][1]), std::fabs(tensor[0][2]), std::fabs(tensor[1][2])});
        if (off > 1e-6f * std::max({principal.x(), principal.y(), principal.z()}))
        {
            btMatrix3x3 axes;
            tensor.diagonalize(axes, 1e-5f, 20);  // tensor = axes x diagonal x axes^T
            principal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
            btQuaternion q;
            axes.getRotation(q);
            impl_->massLocalPose.q = quat(q.normalized());
        }
    }
    impl_->inertiaFromUser = false;
    buildCompound();  // children move into the new centre's frame
    if (impl_->object) impl_->setActorPose(actor, true);
    refreshRayBounds(*this);
    if (shapes_.empty() || !(impl_->mass > 0))
        impl_->inertia = btVector3(1, 1, 1);
    else if (solid)
        impl_->inertia = principal;
    else
        impl_->compound->calculateLocalInertia(impl_->mass, impl_->inertia);  // no volume: the bounds' box
    applyBodyState();
}



void Actor::applyBodyState()
{
    btRigidBody* b = impl_->body;
    if (!b) return;
    const uint32_t f = impl_->bodyFlags;
    const bool kinematic = f & kBodyKinematic;
    const bool wasKinematic = b->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic)
        b->setMassProps(0, btVector3(0, 0, 0));
    else
        b->setMassProps(impl_->mass, impl_->inertia);
    b->updateInertiaTensor();
    // Bullet files a zero mass as static; a kinematic body must stay a moving one.
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    b->setLinearFactor(btVector3(f & kBodyFrozenPosX ? 0 : 1, f & kBodyFrozenPosY ? 0 : 1, f & kBodyFrozenPosZ ? 0 : 1));
    b->setAngularFactor(btVector3(f & kBodyFrozenRotX ? 0 : 1, f & kBodyFrozenRotY ? 0 : 1, f & kBodyFrozenRotZ ? 0 : 1));
    int flags = b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    b->setCollisionFlags(kinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT : flags);
    // Kinematic bodies may sleep (the step puts them to sleep while they stand still), so
    // what rests on them sleeps too; a change of kind wakes the body.
    if (kinematic != wasKinematic) b->activate(true);
    const SDK& sdk = scene_->getSDK();
    float lin = impl_->sleepLinear >= 0 ? impl_->sleepLinear : std::sqrt(std::max(0.0f, sdk.getParameter(kParamSleepLinear)));
    float ang = impl_->sleepAngular >= 0 ? impl_->sleepAngular
                                         : std::sqrt(std::max(0.0f, sdk.getParameter(kParamSleepAngular)));
    b->setSleepingThresholds(lin, ang);
    b->setGravity(f & kBodyDisableGravity || scene_->parked_ ? btVector3(0, 0, 0) : scene_->impl_->world.getGravity());
    // Continuous collision for bodies with skeletons: Bullet sweeps a sphere inside the
    // smallest skeleton once a step moves further than the threshold.
    float sweep = 0;
    for (auto& sh : shapes_)
        if (const CCDSkeleton* k = sh->desc_.ccdSkeleton; k && !k->points().empty())
        {
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            for (const Vec3& p : k->points())
            {
                lo.setMin(bt(p));
                hi.setMax(bt(p));
            }
            float r = 0;  // half the smallest extent that is not flat
            for (int i = 0; i < 3; ++i)
                if (hi[i] > lo[i] && (r == 0 || 0.5f * (hi[i] - lo[i]) < r)) r = 0.5f * (hi[i] - lo[i]);
            if (r > 0 && (sweep == 0 || r < sweep)) sweep = r;
        }
    b->setCcdSweptSphereRadius(sweep);
    b->setCcdMotionThreshold(sweep > 0 ? std::max(impl_->CCDMotionThreshold, sweep) : 0);
    // Bullet sorts bodies into its lists and broadphase groups when they are added.
    if (kinematic != wasKinematic && b->getBroadphaseHandle())
    {
        scene_->removeFromWorld(*this);
        scene_->addToWorld(*this);
    }
}

Pose Actor::getGlobalPose() const { return pose(impl_->actorPose()); }

void Actor::setGlobalPose(const Pose& p)
{
    scene_->getSDK().record("Actor.setGlobalPose", this, {p.p.x, p.p.y, p.p.z, p.q.x, p.q.y, p.q.z, p.q.w});
    if (!finite(p)) return scene_->getSDK().error("setGlobalPose: pose is not finite");
    btTransform t = bt(p);
    t.setRotation(t.getRotation().normalized());
    impl_->setActorPose(t, true);
    impl_->hasTarget = false;
    impl_->object->activate(true);
    refreshRayBounds(*this);
}

void Actor::setGlobalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.setGlobalPosition", this, {p.x, p.y, p.z});
    if (!finite(p)) return scene_->getSDK().error("setGlobalPosition: position is not finite");
    btTransform t = impl_->actorPose();
    t.setOrigin(bt(p));
    impl_->setActorPose(t, true);
    impl_->hasTarget = false;
    impl_->object->activate(true);
    refreshRayBounds(*this);
}

void Actor::setGlobalOrientationQuat(const Quat& q)
{
    scene_->getSDK().record("Actor.setGlobalOrientationQuat", this, {q.x, q.y, q.z, q.w});
    if (!finite(q) || bt(q).length2() == 0)
        return scene_->getSDK().error("setGlobalOrientationQuat: orientation is not finite");
    btTransform t = impl_->actorPose();
    t.setRotation(bt(q).normalized());
    impl_->setActorPose(t, true);
    impl_->hasTarget = false;
    impl_->object->activate(true);
    refreshRayBounds(*this);
}

void Actor::moveGlobalPose(const Pose& p)
{
    scene_->getSDK().record("Actor.moveGlobalPose", this, {p.p.x, p.p.y, p.p.z, p.q.x, p.q.y, p.q.z, p.q.w});
    if (!finite(p) || bt(p.q).length2() == 0) return scene_->getSDK().error("moveGlobalPose: pose is not finite");
    if (!readBodyFlag(kBodyKinematic)) return scene_->getSDK().error("moveGlobalPose: the actor is not kinematic");
    btTransform t = bt(p);
    t.setRotation(t.getRotation().normalized());
    impl_->target = t * bt(impl_->massLocalPose);
    impl_->hasTarget = true;
}

void Actor::moveGlobalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.moveGlobalPosition", this, {p.x, p.y, p.z});
    if (!finite(p)) return scene_->getSDK().error("moveGlobalPosition: position is not finite");
    if (!readBodyFlag(kBodyKinematic)) return scene_->getSDK().error("moveGlobalPosition: the actor is not kinematic");
    btTransform t = impl_->hasTarget ? impl_->target * bt(impl_->massLocalPose).inverse() : impl_->actorPose();
    t.setOrigin(bt(p));
    impl_->target = t * bt(impl_->massLocalPose);
    impl_->hasTarget = true;
}

void Actor::moveGlobalOrientationQuat(const Quat& q)
{
    scene_->getSDK().record("Actor.moveGlobalOrientationQuat", this, {q.x, q.y, q.z, q.w});
    if (!finite(q) || bt(q).length2() == 0)
        return scene_->getSDK().error("moveGlobalOrientationQuat: orientation is not finite");
    if (!readBodyFlag(kBodyKinematic))
        return scene_->getSDK().error("moveGlobalOrientationQuat: the actor is not kinematic");
    btTransform t = impl_->hasTarget ? impl_->target * bt(impl_->massLocalPose).inverse() : impl_->actorPose();
    t.setRotation(bt(q).normalized());
    impl_->target = t * bt(impl_->massLocalPose);
    impl_->hasTarget = true;
}

float Actor::getMass() const { return impl_->mass; }

void Actor::setMass(float mass)
{
    scene_->getSDK().record("Actor.setMass", this, {mass});
    if (!needsBody("setMass")) return;
    if (!(mass > 0) || !std::isfinite(mass)) return scene_->getSDK().error("setMass: mass must be greater than 0");
    impl_->mass = mass;
    applyBodyState();
}

Vec3 Actor::getMassSpaceInertiaTensor() const { return impl_->body ? v3(impl_->inertia) : Vec3{}; }

void Actor::setMassSpaceInertiaTensor(const Vec3& i)
{
    scene_->getSDK().record("Actor.setMassSpaceInertiaTensor", this, {i.x, i.y, i.z});
    if (!needsBody("setMassSpaceInertiaTensor")) return;
    if (!finite(i) || i.x <= 0 || i.y <= 0 || i.z <= 0)
        return scene_->getSDK().error("setMassSpaceInertiaTensor: inertia must be greater than 0");
    impl_->inertia = bt(i);
    impl_->inertiaFromUser = true;
    applyBodyState();
}

Pose Actor::getCMassLocalPose() const { return impl_->massLocalPose; }

void Actor::setCMassOffsetLocalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.setCMassOffsetLocalPosition", this, {p.x, p.y, p.z});
    if (!needsBody("setCMassOffsetLocalPosition")) return;
    if (!finite(p)) return scene_->getSDK().error("setCMassOffsetLocalPosition: position is not finite");
    btTransform actor = impl_->actorPose();
    impl_->massLocalPose.p = p;
    buildCompound();
    impl_->setActorPose(actor, true);
    refreshRayBounds(*this);
}

Vec3 Actor::getCMassGlobalPosition() const { return v3(impl_->object->getWorldTransform().getOrigin()); }

bool Actor::updateMassFromShapes(float density, float totalMass)
{
    scene_->getSDK().record("Actor.updateMassFromShapes", this, {density, totalMass});
    if (!impl_->body || !(density >= 0) || !(totalMass >= 0))
    {
        scene_->getSDK().error("updateMassFromShapes: needs a body and values >= 0");
        return false;
    }
    float volume = 0;
    for (auto& s : shapes_)
        if (!s->getFlag(kShapeTrigger)) volume += shapeVolume(s->desc_);
    if (!((totalMass > 0 ? totalMass : density * volume) > 0)) return false;
    massFromShapes(density, totalMass);
    return true;
}

Vec3 Actor::getLinearVelocity() const { return impl_->body ? v3(impl_->body->getLinearVelocity()) : Vec3{}; }

void Actor::setLinearVelocity(const Vec3& v)
{
    scene_->getSDK().record("Actor.setLinearVelocity", this, {v.x, v.y, v.z});
    if (!needsBody("setLinearVelocity")) return;
    if (!finite(v)) return scene_->getSDK().error("setLinearVelocity: velocity is not finite");
    impl_->body->setLinearVelocity(bt(v));
    if (bt(v).length2() > 0) impl_->body->activate(true);
}

Vec3 Actor::getAngularVelocity() const { return impl_->body ? v3(impl_->body->getAngularVelocity()) : Vec3{}; }

void Actor::setAngularVelocity(const Vec3& w)
{
    scene_->getSDK().record("Actor.setAngularVelocity", this, {w.x, w.y, w.z});
    if (!needsBody("setAngularVelocity")) return;
    if (!finite(w)) return scene_->getSDK().error("setAngularVelocity: velocity is not finite");
    impl_->body->setAngularVelocity(bt(w));
    if (bt(w).length2() > 0) impl_->body->activate(true);
}

float Actor::getLinearDamping() const { return impl_->body ? impl_->body->getLinearDamping() : 0; }
float Actor::getAngularDamping() const { return impl_->body ? impl_->body->getAngularDamping() : 0; }

void Actor::setLinearDamping(float d)
{
    scene_->getSDK().record("Actor.setLinearDamping", this, {d});
    if (!needsBody("setLinearDamping")) return;
    if (!(d >= 0) || !std::isfinite(d)) return scene_->getSDK().error("setLinearDamping: damping must be >= 0");
    // Bullet keeps damping within 0..1 per second of drag.
    impl_->body->setDamping(std::min(d, 1.0f), impl_->body->getAngularDamping());
}

void Actor::setAngularDamping(float d)
{
    scene_->getSDK().record("Actor.setAngularDamping", this, {d});
    if (!needsBody("setAngularDamping")) return;
    if (!(d >= 0) || !std::isfinite(d)) return scene_->getSDK().error("setAngularDamping: damping must be >= 0");
    impl_->body->setDamping(impl_->body->getLinearDamping(), std::min(d, 1.0f));
}

float Actor::getMaxAngularVelocity() const { return impl_->maxAngularVelocity; }

void Actor::setMaxAngularVelocity(float w)
{
    scene_->getSDK().record("Actor.setMaxAngularVelocity", this, {w});
    if (!needsBody("setMaxAngularVelocity")) return;
    if (!std::isfinite(w)) return scene_->getSDK().error("setMaxAngularVelocity: value is not finite");
    impl_->maxAngularVelocity = w;
}

float Actor::getCCDMotionThreshold() const { return impl_->CCDMotionThreshold; }

void Actor::setCCDMotionThreshold(float t)
{
    scene_->getSDK().record("Actor.setCCDMotionThreshold", this, {t});
    if (!needsBody("setCCDMotionThreshold")) return;
    if (!(t >= 0) || !std::isfinite(t)) return scene_->getSDK().error("setCCDMotionThreshold: value must be >= 0");
    impl_->CCDMotionThreshold = t;
    applyBodyState();
}

Vec3 Actor::getPointVelocity(const Vec3& p) const
{
    if (!impl_->body || !finite(p)) return {};
    return v3(impl_->body->getVelocityInLocalPoint(bt(p) - impl_->body->getCenterOfMassPosition()));
}

Vec3 Actor::getLocalPointVelocity(const Vec3& p) const
{
    if (!impl_->body || !finite(p)) return {};
    return getPointVelocity(v3(impl_->actorPose() * bt(p)));
}

namespace
{
// One force entry for every mode: impulses apply now, forces during the next step.
void applyForce(btRigidBody& b, const btVector3& f, const btVector3* relPos, bool torque, int mode)
{
    const bool impulse = mode == kImpulse || mode == kSmoothImpulse;
    const bool velocity = mode == kVelocityChange || mode == kSmoothVelocityChange;
    btVector3 r = relPos ? *relPos : btVector3(0, 0, 0);
    if (torque)
    {
        if (impulse)
            b.applyTorqueImpulse(f);
        else if (velocity)
            b.setAngularVelocity(b.getAngularVelocity() + f * b.getAngularFactor());
        else if (mode == kAcceleration)
            b.applyTorque(b.getInvInertiaTensorWorld().inverse() * f);
        else
            b.applyTorque(f);
        return;
    }
    float mass = b.getInvMass() > 0 ? 1 / b.getInvMass() : 0;
    if (impulse)
        b.applyImpulse(f, r);
    else if (velocity)
        b.applyImpulse(f * mass, r);
    else if (mode == kAcceleration)
        b.applyForce(f * mass, r);
    else
        b.applyForce(f, r);
}
}  // namespace

bool Actor::forceCall(const char* op, const Vec3& v, int mode) const
{
    if (!needsBody(op)) return false;
    if (!finite(v) || mode < kForce || mode > kAcceleration)
    {
        scene_->getSDK().error((std::string(op) + ": value is not finite or the force mode is unknown").c_str());
        return false;
    }
    return true;
}

void Actor::addForce(const Vec3& f, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addForce", this, {f.x, f.y, f.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addForce", f, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, bt(f), nullptr, false, mode);
}

void Actor::addTorque(const Vec3& t, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addTorque", this, {t.x, t.y, t.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addTorque", t, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, bt(t), nullptr, true, mode);
}

void Actor::addLocalForce(const Vec3& f, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addLocalForce", this, {f.x, f.y, f.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addLocalForce", f, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, impl_->actorPose().getBasis() * bt(f), nullptr, false, mode);
}

void Actor::addLocalTorque(const Vec3& t, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addLocalTorque", this, {t.x, t.y, t.z, float(mode), wakeUp ? 1.0f : 0.0f});
    if (!forceCall("addLocalTorque", t, mode)) return;
    if (wakeUp) impl_->body->activate(true);
    applyForce(*impl_->body, impl_->actorPose().getBasis() * bt(t), nullptr, true, mode);
}

void Actor::addForceAtPos(const Vec3& f, const Vec3& p, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addForceAtPos", this, {f.x, f.y, f.z, p.x, p.y, p.z, float(mode)});
    if (!forceCall("addForceAtPos", f, mode)) return;
    if (!finite(p)) return scene_->getSDK().error("addForceAtPos: position is not finite");
    if (wakeUp) impl_->body->activate(true);
    btVector3 r = bt(p) - impl_->body->getCenterOfMassPosition();
    applyForce(*impl_->body, bt(f), &r, false, mode);
}

void Actor::addForceAtLocalPos(const Vec3& f, const Vec3& p, int mode, bool wakeUp)
{
    scene_->getSDK().record("Actor.addForceAtLocalPos", this, {f.x, f.y, f.z, p.x, p.y, p.z, float(mode)});
    if (!forceCall("addForceAtLocalPos", f, mode)) return;
    if (!finite(p)) return scene_->getSDK().error("addForceAtLocalPos: position is not finite");
    if (wakeUp) impl_->body->activate(true);
    btVector3 r = impl_->actorPose() * bt(p) - impl_->body->getCenterOfMassPosition();
    applyForce(*impl_->body, bt(f), &r, false, mode);
}

void Actor::raiseBodyFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.raiseBodyFlag", this, {float(flag)});
    if (!needsBody("raiseBodyFlag")) return;
    impl_->bodyFlags |= flag;
    impl_->hasTarget = impl_->hasTarget && (impl_->bodyFlags & kBodyKinematic);
    applyBodyState();
}

void Actor::clearBodyFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.clearBodyFlag", this, {float(flag)});
    if (!needsBody("clearBodyFlag")) return;
    impl_->bodyFlags &= ~flag;
    if (!(impl_->bodyFlags & kBodyKinematic)) impl_->hasTarget = false;
    applyBodyState();
}

bool Actor::readBodyFlag(uint32_t flag) const { return impl_->body && (impl_->bodyFlags & flag) == flag; }

void Actor::raiseActorFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.raiseActorFlag", this, {float(flag)});
    actorFlags_ |= flag;
    rebuildShapes();
}

void Actor::clearActorFlag(uint32_t flag)
{
    scene_->getSDK().record("Actor.clearActorFlag", this, {float(flag)});
    actorFlags_ &= ~flag;
    rebuildShapes();
}

bool Actor::readActorFlag(uint32_t flag) const { return (actorFlags_ & flag) == flag; }

bool Actor::isSleeping() const
{
    return impl_->body && impl_->body->getActivationState() == ISLAND_SLEEPING;
}

void Actor::wakeUp(float counter)
{
    scene_->getSDK().record("Actor.wakeUp", this, {counter});
    if (!impl_->body) return;
    impl_->body->activate(true);
    if (impl_->body->getActivationState() != DISABLE_DEACTIVATION) impl_->body->setDeactivationTime(0);
}

void Actor::putToSleep()
{
    scene_->getSDK().record("Actor.putToSleep", this, {});
    if (!impl_->body || readBodyFlag(kBodyKinematic)) return;
    impl_->body->setLinearVelocity(btVector3(0, 0, 0));
    impl_->body->setAngularVelocity(btVector3(0, 0, 0));
    impl_->body->setActivationState(ISLAND_SLEEPING);
}

void Actor::setSleepLinearVelocity(float v)
{
    scene_->getSDK().record("Actor.setSleepLinearVelocity", this, {v});
    if (!needsBody("setSleepLinearVelocity")) return;
    impl_->sleepLinear = std::isfinite(v) ? v : -1;
    applyBodyState();
}

void Actor::setSleepAngularVelocity(float v)
{
    scene_->getSDK().record("Actor.setSleepAngularVelocity", this, {v});
    if (!needsBody("setSleepAngularVelocity")) return;
    impl_->sleepAngular = std::isfinite(v) ? v : -1;
    applyBodyState();
}

int Actor::getSolverIterationCount() const { return impl_->solverIterations; }

void Actor::setSolverIterationCount(int count)
{
    scene_->getSDK().record("Actor.setSolverIterationCount", this, {float(count)});
    if (!needsBody("setSolverIterationCount")) return;
    if (count < 1 || count > 255) return scene_->getSDK().error("setSolverIterationCount: count must be 1-255");
    impl_->solverIterations = count;  // the scene solves with the largest count of its bodies
}

bool Actor::saveBodyToDesc(BodyDesc& d) const
{
    if (!impl_->body) return false;
    d.massLocalPose = impl_->massLocalPose;
    d.massSpaceInertia = v3(impl_->inertia);
    d.mass = impl_->mass;
    d.linearVelocity = getLinearVelocity();
    d.angularVelocity = getAngularVelocity();
    d.wakeUpCounter = isSleeping() ? 0 : 0.4f;
    d.linearDamping = getLinearDamping();
    d.angularDamping = getAngularDamping();
    d.maxAngularVelocity = impl_->maxAngularVelocity;
    d.CCDMotionThreshold = impl_->CCDMotionThreshold;
    d.flags = impl_->bodyFlags;
    d.kinematic = false;
    d.sleepLinearVelocity = impl_->sleepLinear;
    d.sleepAngularVelocity = impl_->sleepAngular;
    d.solverIterationCount = impl_->solverIterations;
    return true;
}


void Actor::changeShape(Shape& shape, const ShapeDesc& desc, const char* what)
{
    if (!desc.isValid()) return scene_->getSDK().error(what);
    shape.desc_ = desc;
    buildCompound();
}

void Shape::setLocalPose(const Pose& pose)
{
    actor_->getScene().getSDK().record("Shape.setLocalPose", this,
                                       {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w});
    ShapeDesc d = desc_;
    d.localPose = pose;
    actor_->changeShape(*this, d, "setLocalPose: pose is not finite");
}

void Shape::setGlobalPose(const Pose& pose)
{
    actor_->getScene().getSDK().record("Shape.setGlobalPose", this,
                                       {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w});
    if (!finite(pose)) return actor_->getScene().getSDK().error("setGlobalPose: pose is not finite");
    ShapeDesc d = desc_;
    d.localPose = physics3d::pose(actor_->impl_->actorPose().inverse() * bt(pose));
    actor_->changeShape(*this, d, "setGlobalPose: pose is not finite");
}

void Shape::setDimensions(const Vec3& halfExtents)
{
    actor_->getScene().getSDK().record("Shape.setDimensions", this, {halfExtents.x, halfExtents.y, halfExtents.z});
    if (desc_.type != ShapeType::Box) return actor_->getScene().getSDK().error("setDimensions: not a box");
    ShapeDesc d = desc_;
    d.dimensions = halfExtents;
    actor_->changeShape(*this, d, "setDimensions: value must be greater than or equal to 0");
}

void Shape::setRadius(float radius)
{
    actor_->getScene().getSDK().record("Shape.setRadius", this, {radius});
    if (desc_.type != ShapeType::Sphere && desc_.type != ShapeType::Capsule && desc_.type != ShapeType::Wheel)
        return actor_->getScene().getSDK().error("setRadius: not a sphere, capsule or wheel");
    ShapeDesc d = desc_;
    d.radius = radius;
    actor_->changeShape(*this, d, "setRadius: value must be greater than 0");
}

void Shape::setHeight(float height)
{
    actor_->getScene().getSDK().record("Shape.setHeight", this, {height});
    if (desc_.type != ShapeType::Capsule) return actor_->getScene().getSDK().error("setHeight: not a capsule");
    ShapeDesc d = desc_;
    d.height = height;
    actor_->changeShape(*this, d, "setHeight: value must be greater than or equal to 0");
}

Pose Shape::getGlobalPose() const
{
    return pose(actor_->impl_->actorPose() * bt(desc_.localPose));
}

Bounds Shape::getWorldBounds() const
{
    auto& shapes = actor_->shapes_;
    size_t i = std::find_if(shapes.begin(), shapes.end(), [this](auto& s) { return s.get() == this; }) - shapes.begin();
    btVector3 lo, hi;
    actor_->impl_->children[i]->getAabb(actor_->impl_->actorPose() * bt(desc_.localPose), lo, hi);
    return {v3(lo), v3(hi)};
}

void Shape::setGroup(uint16_t group)
{
    actor_->getScene().getSDK().record("Shape.setGroup", this, {float(group)});
    if (group >= 32) return actor_->getScene().getSDK().error("setGroup: shape group must be below 32");
    desc_.group = group;
    actor_->rebuildShapes();
}

void Shape::setFlag(uint32_t flag, bool on)
{
    actor_->getScene().getSDK().record("Shape.setFlag", this, {float(flag), on ? 1.0f : 0.0f});
    desc_.flags = on ? desc_.flags | flag : desc_.flags & ~flag;
    actor_->rebuildShapes();
}

void Shape::setMaterial(uint16_t index)
{
    actor_->getScene().getSDK().record("Shape.setMaterial", this, {float(index)});
    desc_.materialIndex = index;
}

bool Shape::raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit& hit) const
{
    btVector3 d = bt(dir);
    actor_->getScene().getSDK().record("Shape.raycast", this,
                                       {origin.x, origin.y, origin.z, dir.x, dir.y, dir.z, maxDistance});
    // A ray that cannot hit (not finite, no direction, a NaN or negative length) is a quiet
    // miss: casts run every frame, and one bad ray would fill the log.
    if (!finite(origin) || !finite(dir) || d.length2() == 0 || !(maxDistance >= 0)) return false;
    if (actor_->getScene().isParked()) return false;
    d.normalize();
    return rayShape(*this, actor_->impl_->actorPose() * bt(desc_.localPose), bt(origin), d, maxDistance, hit);
}

void Shape::setCCDSkeleton(CCDSkeleton* skeleton)
{
    actor_->getScene().getSDK().record("Shape.setCCDSkeleton", this, {skeleton ? 1.0f : 0.0f});
    desc_.ccdSkeleton = skeleton;
    actor_->applyBodyState();
}

// Wheel setters: the descriptor keeps the values; the wheel step reads them.
bool Shape::wheelCall(const char* op, std::vector<float> values)
{
    actor_->getScene().getSDK().record(op, this, values);
    if (desc_.type != ShapeType::Wheel)
    {
        actor_->getScene().getSDK().error((std::string(op) + ": not a wheel").c_str());
        return false;
    }
    for (float f : values)
        if (!std::isfinite(f))
        {
            actor_->getScene().getSDK().error((std::string(op) + ": value is not finite").c_str());
            return false;
        }
    return true;
}

void Shape::setSuspensionTravel(float travel)
{
    if (!wheelCall("Shape.setSuspensionTravel", {travel})) return;
    if (travel < 0) return actor_->getScene().getSDK().error("setSuspensionTravel: travel must be >= 0");
    desc_.wheel.suspensionTravel = travel;
}

void Shape::setSuspension(const SpringDesc& s)
{
    if (!wheelCall("Shape.setSuspension", {s.spring, s.damper, s.targetValue})) return;
    if (s.spring < 0 || s.damper < 0) return actor_->getScene().getSDK().error("setSuspension: spring and damper must be >= 0");
    desc_.wheel.suspension = s;
}

void Shape::setLongitudalTireForceFunction(const TireFunctionDesc& f)
{
    if (!wheelCall("Shape.setLongitudalTireForceFunction",
                   {f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue, f.stiffnessFactor}))
        return;
    if (!f.isValid()) return actor_->getScene().getSDK().error("setLongitudalTireForceFunction: invalid tire function");
    desc_.wheel.longitudalTireForceFunction = f;
}

void Shape::setLateralTireForceFunction(const TireFunctionDesc& f)
{
    if (!wheelCall("Shape.setLateralTireForceFunction",
                   {f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue, f.stiffnessFactor}))
        return;
    if (!f.isValid()) return actor_->getScene().getSDK().error("setLateralTireForceFunction: invalid tire function");
    desc_.wheel.lateralTireForceFunction = f;
}

void Shape::setInverseWheelMass(float inverseMass)
{
    if (!wheelCall("Shape.setInverseWheelMass", {inverseMass})) return;
    if (!(inverseMass > 0)) return actor_->getScene().getSDK().error("setInverseWheelMass: value must be greater than 0");
    desc_.wheel.inverseWheelMass = inverseMass;
}

void Shape::setWheelFlags(uint32_t flags)
{
    if (wheelCall("Shape.setWheelFlags", {float(flags)})) desc_.wheel.wheelFlags = flags;
}

void Shape::setMotorTorque(float torque)
{
    if (wheelCall("Shape.setMotorTorque", {torque})) desc_.wheel.motorTorque = torque;
}

void Shape::setBrakeTorque(float torque)
{
    if (!wheelCall("Shape.setBrakeTorque", {torque})) return;
    if (torque < 0) return actor_->getScene().getSDK().error("setBrakeTorque: torque must be >= 0");
    desc_.wheel.brakeTorque = torque;
}

void Shape::setSteerAngle(float radians)
{
    if (wheelCall("Shape.setSteerAngle", {radians})) desc_.wheel.steerAngle = radians;
}

float Shape::getAxleSpeed() const
{
    auto it = actor_->impl_->wheels.find(this);
    return it == actor_->impl_->wheels.end() ? 0 : it->second.axleSpeed;
}

Shape* Shape::getContact(WheelContactData& data) const
{
    auto it = actor_->impl_->wheels.find(this);
    if (it == actor_->impl_->wheels.end() || !it->second.contact)
    {
        data = WheelContactData{};
        return nullptr;
    }
    data = it->second.data;
    return it->second.contact;
}

btCollisionShape* childOf(const Shape& shape)
{
    const Actor& a = shape.getActor();
    auto& shapes = a.getShapes();
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].get() == &shape) return a.internal().children[i].get();
    return nullptr;
}

MeshShapeHooks& meshShapeHooks()
{
    static MeshShapeHooks hooks;
    return hooks;
}

// ---- scene ----

Scene::Scene(SDK& sdk, const SceneDesc& desc) : sdk_(&sdk), impl_(std::make_unique<SceneImpl>())
{
    std::fill(std::begin(groupMatrix_), std::end(groupMatrix_), 0xFFFFFFFFu);
    parked_ = desc.parked;
    materials_.push_back(MaterialDesc{0.5f, 0.5f, 0, 0, 0});
    materialUsed_.push_back(true);
    impl_->filter.scene = this;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->world.setGravity(bt(desc.gravity));
    // Bullet keeps these hooks global; every scene installs the same functions.
    gContactAddedCallback = contactAdded;
    gCompoundChildShapePairCallback = childPair;
    gCompoundCompoundChildShapePairCallback = childPair;
    // Pairs with a compound on either side go through the single-child algorithm first.
    for (int q = 0; q < 2; ++q)
        for (int first = 0; first < 2; ++first)
            for (int t = 0; t < MAX_BROADPHASE_COLLISION_TYPES; ++t)
            {
                SingleChildCreateFunc& f = impl_->singleChild[q][first][t];
                const int t0 = first ? int(COMPOUND_SHAPE_PROXYTYPE) : t;
                const int t1 = first ? t : int(COMPOUND_SHAPE_PROXYTYPE);
                f.query = q ? BT_CLOSEST_POINT_ALGORITHMS : BT_CONTACT_POINT_ALGORITHMS;
                if (q)
                {
                    f.fallback = impl_->config.getClosestPointsAlgorithmCreateFunc(t0, t1);
                    impl_->dispatcher.registerClosestPointsCreateFunc(t0, t1, &f);
                }
                else
                {
                    f.fallback = impl_->config.getCollisionAlgorithmCreateFunc(t0, t1);
                    impl_->dispatcher.registerCollisionCreateFunc(t0, t1, &f);
                }
            }
}

void (*g_SceneStepClothsHook)(Scene& scene, float dt) = nullptr;
void (*g_SceneReleaseClothsHook)(Scene& scene) = nullptr;

Scene::~Scene()
{
    if (g_SceneReleaseClothsHook) g_SceneReleaseClothsHook(*this);
    while (!joints_.empty()) releaseJoint(joints_.back().get());
    while (!actors_.empty()) releaseActor(actors_.back().get());
}

Actor* Scene::createActor(const ActorDesc& desc)
{
    sdk_->record("Scene.createActor", this,
                 {desc.globalPose.p.x, desc.globalPose.p.y, desc.globalPose.p.z, float(desc.shapes.size()),
                  desc.body ? desc.body->mass : -1.0f,
                  desc.body ? float(desc.body->flags | (desc.body->kinematic ? kBodyKinematic : 0)) : -1.0f,
                  desc.density, float(desc.group)});
    if (!desc.isValid())
    {
        sdk_->error("createActor: invalid actor descriptor");
        return nullptr;
    }
    std::unique_ptr<Actor> actor(new Actor(*this));
    actor->userData = desc.userData;
    actor->group_ = desc.group;
    actor->actorFlags_ = desc.flags;
    actor->impl_ = std::make_unique<ActorImpl>();
    for (const ShapeDesc& s : desc.shapes) actor->shapes_.emplace_back(new Shape(*actor, s));
    ActorImpl* built = actor->impl_.get();
    btTransform start = bt(desc.globalPose);
    start.setRotation(start.getRotation().normalized());
    if (desc.body)
    {
        const BodyDesc& b = *desc.body;
        built->bodyFlags = b.flags | (b.kinematic ? kBodyKinematic : 0);
        built->maxAngularVelocity = b.maxAngularVelocity;
        built->CCDMotionThreshold = b.CCDMotionThreshold;
        built->sleepLinear = b.sleepLinearVelocity;
        built->sleepAngular = b.sleepAngularVelocity;
        built->solverIterations = b.solverIterationCount;
        bool given = b.massSpaceInertia.x > 0 || b.massSpaceInertia.y > 0 || b.massSpaceInertia.z > 0;
        if (given) built->massLocalPose = b.massLocalPose;
        actor->buildCompound();
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, built->compound.get());
        info.m_linearDamping = b.linearDamping;
        info.m_angularDamping = std::min(b.angularDamping, 1.0f);
        auto* body = new btRigidBody(info);
        built->object.reset(body);
        built->body = body;
        built->object->setCollisionShape(built->compound.get());
        if (given)
        {
            built->mass = b.mass;
            built->inertia = bt(b.massSpaceInertia);
            built->inertiaFromUser = true;
        }
        else
            actor->massFromShapes(desc.density, b.mass);
        built->setActorPose(start, true);
        body->setLinearVelocity(bt(b.linearVelocity));
        body->setAngularVelocity(bt(b.angularVelocity));
        actor->applyBodyState();
        if (b.wakeUpCounter <= 0) body->setActivationState(ISLAND_SLEEPING);
    }
    else
    {
        actor->buildCompound();
        built->object = std::make_unique<btCollisionObject>();
        built->object->setCollisionShape(built->compound.get());
        built->setActorPose(start, true);
    }
    built->object->setUserPointer(actor.get());
    actor->rebuildShapes();
    built->serial = impl_->nextSerial++;
    built->rayIndexed = !parked_;
    refreshRayBounds(*actor);
    actors_.push_back(std::move(actor));
    addToWorld(*actors_.back());
    return actors_.back().get();
}

void Scene::addToWorld(Actor& actor)
{
    if (parked_) return;
    ActorImpl& a = *actor.impl_;
    if (a.body)
    {
        a.body->setFlags(a.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        impl_->world.addRigidBody(a.body);
        a.body->setGravity(a.bodyFlags & kBodyDisableGravity ? btVector3(0, 0, 0) : impl_->world.getGravity());
    }
    else
        impl_->world.addCollisionObject(a.object.get());
}

void Scene::removeFromWorld(Actor& actor)
{
    if (parked_) return;
    if (actor.impl_->body)
        impl_->world.removeRigidBody(actor.impl_->body);
    else
        impl_->world.removeCollisionObject(actor.impl_->object.get());
}

// Wheels touching a shape that goes (null: any of the actor's) forget it.
void Scene::forgetWheelContacts(const Actor* actor, const Shape* shape)
{
    for (auto& a : actors_)
        for (auto& [wheel, state] : a->impl_->wheels)
            if (state.contact && (shape ? state.contact == shape : &state.contact->getActor() == actor))
            {
                state.contact = nullptr;
                state.data = WheelContactData{};
            }
}

void Scene::releaseActor(Actor* actor)
{
    sdk_->record("Scene.releaseActor", this, {});
    auto it = std::find_if(actors_.begin(), actors_.end(), [actor](auto& a) { return a.get() == actor; });
    if (it == actors_.end()) return sdk_->error("releaseActor: actor is not in this scene");
    // Joints of the actor break silently; their owners release them.
    for (auto& j : joints_) j->detach(actor);
    removeFromWorld(*actor);
    forgetRayBounds(*actor);
    forgetWheelContacts(actor, nullptr);
    // Reported pairs of a released actor just vanish: no end report names a dead actor.
    impl_->contacts.eraseIf([actor](auto& p) { return p.first == actor || p.second == actor; });
    impl_->triggers.eraseIf([actor](auto& p) { return &p.first->getActor() == actor || &p.second->getActor() == actor; });
    actors_.erase(it);
}

int Scene::createMaterial(const MaterialDesc& desc)
{
    sdk_->record("Scene.createMaterial", this,
                 {desc.dynamicFriction, desc.staticFriction, desc.restitution, float(desc.frictionCombine),
                  float(desc.restitutionCombine)});
    if (!desc.isValid())
    {
        sdk_->error("createMaterial: invalid material descriptor");
        return -1;
    }
    // Released indices are used again first.
    for (size_t i = 1; i < materials_.size(); ++i)
        if (!materialUsed_[i])
        {
            materials_[i] = desc;
            materialUsed_[i] = true;
            return int(i);
        }
    materials_.push_back(desc);
    materialUsed_.push_back(true);
    return int(materials_.size()) - 1;
}

bool Scene::setMaterial(int index, const MaterialDesc& desc)
{
    sdk_->record("Scene.setMaterial", this,
                 {float(index), desc.dynamicFriction, desc.staticFriction, desc.restitution, float(desc.frictionCombine),
                  float(desc.restitutionCombine), float(desc.flags)});
    if (index < 0 || index >= int(materials_.size()) || !materialUsed_[index] || !desc.isValid())
    {
        sdk_->error("setMaterial: bad index or descriptor");
        return false;
    }
    materials_[index] = desc;
    return true;
}

const MaterialDesc* Scene::getMaterial(int index) const
{
    return index >= 0 && index < int(materials_.size()) && materialUsed_[index] ? &materials_[index] : nullptr;
}

bool Scene::releaseMaterial(int index)
{
    sdk_->record("Scene.releaseMaterial", this, {float(index)});
    if (index <= 0 || index >= int(materials_.size()) || !materialUsed_[index])
    {
        sdk_->error("releaseMaterial: no such material (the default stays)");
        return false;
    }
    materials_[index] = materials_[0];
    materialUsed_[index] = false;
    // Shapes still naming it fall back to the default.
    for (auto& a : actors_)
        for (auto& sh : a->shapes_)
            if (sh->desc_.materialIndex == index) sh->desc_.materialIndex = 0;
    return true;
}

int Scene::getMaterialCount() const { return int(std::count(materialUsed_.begin(), materialUsed_.end(), true)); }

size_t Scene::getNbStaticShapes() const
{
    size_t n = 0;
    for (auto& a : actors_)
        if (!a->isDynamic()) n += a->getShapes().size();
    return n;
}

size_t Scene::getNbDynamicShapes() const
{
    size_t n = 0;
    for (auto& a : actors_)
        if (a->isDynamic()) n += a->getShapes().size();
    return n;
}

Vec3 Scene::getGravity() const { return v3(impl_->world.getGravity()); }

void Scene::setTiming(float maxTimestep, int maxIterations, int method)
{
    sdk_->record("Scene.setTiming", this, {maxTimestep, float(maxIterations), float(method)});
}

void Scene::flushCaches() { sdk_->record("Scene.flushCaches", this, {}); }
void Scene::flushStream() { sdk_->record("Scene.flushStream", this, {}); }

bool Scene::fetchResults(uint32_t status, bool block)
{
    sdk_->record("Scene.fetchResults", this, {float(status), block ? 1.0f : 0.0f});
    return true;
}

std::vector<Shape*> Scene::overlapAABBShapes(const Bounds& box, uint32_t shapeTypes, size_t maxShapes,
                                             uint32_t groups) const
{
    std::vector<Shape*> out;
    if (!finite(box.min) || !finite(box.max))
    {
        sdk_->error("overlapAABBShapes: bounds are not finite");
        return out;
    }
    if (parked_) return out;
    for (auto& a : actors_)
    {
        if (!(shapeTypes & (a->isDynamic() ? 2u : 1u))) continue;
        for (auto& sh : a->getShapes())
        {
            if (out.size() >= maxShapes) return out;
            if (!(groups >> sh->getGroup() & 1u)) continue;
            Bounds b = sh->getWorldBounds();
            if (b.min.x > box.max.x || b.max.x < box.min.x || b.min.y > box.max.y || b.max.y < box.min.y ||
                b.min.z > box.max.z || b.max.z < box.min.z)
                continue;
            out.push_back(sh.get());
        }
    }
    return out;
}

void Scene::setGroupCollisionFlag(uint16_t a, uint16_t b, bool collide)
{
    sdk_->record("Scene.setGroupCollisionFlag", this, {float(a), float(b), collide ? 1.0f : 0.0f});
    if (a >= 32 || b >= 32) return sdk_->error("setGroupCollisionFlag: group must be below 32");
    if (collide)
    {
        groupMatrix_[a] |= 1u << b;
        groupMatrix_[b] |= 1u << a;
    }
    else
    {
        groupMatrix_[a] &= ~(1u << b);
        groupMatrix_[b] &= ~(1u << a);
    }
    for (auto& actor : actors_) actor->rebuildShapes();
}

bool Scene::getGroupCollisionFlag(uint16_t a, uint16_t b) const
{
    return a < 32 && b < 32 && (groupMatrix_[a] >> b & 1u);
}

void Scene::setActorGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags)
{
    sdk_->record("Scene.setActorGroupPairFlags", this, {float(a), float(b), float(flags)});
    if (a >= 32 || b >= 32) return sdk_->error("setActorGroupPairFlags: group must be below 32");
    pairFlags_[a][b] = pairFlags_[b][a] = flags;
}

uint32_t Scene::getActorGroupPairFlags(uint16_t a, uint16_t b) const
{
    return a < 32 && b < 32 ? pairFlags_[a][b] : 0;
}

void Scene::setGravity(const Vec3& g)
{
    sdk_->record("Scene.setGravity", this, {g.x, g.y, g.z});
    if (!finite(g)) return sdk_->error("setGravity: gravity is not finite");
    impl_->world.setGravity(bt(g));
    // Bodies take gravity from us (their gravity flag), not from Bullet's world.
    for (auto& a : actors_)
        if (a->impl_->body && !(a->impl_->bodyFlags & kBodyDisableGravity) && !parked_)
            a->impl_->body->setGravity(bt(g));
}

namespace
{
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback
{
    const btCollisionObject* self;
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* me)
        : ClosestConvexResultCallback(from, to), self(me)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return o != self && ClosestConvexResultCallback::needsCollision(proxy);
    }
};

// Continuous collision, ours (Bullet's needs convex bodies, ours are compounds):
// a body that moved further than its threshold sweeps its skeleton's sphere along
// the move and stops at the first hit, its speed into the surface taken away.
void sweepFastBodies(Scene& scene, const std::vector<std::pair<Actor*, btVector3>>& sweeps)
{
    SceneImpl& impl = scene.internal();
    for (auto& [actor, from] : sweeps)
    {
        btRigidBody* b = actor->internal().body;
        btVector3 to = b->getCenterOfMassPosition();
        float r = b->getCcdSweptSphereRadius();
        if ((to - from).length2() <= b->getCcdSquareMotionThreshold()) continue;
        btSphereShape sphere(r);
        SweepCallback hit(from, to, b);
        btTransform t0(btQuaternion::getIdentity(), from), t1(btQuaternion::getIdentity(), to);
        impl.world.convexSweepTest(&sphere, t0, t1, hit);
        if (!hit.hasHit()) continue;
        const Actor* other = static_cast<const Actor*>(hit.m_hitCollisionObject->getUserPointer());
        if (other && jointsPartActors(scene, actor, other)) continue;
        btTransform w = b->getWorldTransform();
        w.setOrigin(from + (to - from) * hit.m_closestHitFraction);
        b->setWorldTransform(w);
        b->setInterpolationWorldTransform(w);
        btVector3 n = hit.m_hitNormalWorld;
        float into = b->getLinearVelocity().dot(n);
        if (into < 0) b->setLinearVelocity(b->getLinearVelocity() - n * into);
    }
}
}  // namespace

void Scene::simulate(float dt)
{
    sdk_->record("Scene.simulate", this, {dt});
    if (parked_) return sdk_->error("simulate: a holding scene is never simulated");
    if (!(dt >= 0) || !std::isfinite(dt)) return sdk_->error("simulate: time step must not be negative");
    // Zero time: nothing moves; the reports of the current state go out.
    if (dt == 0) return report();
    const float maxAngular = sdk_->getParameter(kParamMaxAngular);
    int iterations = 10;  // Bullet's own default is the floor
    bool kinematicAwake = false;
    for (auto& a : actors_)
    {
        ActorImpl& i = *a->impl_;
        btRigidBody* b = i.body;
        if (!b) continue;
        iterations = std::max(iterations, i.solverIterations);
        float limit = i.maxAngularVelocity >= 0 ? i.maxAngularVelocity : maxAngular;
        if (limit > 0 && b->getAngularVelocity().length() > limit)
            b->setAngularVelocity(b->getAngularVelocity().normalized() * limit);
        // Kinematic targets: Bullet derives the body's velocity from the move.
        if (i.hasTarget)
        {
            b->setWorldTransform(i.target);
            i.hasTarget = false;
            b->activate(true);
        }
        // A kinematic body that neither moved nor was posed or woken since the last step
        // (Bullet's clock restarts on each) sleeps, and so stops waking what touches it.
        if ((i.bodyFlags & kBodyKinematic) && b->getActivationState() != ISLAND_SLEEPING)
        {
            if (b->getDeactivationTime() > 0)
            {
                b->setLinearVelocity(btVector3(0, 0, 0));
                b->setAngularVelocity(btVector3(0, 0, 0));
                b->setActivationState(ISLAND_SLEEPING);
            }
            else
                kinematicAwake = true;
        }
    }
    // Awake kinematic bodies wake what they touch now: the step's broadphase may part a
    // pair (a new pose, a long move) before Bullet's islands would wake the other side.
    if (kinematicAwake)
    {
        btDispatcher& d = impl_->dispatcher;
        for (int m = 0; m < d.getNumManifolds(); ++m)
        {
            btPersistentManifold* pm = d.getManifoldByIndexInternal(m);
            const btCollisionObject* o0 = pm->getBody0();
            const btCollisionObject* o1 = pm->getBody1();
            if (o0->isKinematicObject() && o0->getActivationState() != ISLAND_SLEEPING) o1->activate();
            if (o1->isKinematicObject() && o1->getActivationState() != ISLAND_SLEEPING) o0->activate();
        }
    }
    impl_->world.getSolverInfo().m_numIterations = iterations;
    stepWheels(dt);
    prepareJoints(dt);
    // Bodies with skeletons remember where they were, for the sweep after the step.
    std::vector<std::pair<Actor*, btVector3>> sweeps;
    for (auto& a : actors_)
        if (a->impl_->body && a->impl_->body->getCcdSweptSphereRadius() > 0)
            sweeps.push_back({a.get(), a->impl_->body->getCenterOfMassPosition()});
    // No sub-steps: exactly one step of dt.
    impl_->world.stepSimulation(dt, 0, dt);
    sweepFastBodies(*this, sweeps);
    // Bodies have moved: casts from the reports on must find them where they are.
    for (auto& a : actors_)
        if (a->impl_->body) refreshRayBounds(*a);
    impl_->rayTree.optimizeIncremental(1);
    stepJoints(dt);
    report();
    if (g_SceneStepClothsHook) g_SceneStepClothsHook(*this, dt);
}

namespace
{
// The tire curve: linear up to the extremum, on to the asymptote, then flat;
// scaled by the stiffness, signed by the slip.
float tireForce(const TireFunctionDesc& f, float slip)
{
    float s = std::fabs(slip), v;
    if (s < f.extremumSlip)
        v = f.extremumValue * s / f.extremumSlip;
    else if (s < f.asymptoteSlip)
        v = f.extremumValue +
            (f.asymptoteValue - f.extremumValue) * (s - f.extremumSlip) / (f.asymptoteSlip - f.extremumSlip);
    else
        v = f.asymptoteValue;
    return std::copysign(v * f.stiffnessFactor, slip);
}
}  // namespace

// The wheels: a suspension ray along the wheel's local -y, the spring force at the
// contact, tire forces from the slips, and the axle turned by motor and brake.
void Scene::stepWheels(float dt)
{
    for (auto& actor : actors_)
    {
        ActorImpl& ai = *actor->impl_;
        btRigidBody* body = ai.body;
        if (!body) continue;
        int wheelCount = 0;
        for (auto& sh : actor->shapes_) wheelCount += sh->getType() == ShapeType::Wheel;
        if (!wheelCount)
        {
            ai.wheels.clear();
            continue;
        }
        std::erase_if(ai.wheels, [&](auto& w) {
            return std::none_of(actor->shapes_.begin(), actor->shapes_.end(), [&](auto& s) { return s.get() == w.first; });
        });
        const bool kinematic = ai.bodyFlags & kBodyKinematic;
        const float share = ai.mass / wheelCount;  // the mass each wheel carries
        for (auto& sh : actor->shapes_)
        {
            if (sh->getType() != ShapeType::Wheel) continue;
            const ShapeDesc& d = sh->desc_;
            const WheelDesc& w = d.wheel;
            WheelState& st = ai.wheels[sh.get()];
            btTransform pose = ai.actorPose() * bt(d.localPose) * btTransform(btQuaternion(btVector3(0, 1, 0), w.steerAngle));
            btVector3 down = -pose.getBasis().getColumn(1);
            btVector3 forward = pose.getBasis().getColumn(2);
            const float reach = d.radius + w.suspensionTravel;
            const float inertia = d.radius * d.radius / w.inverseWheelMass;
            // The nearest solid shape of another actor the suspension ray meets.
            RaycastHit best;
            best.distance = BT_LARGE_FLOAT;
            for (const RaycastHit& h : raycastAllShapes(v3(pose.getOrigin()), v3(down), reach, false, 0xFFFFFFFFu))
                if (&h.shape->getActor() != actor.get() && h.distance < best.distance &&
                    getGroupCollisionFlag(d.group, h.shape->getGroup()))
                    best = h;
            float spin = st.axleSpeed;
            spin += w.motorTorque / inertia * dt;
            if (!best.shape)
            {
                float brake = w.brakeTorque / inertia * dt;
                spin = std::fabs(spin) <= brake ? 0 : spin - std::copysign(brake, spin);
                st.axleSpeed = spin;
                st.contact = nullptr;
                st.data = WheelContactData{};
                continue;
            }
            btVector3 n = bt(best.normal), p = bt(best.point);
            btVector3 r = p - body->getCenterOfMassPosition();
            btVector3 v = body->getVelocityInLocalPoint(r);
            const Actor& other = best.shape->getActor();
            if (other.isDynamic()) v -= bt(other.getPointVelocity(best.point));
            // Suspension: compression of the travel, spring plus damper, never pulling.
            float contactPosition = best.distance - d.radius;
            float compression = std::clamp(w.suspensionTravel - contactPosition, 0.0f, w.suspensionTravel);
            float compressing = -v.dot(n);
            float springForce = w.suspension.spring * (compression - w.suspension.targetValue * w.suspensionTravel) +
                                w.suspension.damper * compressing;
            springForce = std::max(0.0f, springForce);
            // Bottomed out: the rim holds the body like a contact.
            if (contactPosition < 0 && compressing > 0) springForce += share * compressing / dt;
            btVector3 lon = (forward - n * forward.dot(n));
            lon = lon.length2() > 1e-12f ? lon.normalized() : btVector3(0, 0, 1);
            btVector3 lat = n.cross(lon);
            float vLon = v.dot(lon), vLat = v.dot(lat);
            float ground = std::max(std::fabs(vLon), 0.1f);
            float slipLon = (spin * d.radius - vLon) / ground;
            float slipLat = -vLat / ground;
            // Tire forces, no larger than what stops the slip within this step.
            float fLon = tireForce(w.longitudalTireForceFunction, slipLon);
            float fLat = tireForce(w.lateralTireForceFunction, slipLat);
            float stopLon = std::fabs(spin * d.radius - vLon) / dt / (1 / share + d.radius * d.radius / inertia);
            fLon = std::clamp(fLon, -stopLon, stopLon);
            fLat = std::clamp(fLat, -share * std::fabs(vLat) / dt, share * std::fabs(vLat) / dt);
            spin -= fLon * d.radius / inertia * dt;
            float brake = w.brakeTorque / inertia * dt;
            float rolling = vLon / d.radius;  // braking pulls the axle towards rolling with the ground
            spin = std::fabs(spin - rolling) <= brake ? rolling : spin - std::copysign(brake, spin - rolling);
            st.axleSpeed = spin;
            if (!kinematic)
            {
                body->activate(true);
                body->applyForce(n * springForce + lon * fLon + lat * fLat, r);
            }
            st.contact = best.shape;
            st.data.contactPoint = best.point;
            st.data.contactNormal = best.normal;
            st.data.longitudalDirection = v3(lon);
            st.data.lateralDirection = v3(lat);
            st.data.contactForce = springForce;
            st.data.longitudalSlip = slipLon;
            st.data.lateralSlip = slipLat;
            st.data.longitudalImpulse = fLon * dt;
            st.data.lateralImpulse = fLat * dt;
            st.data.otherShapeMaterialIndex = best.shape->getMaterial();
            st.data.contactPosition = contactPosition;
        }
    }
}


// The diff of this step's touching pairs against the last step's. Contacts are
// gathered only for actor pairs whose group flags ask for something; the sets and
// the pairs' point lists keep their storage, so a step allocates nothing once warm.
void Scene::report()
{
    SceneImpl& s = *impl_;
    s.contactsNow.clear();
    const float dt = s.world.getSolverInfo().m_timeStep;
    btDispatcher& d = s.dispatcher;
    for (int i = 0; i < d.getNumManifolds(); ++i)
    {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* a0 = static_cast<Actor*>(m->getBody0()->getUserPointer());
        auto* a1 = static_cast<Actor*>(m->getBody1()->getUserPointer());
        if (!a0 || !a1 || getActorGroupPairFlags(a0->group_, a1->group_) == 0) continue;
        const bool swap = a1 < a0;
        ContactPair* pair = nullptr;
        for (int j = 0; j < m->getNumContacts(); ++j)
        {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() > 0) continue;
            Shape* s0 = shapeOf(m->getBody0(), p.m_index0);
            Shape* s1 = shapeOf(m->getBody1(), p.m_index1);
            if (!s0 || !s1 || !getGroupCollisionFlag(s0->getGroup(), s1->getGroup())) continue;
            if (!pair)
            {
                bool added;
                size_t index = s.contactsNow.insert(swap ? std::pair{a1, a0} : std::pair{a0, a1}, added);
                if (index == s.contactPairs.size()) s.contactPairs.emplace_back();
                pair = &s.contactPairs[index];
                if (added)
                {
                    pair->actors[0] = swap ? a1 : a0;
                    pair->actors[1] = swap ? a0 : a1;
                    pair->points.clear();
                    pair->sumNormalForce = Vec3{};
                }
            }
            btVector3 n = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
            pair->points.push_back({v3(p.getPositionWorldOnB()), v3(n), p.getDistance(), swap ? s1 : s0, swap ? s0 : s1});
            pair->sumNormalForce = v3(bt(pair->sumNormalForce) + n * (p.getAppliedImpulse() / dt));
        }
    }
    // Trigger shapes are kept out of the solver's pairs: ask Bullet what each overlaps.
    s.triggersNow.clear();
    tTriggerQuery = true;
    for (auto& actor : actors_)
        for (size_t i = 0; i < actor->shapes_.size(); ++i)
        {
            Shape* shape = actor->shapes_[i].get();
            if (!shape->getFlag(kShapeTrigger)) continue;
            btCollisionObject probe;
            probe.setCollisionShape(actor->impl_->children[i].get());
            probe.setWorldTransform(actor->impl_->actorPose() * bt(shape->desc().localPose));
            TriggerQuery q;
            q.trigger = shape;
            q.self = &probe;
            q.out = &s.triggersNow;
            s.world.contactTest(&probe, q);
        }
    tTriggerQuery = false;
    // Reports go out after the bookkeeping, so callbacks may release actors; each
    // kind in the order of its pairs.
    std::vector<std::pair<size_t, uint32_t>> contactOut;  // index into contactPairs, events
    std::vector<std::pair<Actor*, Actor*>> ended;
    const auto& now = s.contactsNow.keys();
    for (size_t i = 0; i < now.size(); ++i)
    {
        uint32_t flags = getActorGroupPairFlags(now[i].first->group_, now[i].second->group_);
        uint32_t ev = s.contacts.contains(now[i]) ? kContactTouch : kContactStart | kContactTouch;
        if (ev & flags) contactOut.push_back({i, ev & flags});
    }
    for (auto& key : s.contacts.keys())
        if (!s.contactsNow.contains(key) && getActorGroupPairFlags(key.first->group_, key.second->group_) & kContactEnd)
            ended.push_back(key);
    std::sort(contactOut.begin(), contactOut.end(), [&now](auto& x, auto& y) { return now[x.first] < now[y.first]; });
    std::sort(ended.begin(), ended.end());
    std::vector<std::tuple<Shape*, Shape*, uint32_t>> triggerOut;
    for (auto& key : s.triggersNow.keys())
        triggerOut.push_back({key.first, key.second, s.triggers.contains(key) ? kTriggerStay : kTriggerEnter});
    std::sort(triggerOut.begin(), triggerOut.end());
    size_t entered = triggerOut.size();
    for (auto& key : s.triggers.keys())
        if (!s.triggersNow.contains(key)) triggerOut.push_back({key.first, key.second, kTriggerLeave});
    std::sort(triggerOut.begin() + entered, triggerOut.end());
    std::swap(s.triggers, s.triggersNow);
    std::swap(s.contacts, s.contactsNow);
    if (contactReport_ && !(contactOut.empty() && ended.empty()))
    {
        // The pairs leave the scene while they are sent: a report may step the scene again.
        std::vector<ContactPair> pairs;
        std::swap(pairs, s.contactPairs);
        for (auto& [index, ev] : contactOut) contactReport_->onContactNotify(pairs[index], ev);
        for (auto& [first, second] : ended)
        {
            ContactPair pair;
            pair.actors[0] = first;
            pair.actors[1] = second;
            contactReport_->onContactNotify(pair, kContactEnd);
        }
        if (s.contactPairs.empty()) std::swap(pairs, s.contactPairs);
    }
    if (triggerReport_)
        for (auto& [t, o, status] : triggerOut) triggerReport_->onTrigger(*t, *o, status);
}

namespace
{
// Walks the ray tree to the actors whose boxes the ray meets, tests their shapes exactly
// and calls found(order, hit, limit) for each hit, order being (actor serial, shape index):
// the actor list's order (creation order), shapes in order. limit may be lowered to stop
// the walk short. False for a ray that can hit nothing (a quiet miss).
template <class Found>
bool WalkRayHits(const SceneImpl& scene, const Vec3& origin, const Vec3& dir, float maxDistance, bool hitTriggers,
                 uint32_t groups, Found&& found)
{
    btVector3 d = bt(dir);
    if (!finite(origin) || !finite(dir) || d.length2() == 0 || !(maxDistance >= 0)) return false;
    d.normalize();
    const btVector3 o = bt(origin);
    float reach = maxDistance;
    RayWalk(o, d, reach).walk(scene, reach, [&](Actor& actor, float& limit) {
        const btTransform pose = actor.internal().actorPose();
        const auto& shapes = actor.getShapes();
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            RaycastHit hit;
            if (rayCandidate(*shapes[i], hitTriggers, groups) &&
                rayShape(*shapes[i], pose * bt(shapes[i]->desc().localPose), o, d, maxDistance, hit))
                found(std::pair<uint64_t, size_t>{actor.internal().serial, i}, hit, limit);
        }
    });
    return true;
}
} // namespace

std::vector<RaycastHit> Scene::raycastAllShapes(const Vec3& origin, const Vec3& dir, float maxDistance,
                                                bool hitTriggers, uint32_t groups) const
{
    if (parked_) return {};
    std::vector<std::pair<std::pair<uint64_t, size_t>, RaycastHit>> found;
    WalkRayHits(*impl_, origin, dir, maxDistance, hitTriggers, groups,
                [&](const std::pair<uint64_t, size_t>& order, const RaycastHit& hit, float&) {
                    found.push_back({order, hit});
                });
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<RaycastHit> hits;
    hits.reserve(found.size());
    for (auto& entry : found) hits.push_back(entry.second);
    return hits;
}

bool Scene::raycastClosestShape(const Vec3& origin, const Vec3& dir, float maxDistance, bool hitTriggers,
                                uint32_t groups, RaycastHit& hit) const
{
    if (parked_) return false;
    bool found = false;
    std::pair<uint64_t, size_t> best;  // of equally near hits the first in list order wins
    WalkRayHits(*impl_, origin, dir, maxDistance, hitTriggers, groups,
                [&](const std::pair<uint64_t, size_t>& at, const RaycastHit& h, float& limit) {
                    if (found && (h.distance > hit.distance || (h.distance == hit.distance && best < at))) return;
                    hit = h;
                    best = at;
                    found = true;
                    limit = h.distance;  // nothing further can win
                });
    return found;
}

// ---- SDK ----

SDK::SDK(Allocator* allocator, OutputStream* stream)
{
    if (!allocator) ownAllocator_ = std::make_unique<HeapAllocator>();
    if (!stream) ownStream_ = std::make_unique<StderrStream>();
    allocator_ = allocator ? allocator : ownAllocator_.get();
    btAlignedAllocSetCustom(bulletAlloc, bulletFree);
    gBulletAllocator.store(allocator_);
    stream_ = stream ? stream : ownStream_.get();
    std::fill(std::begin(params_), std::end(params_), 0.0f);
    params_[kParamSleepLinear] = 0.15f * 0.15f;
    params_[kParamSleepAngular] = 0.14f * 0.14f;
    params_[kParamBounce] = -2;
    params_[kParamMaxAngular] = 7;
}

SDK::~SDK()
{
    scenes_.clear();
    Allocator* mine = allocator_;
    gBulletAllocator.compare_exchange_strong(mine, &gHeap);
}

void SDK::error(const char* message) const { stream_->reportError(message); }

void SDK::record(const char* op, const void* object, std::vector<float> values)
{
    if (recording_) log_.push_back({op, object, std::move(values)});
}

Scene* SDK::createScene(const SceneDesc& desc)
{
    record("SDK.createScene", this, {desc.gravity.x, desc.gravity.y, desc.gravity.z});
    if (!desc.isValid())
    {
        error("createScene: invalid scene descriptor");
        return nullptr;
    }
    scenes_.emplace_back(new Scene(*this, desc));
    return scenes_.back().get();
}

void SDK::releaseScene(Scene* scene)
{
    record("SDK.releaseScene", this, {});
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; });
    if (it == scenes_.end()) return error("releaseScene: scene is not of this SDK");
    scenes_.erase(it);
}

CCDSkeleton* SDK::createCCDSkeleton(const SimpleTriangleMesh& mesh)
{
    record("SDK.createCCDSkeleton", this, {float(mesh.numVertices), float(mesh.numTriangles)});
    if (!mesh.isValid())
    {
        error("createCCDSkeleton: invalid mesh");
        return nullptr;
    }
    auto skeleton = std::make_unique<CCDSkeleton>();
    const auto* points = static_cast<const char*>(mesh.points);
    for (uint32_t i = 0; i < mesh.numVertices; ++i)
    {
        const auto* p = reinterpret_cast<const float*>(points + size_t(i) * mesh.pointStrideBytes);
        skeleton->points_.push_back({p[0], p[1], p[2]});
    }
    const auto* tris = static_cast<const char*>(mesh.triangles);
    for (uint32_t i = 0; i < mesh.numTriangles; ++i)
    {
        const auto* t = reinterpret_cast<const uint32_t*>(tris + size_t(i) * mesh.triangleStrideBytes);
        for (int c = 0; c < 3; ++c)
        {
            if (t[c] >= mesh.numVertices)
            {
                error("createCCDSkeleton: index out of range");
                return nullptr;
            }
            skeleton->triangles_.push_back(t[c]);
        }
    }
    skeletons_.push_back(std::move(skeleton));
    return skeletons_.back().get();
}

void SDK::releaseCCDSkeleton(CCDSkeleton* skeleton)
{
    record("SDK.releaseCCDSkeleton", this, {});
    auto it = std::find_if(skeletons_.begin(), skeletons_.end(), [skeleton](auto& s) { return s.get() == skeleton; });
    if (it == skeletons_.end()) return error("releaseCCDSkeleton: skeleton is not of this SDK");
    // Shapes still holding it forget it.
    for (auto& sc : scenes_)
        for (auto& a : sc->getActors())
            for (auto& sh : a->getShapes())
                if (sh->desc_.ccdSkeleton == skeleton)
                {
                    sh->desc_.ccdSkeleton = nullptr;
                    a->applyBodyState();
                }
    skeletons_.erase(it);
}

bool SDK::setParameter(int index, float value)
{
    record("SDK.setParameter", this, {float(index), value});
    if (index < 0 || index >= kParamCount || !std::isfinite(value))
    {
        error("setParameter: unknown parameter or value not finite");
        return false;
    }
    params_[index] = value;
    // Bodies without thresholds of their own follow the SDK's.
    if (index == kParamSleepLinear || index == kParamSleepAngular)
        for (auto& s : scenes_)
            for (auto& a : s->getActors()) a->applyBodyState();
    return true;
}

float SDK::getParameter(int index) const { return index >= 0 && index < kParamCount ? params_[index] : 0.0f; }
}  // namespace physics3d
