// The 3D physics scene over Bullet. Sections, in order (each opens with a
// "// ---- name ----" line):
//   materials and the ray tree   friction/bounce combining, the descriptors' checks, the
//                                ray tree's boxes and walk
//   pair filters and contacts    the broadphase filter, per-contact materials, the child-pair
//                                filter, the single-child algorithm, trigger queries
//   the scene                    construction, actors in and out of the world, materials,
//                                counts, timing, AABB overlaps, group flags, gravity
//   the step                     the fast bodies' sweeps, simulate
//   wheels                       the tire curve, stepWheels
//   contact reports              report: touching pairs and triggers against the last step's
//   ray casts                    WalkRayHits, raycastAllShapes, raycastClosestShape
#include "Platform/Physics3D/Physics3D.h"

#include "Platform/Physics3D/Physics3DInternal.h"
#include "Platform/Physics3D/Physics3DJoint.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace physics3d
{
// ---- materials and the ray tree ----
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
}  // namespace

bool MaterialDesc::isValid() const
{
    return dynamicFriction >= 0 && staticFriction >= 0 && restitution >= 0 && restitution <= 1 &&
           validCombine(frictionCombine) && validCombine(restitutionCombine);
}

bool SceneDesc::isValid() const { return finite(gravity); }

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
}  // namespace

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

namespace
{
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

bool rayCandidate(const Shape& shape, bool hitTriggers, uint32_t groups)
{
    if (shape.getFlag(kShapeDisableRaycast) || !(groups >> shape.getGroup() & 1u)) return false;
    return hitTriggers || !shape.getFlag(kShapeTrigger);
}
}  // namespace

// ---- pair filters and contacts ----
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
}  // namespace

btCollisionAlgorithm* SingleChildCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                      const btCollisionObjectWrapper* w0,
                                                                      const btCollisionObjectWrapper* w1)
{
    if (!oneChild(w0) && !oneChild(w1)) return fallback->CreateCollisionAlgorithm(ci, w0, w1);
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SingleChildAlgorithm));
    return new (memory) SingleChildAlgorithm(ci, w0, w1, query);
}

// ---- the scene ----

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

// ---- the step ----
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
            b->setWorldTransform(i.target * bt(i.massLocalPose));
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

// ---- wheels ----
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

// ---- contact reports ----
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

// ---- ray casts ----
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
}  // namespace physics3d
