#include "Platform/Physics3D/Physics3D.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

// The float build's libraries are linked; a double header would corrupt every record.
static_assert(sizeof(btScalar) == sizeof(float), "Bullet headers must be the float build");

namespace physics3d
{
namespace
{
btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
btTransform bt(const Pose& p) { return btTransform(bt(p.q), bt(p.p)); }
Vec3 v3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Pose pose(const btTransform& t)
{
    btQuaternion q = t.getRotation();
    return {v3(t.getOrigin()), {q.x(), q.y(), q.z(), q.w()}};
}
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Pose& p)
{
    return finite(p.p) && std::isfinite(p.q.x) && std::isfinite(p.q.y) && std::isfinite(p.q.z) && std::isfinite(p.q.w);
}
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
    case ShapeType::Plane: return 0;
    }
    return 0;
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

bool rayLocal(const ShapeDesc& d, const btVector3& o, const btVector3& dir, float& t, btVector3& n)
{
    switch (d.type)
    {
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
    }
    return false;
}

bool BodyDesc::isValid() const
{
    return mass >= 0 && std::isfinite(mass) && linearDamping >= 0 && angularDamping >= 0 && finite(linearVelocity) &&
           finite(angularVelocity);
}

bool ActorDesc::isValid() const
{
    if (!finite(globalPose) || group >= 32 || density < 0) return false;
    for (const ShapeDesc& s : shapes)
    {
        if (!s.isValid()) return false;
        if (body && s.type == ShapeType::Plane) return false;  // planes are static only
    }
    if (body)
    {
        if (!body->isValid() || shapes.empty()) return false;
        // A body needs a mass: given, or from density over its shapes.
        if (body->mass == 0 && !body->kinematic && density <= 0) return false;
    }
    return true;
}

bool SceneDesc::isValid() const { return finite(gravity); }

// ---- actor and shape internals ----

struct ActorImpl
{
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* body = nullptr;
    float mass = 0;
};

struct Filter : btOverlapFilterCallback
{
    Scene* scene;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* a0 = static_cast<Actor*>(o0->getUserPointer());
        auto* a1 = static_cast<Actor*>(o1->getUserPointer());
        if (!a0 || !a1 || a0 == a1) return false;
        // Any pair of shapes whose groups collide keeps the actor pair.
        for (auto& s0 : a0->getShapes())
            for (auto& s1 : a1->getShapes())
                if (scene->getGroupCollisionFlag(s0->getGroup(), s1->getGroup())) return true;
        return false;
    }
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
};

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
    bool t0 = s0->getFlag(kShapeTrigger), t1 = s1->getFlag(kShapeTrigger);
    if ((t0 || t1) && (!tTriggerQuery || (t0 && t1))) return false;
    return s0->getActor().getScene().getGroupCollisionFlag(s0->getGroup(), s1->getGroup());
}

// Collects the shapes a trigger shape overlaps.
struct TriggerQuery : btCollisionWorld::ContactResultCallback
{
    Shape* trigger;
    const btCollisionObject* self;
    std::set<std::pair<Shape*, Shape*>>* out;
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* other = static_cast<Actor*>(o->getUserPointer());
        // Static triggers report dynamic actors only.
        return other && other != &trigger->getActor() && (other->isDynamic() || trigger->getActor().isDynamic());
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override
    {
        if (cp.getDistance() > 0) return 0;
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* w = selfFirst ? w1 : w0;
        int index = selfFirst ? i1 : i0;
        Shape* other = shapeOf(w->getCollisionObject(), w->m_index >= 0 ? w->m_index : index);
        if (other && !other->getFlag(kShapeTrigger)) out->insert({trigger, other});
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
    }
    return nullptr;
}
}  // namespace

Actor::Actor(Scene& s) : scene_(&s) {}
Actor::~Actor() = default;

bool Actor::isDynamic() const { return impl_->body != nullptr; }

Pose Actor::getGlobalPose() const { return pose(impl_->object->getWorldTransform()); }

void Actor::setGlobalPosition(const Vec3& p)
{
    scene_->getSDK().record("Actor.setGlobalPosition", this, {p.x, p.y, p.z});
    if (!finite(p)) return scene_->getSDK().error("setGlobalPosition: position is not finite");
    btTransform t = impl_->object->getWorldTransform();
    t.setOrigin(bt(p));
    impl_->object->setWorldTransform(t);
    impl_->object->activate(true);
}

void Actor::setGlobalOrientationQuat(const Quat& q)
{
    scene_->getSDK().record("Actor.setGlobalOrientationQuat", this, {q.x, q.y, q.z, q.w});
    btTransform t = impl_->object->getWorldTransform();
    t.setRotation(bt(q).normalized());
    impl_->object->setWorldTransform(t);
    impl_->object->activate(true);
}

float Actor::getMass() const { return impl_->mass; }

Vec3 Actor::getLinearVelocity() const { return impl_->body ? v3(impl_->body->getLinearVelocity()) : Vec3{}; }

void Actor::addForce(const Vec3& f)
{
    scene_->getSDK().record("Actor.addForce", this, {f.x, f.y, f.z});
    if (!impl_->body || !finite(f)) return;
    impl_->body->activate(true);
    impl_->body->applyCentralForce(bt(f));
}

void Actor::addTorque(const Vec3& t)
{
    scene_->getSDK().record("Actor.addTorque", this, {t.x, t.y, t.z});
    if (!impl_->body || !finite(t)) return;
    impl_->body->activate(true);
    impl_->body->applyTorque(bt(t));
}

bool Actor::isSleeping() const { return impl_->object->getActivationState() == ISLAND_SLEEPING; }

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

// Bullet's shapes are rebuilt from ours on every change; old ones go only after the
// cached pairs that use them.
void Actor::buildCompound()
{
    auto compound = std::make_unique<btCompoundShape>(true, int(shapes_.size()));
    std::vector<std::unique_ptr<btCollisionShape>> children;
    for (auto& shape : shapes_)
    {
        children.emplace_back(makeShape(shape->desc_));
        children.back()->setUserPointer(shape.get());
        compound->addChildShape(bt(shape->desc_.localPose), children.back().get());
    }
    std::swap(impl_->compound, compound);
    std::swap(impl_->children, children);
    if (!impl_->object) return;
    impl_->object->setCollisionShape(impl_->compound.get());
    if (impl_->body && impl_->mass > 0)
    {
        btVector3 inertia(0, 0, 0);
        impl_->compound->calculateLocalInertia(impl_->mass, inertia);
        impl_->body->setMassProps(impl_->mass, inertia);
        impl_->body->updateInertiaTensor();
    }
    impl_->object->activate(true);
    rebuildShapes();
}

Shape* Actor::createShape(const ShapeDesc& desc)
{
    scene_->getSDK().record("Actor.createShape", this, {float(int(desc.type)), float(desc.group)});
    if (!desc.isValid() || (impl_->body && desc.type == ShapeType::Plane))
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
    if (impl_->body && shapes_.size() == 1) return scene_->getSDK().error("releaseShape: a body keeps its last shape");
    std::erase_if(scene_->impl_->triggers, [shape](auto& p) { return p.first == shape || p.second == shape; });
    std::unique_ptr<Shape> gone = std::move(*it);
    shapes_.erase(it);
    buildCompound();
}

bool Actor::updateMassFromShapes(float density, float totalMass)
{
    scene_->getSDK().record("Actor.updateMassFromShapes", this, {density, totalMass});
    if (!impl_->body || !(density >= 0) || !(totalMass >= 0))
    {
        scene_->getSDK().error("updateMassFromShapes: needs a body and values >= 0");
        return false;
    }
    float volume = 0;
    for (auto& s : shapes_) volume += shapeVolume(s->desc_);
    float mass = totalMass > 0 ? totalMass : density * volume;
    if (!(mass > 0)) return false;
    impl_->mass = mass;
    btVector3 inertia(0, 0, 0);
    impl_->compound->calculateLocalInertia(mass, inertia);
    impl_->body->setMassProps(mass, inertia);
    impl_->body->updateInertiaTensor();
    return true;
}

void Actor::addLocalForce(const Vec3& f)
{
    scene_->getSDK().record("Actor.addLocalForce", this, {f.x, f.y, f.z});
    if (!impl_->body || !finite(f)) return;
    impl_->body->activate(true);
    impl_->body->applyCentralForce(impl_->object->getWorldTransform().getBasis() * bt(f));
}

void Actor::addLocalTorque(const Vec3& t)
{
    scene_->getSDK().record("Actor.addLocalTorque", this, {t.x, t.y, t.z});
    if (!impl_->body || !finite(t)) return;
    impl_->body->activate(true);
    impl_->body->applyTorque(impl_->object->getWorldTransform().getBasis() * bt(t));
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
    d.localPose = physics3d::pose(actor_->impl_->object->getWorldTransform().inverse() * bt(pose));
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
    if (desc_.type != ShapeType::Sphere && desc_.type != ShapeType::Capsule)
        return actor_->getScene().getSDK().error("setRadius: not a sphere or capsule");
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
    return pose(actor_->impl_->object->getWorldTransform() * bt(desc_.localPose));
}

Bounds Shape::getWorldBounds() const
{
    auto& shapes = actor_->shapes_;
    size_t i = std::find_if(shapes.begin(), shapes.end(), [this](auto& s) { return s.get() == this; }) - shapes.begin();
    btVector3 lo, hi;
    actor_->impl_->children[i]->getAabb(actor_->impl_->object->getWorldTransform() * bt(desc_.localPose), lo, hi);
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

// ---- scene ----

Scene::Scene(SDK& sdk, const SceneDesc& desc) : sdk_(&sdk), impl_(std::make_unique<SceneImpl>())
{
    std::fill(std::begin(groupMatrix_), std::end(groupMatrix_), 0xFFFFFFFFu);
    materials_.push_back(MaterialDesc{0.5f, 0.5f, 0, 0, 0});
    impl_->filter.scene = this;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->world.setGravity(bt(desc.gravity));
    // Bullet keeps these hooks global; every scene installs the same functions.
    gContactAddedCallback = contactAdded;
    gCompoundChildShapePairCallback = childPair;
    gCompoundCompoundChildShapePairCallback = childPair;
}

Scene::~Scene()
{
    while (!actors_.empty()) releaseActor(actors_.back().get());
}

Actor* Scene::createActor(const ActorDesc& desc)
{
    sdk_->record("Scene.createActor", this,
                 {desc.globalPose.p.x, desc.globalPose.p.y, desc.globalPose.p.z, float(desc.shapes.size()),
                  desc.body ? desc.body->mass : -1.0f});
    if (!desc.isValid())
    {
        sdk_->error("createActor: invalid actor descriptor");
        return nullptr;
    }
    std::unique_ptr<Actor> actor(new Actor(*this));
    actor->userData = desc.userData;
    actor->group_ = desc.group;
    auto impl = std::make_unique<ActorImpl>();
    float volume = 0;
    for (const ShapeDesc& s : desc.shapes)
    {
        actor->shapes_.emplace_back(new Shape(*actor, s));
        volume += shapeVolume(s);
    }
    actor->impl_ = std::move(impl);
    actor->buildCompound();
    ActorImpl* built = actor->impl_.get();
    btTransform start = bt(desc.globalPose);
    start.setRotation(start.getRotation().normalized());
    if (desc.body)
    {
        const BodyDesc& b = *desc.body;
        float mass = b.kinematic ? 0 : (b.mass > 0 ? b.mass : desc.density * volume);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) built->compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, built->compound.get(), inertia);
        info.m_startWorldTransform = start;
        info.m_linearDamping = b.linearDamping;
        info.m_angularDamping = std::min(b.angularDamping, 1.0f);
        info.m_linearSleepingThreshold = std::sqrt(sdk_->getParameter(kParamSleepLinear));
        info.m_angularSleepingThreshold = std::sqrt(sdk_->getParameter(kParamSleepAngular));
        auto* body = new btRigidBody(info);
        body->setLinearVelocity(bt(b.linearVelocity));
        body->setAngularVelocity(bt(b.angularVelocity));
        if (b.kinematic)
        {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        built->object.reset(body);
        built->body = body;
        built->mass = mass;
    }
    else
    {
        built->object = std::make_unique<btCollisionObject>();
        built->object->setWorldTransform(start);
        built->object->setCollisionShape(built->compound.get());
    }
    built->object->setUserPointer(actor.get());
    actor->rebuildShapes();
    if (actor->impl_->body)
        impl_->world.addRigidBody(actor->impl_->body);
    else
        impl_->world.addCollisionObject(actor->impl_->object.get());
    actors_.push_back(std::move(actor));
    return actors_.back().get();
}

void Scene::releaseActor(Actor* actor)
{
    sdk_->record("Scene.releaseActor", this, {});
    auto it = std::find_if(actors_.begin(), actors_.end(), [actor](auto& a) { return a.get() == actor; });
    if (it == actors_.end()) return sdk_->error("releaseActor: actor is not in this scene");
    if (actor->impl_->body)
        impl_->world.removeRigidBody(actor->impl_->body);
    else
        impl_->world.removeCollisionObject(actor->impl_->object.get());
    // Reported pairs of a released actor just vanish: no end report names a dead actor.
    std::erase_if(impl_->contacts, [actor](auto& p) { return p.first == actor || p.second == actor; });
    std::erase_if(impl_->triggers,
                  [actor](auto& p) { return &p.first->getActor() == actor || &p.second->getActor() == actor; });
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
    materials_.push_back(desc);
    return int(materials_.size()) - 1;
}

bool Scene::setMaterial(int index, const MaterialDesc& desc)
{
    if (index < 0 || index >= int(materials_.size()) || !desc.isValid())
    {
        sdk_->error("setMaterial: bad index or descriptor");
        return false;
    }
    materials_[index] = desc;
    return true;
}

const MaterialDesc* Scene::getMaterial(int index) const
{
    return index >= 0 && index < int(materials_.size()) ? &materials_[index] : nullptr;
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
}

void Scene::simulate(float dt)
{
    sdk_->record("Scene.simulate", this, {dt});
    if (!(dt > 0) || !std::isfinite(dt)) return sdk_->error("simulate: time step must be greater than 0");
    const float maxAngular = sdk_->getParameter(kParamMaxAngular);
    for (auto& a : actors_)
    {
        btRigidBody* b = a->impl_->body;
        if (b && maxAngular > 0 && b->getAngularVelocity().length() > maxAngular)
            b->setAngularVelocity(b->getAngularVelocity().normalized() * maxAngular);
    }
    // No sub-steps: exactly one step of dt.
    impl_->world.stepSimulation(dt, 0, dt);
    report();
}

void Scene::report()
{
    std::set<std::pair<Shape*, Shape*>> triggers;
    std::map<std::pair<Actor*, Actor*>, ContactPair> contacts;
    btDispatcher& d = impl_->dispatcher;
    for (int i = 0; i < d.getNumManifolds(); ++i)
    {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j)
        {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() > 0) continue;
            Shape* s0 = shapeOf(m->getBody0(), p.m_index0);
            Shape* s1 = shapeOf(m->getBody1(), p.m_index1);
            if (!s0 || !s1 || !getGroupCollisionFlag(s0->getGroup(), s1->getGroup())) continue;
            Actor* a0 = &s0->getActor();
            Actor* a1 = &s1->getActor();
            bool swap = a1 < a0;
            ContactPair& pair = contacts[swap ? std::pair{a1, a0} : std::pair{a0, a1}];
            pair.actors[0] = swap ? a1 : a0;
            pair.actors[1] = swap ? a0 : a1;
            btVector3 n = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
            pair.points.push_back({v3(p.getPositionWorldOnB()), v3(n), p.getDistance(), swap ? s1 : s0, swap ? s0 : s1});
            btVector3 sum = bt(pair.sumNormalForce) + n * (p.getAppliedImpulse() / impl_->world.getSolverInfo().m_timeStep);
            pair.sumNormalForce = v3(sum);
        }
    }
    // Trigger shapes are kept out of the solver's pairs: ask Bullet what each overlaps.
    tTriggerQuery = true;
    for (auto& actor : actors_)
        for (size_t i = 0; i < actor->shapes_.size(); ++i)
        {
            Shape* shape = actor->shapes_[i].get();
            if (!shape->getFlag(kShapeTrigger)) continue;
            btCollisionObject probe;
            probe.setCollisionShape(actor->impl_->children[i].get());
            probe.setWorldTransform(actor->impl_->object->getWorldTransform() * bt(shape->desc().localPose));
            TriggerQuery q;
            q.trigger = shape;
            q.self = &probe;
            q.out = &triggers;
            impl_->world.contactTest(&probe, q);
        }
    tTriggerQuery = false;
    // Reports go out after the bookkeeping, so callbacks may release actors.
    std::vector<std::pair<ContactPair, uint32_t>> contactOut;
    for (auto& [key, pair] : contacts)
    {
        uint32_t flags = getActorGroupPairFlags(key.first->getGroup(), key.second->getGroup());
        uint32_t ev = impl_->contacts.count(key) ? kContactTouch : kContactStart | kContactTouch;
        if (ev & flags) contactOut.push_back({pair, ev & flags});
    }
    for (auto& key : impl_->contacts)
        if (!contacts.count(key))
        {
            uint32_t flags = getActorGroupPairFlags(key.first->getGroup(), key.second->getGroup());
            ContactPair pair;
            pair.actors[0] = key.first;
            pair.actors[1] = key.second;
            if (flags & kContactEnd) contactOut.push_back({pair, kContactEnd});
        }
    std::vector<std::tuple<Shape*, Shape*, uint32_t>> triggerOut;
    for (auto& key : triggers)
        triggerOut.push_back({key.first, key.second, impl_->triggers.count(key) ? kTriggerStay : kTriggerEnter});
    for (auto& key : impl_->triggers)
        if (!triggers.count(key)) triggerOut.push_back({key.first, key.second, kTriggerLeave});
    impl_->triggers = std::move(triggers);
    impl_->contacts.clear();
    for (auto& [key, pair] : contacts) impl_->contacts.insert(key);
    if (contactReport_)
        for (auto& [pair, ev] : contactOut) contactReport_->onContactNotify(pair, ev);
    if (triggerReport_)
        for (auto& [t, o, status] : triggerOut) triggerReport_->onTrigger(*t, *o, status);
}

std::vector<RaycastHit> Scene::raycastAllShapes(const Vec3& origin, const Vec3& dir, float maxDistance,
                                                bool hitTriggers, uint32_t groups) const
{
    std::vector<RaycastHit> hits;
    btVector3 d = bt(dir);
    if (!finite(origin) || !finite(dir) || d.length2() == 0 || !(maxDistance >= 0))
    {
        sdk_->error("raycast: bad ray");
        return hits;
    }
    d.normalize();
    for (auto& actor : actors_)
        for (auto& shape : actor->getShapes())
        {
            if (shape->getFlag(kShapeDisableRaycast) || !(groups >> shape->getGroup() & 1u)) continue;
            if (!hitTriggers && shape->getFlag(kShapeTrigger)) continue;
            btTransform world = actor->impl_->object->getWorldTransform() * bt(shape->desc().localPose);
            btTransform inv = world.inverse();
            float t;
            btVector3 n;
            if (!rayLocal(shape->desc(), inv * bt(origin), inv.getBasis() * d, t, n) || t > maxDistance) continue;
            hits.push_back({shape.get(), v3(bt(origin) + d * t), v3(world.getBasis() * n), t});
        }
    return hits;
}

bool Scene::raycastClosestShape(const Vec3& origin, const Vec3& dir, float maxDistance, bool hitTriggers,
                                uint32_t groups, RaycastHit& hit) const
{
    std::vector<RaycastHit> hits = raycastAllShapes(origin, dir, maxDistance, hitTriggers, groups);
    if (hits.empty()) return false;
    hit = *std::min_element(hits.begin(), hits.end(),
                            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return true;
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

bool SDK::setParameter(int index, float value)
{
    record("SDK.setParameter", this, {float(index), value});
    if (index < 0 || index >= kParamCount || !std::isfinite(value))
    {
        error("setParameter: unknown parameter or value not finite");
        return false;
    }
    params_[index] = value;
    if (index == kParamSleepLinear || index == kParamSleepAngular)
        for (auto& s : scenes_)
            for (auto& a : s->getActors())
                if (a->impl_->body)
                    a->impl_->body->setSleepingThresholds(std::sqrt(std::max(0.0f, params_[kParamSleepLinear])),
                                                          std::sqrt(std::max(0.0f, params_[kParamSleepAngular])));
    return true;
}

float SDK::getParameter(int index) const { return index >= 0 && index < kParamCount ? params_[index] : 0.0f; }
}  // namespace physics3d
