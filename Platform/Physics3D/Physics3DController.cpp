/*
 * Moves capsule and box characters through a scene by sweeping their shape and sliding along what
 * it meets, instead of letting the solver push them. A manager builds each controller in its
 * allocator's memory, gives it a kinematic actor that other objects can collide with, and frees
 * both on release. A move first pushes the shape out of overlaps, then runs an up, a side and a
 * down pass, and may repeat the passes without the step. The result goes to the double-precision
 * position, the smoothed position and the actor, and after that the hits are reported to the
 * user's callback.
 */
#include "Platform/Physics3D/Physics3DController.h"

#include "Platform/Physics3D/Physics3DInternal.h"
#include "Platform/Physics3D/Physics3DSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace physics3d
{
namespace controller
{
// Collide-and-slide iterations per pass; each hit removes one direction.
constexpr int kMaxIterations = 8;
// Lengths at or below this count as zero, which keeps the normalizing divisions away from zero.
constexpr float kTiny = 1e-6f;

// Double-precision vector for the position sums. Far from the origin floats get coarse: near
// 100000 neighbouring values lie about 0.008 apart, enough to swallow small moves. Values are
// narrowed to float only where they are handed to the scene or to reports.
struct V
{
    double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double vdot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double vlen(V a) { return std::sqrt(vdot(a, a)); }
V dv(const Vec3& v) { return {v.x, v.y, v.z}; }
V dv(const ExtendedVec3& v) { return {v.x, v.y, v.z}; }
Vec3 fv(V v) { return {float(v.x), float(v.y), float(v.z)}; }
ExtendedVec3 xv(V v) { return {v.x, v.y, v.z}; }

V upOf(int axis) { return {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0}; }

// Turns the shapes' local y (capsule axis) onto the up axis.
Quat upRotation(int axis)
{
    // Sine and cosine of 45 degrees, half of the 90-degree turn: about -z to bring y onto x, about
    // +x to bring y onto z.
    const float h = 0.70710678f;
    if (axis == 0) return {0, 0, -h, h};
    if (axis == 2) return {h, 0, 0, h};
    return {};
}

bool okVec(const ExtendedVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool okVec(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace controller

// ---- descriptors ----

bool ControllerDesc::isValid() const
{
    using namespace controller;
    // The slope limit is a cosine, compared with the up component of a face's normal: 0.707 lets
    // the controller climb to about 45 degrees, and 0 turns the limit off. NaN fails the range
    // comparisons; infinity would pass the open-ended ones, hence the extra finite checks.
    return okVec(position) && upDirection >= 0 && upDirection <= 2 && slopeLimit >= 0 &&
           slopeLimit <= 1 && skinWidth >= 0 && stepOffset >= 0 && std::isfinite(skinWidth) &&
           std::isfinite(stepOffset);
}
bool CapsuleControllerDesc::isValid() const
{
    // Height is the length between the cap centres, so 0 is allowed and gives a sphere.
    return ControllerDesc::isValid() && radius > 0 && height >= 0 && std::isfinite(radius) && std::isfinite(height);
}
bool BoxControllerDesc::isValid() const
{
    using namespace controller;
    return ControllerDesc::isValid() && extents.x > 0 && extents.y > 0 && extents.z > 0 && okVec(extents);
}

// ---- controller ----

Controller::Controller(ControllerManager& manager, Scene& scene, ControllerType type, const ControllerDesc& desc)
    : manager_(&manager), scene_(&scene), type_(type), desc_(desc), position_(desc.position),
      filtered_(desc.position)
{
    userData = desc.userData;
}

// Gives back only the actor. The controller's own memory belongs to the manager, which calls this
// destructor by hand and then frees the block.
Controller::~Controller()
{
    if (actor_) scene_->releaseActor(actor_);
}

// Builds the shape from the current sizes, so a resize takes effect on the next sweep. Inflating a
// capsule changes only its radius, since that already moves the caps outward.
ShapeDesc Controller::castShape(float inflate) const
{
    using namespace controller;
    ShapeDesc s;
    s.type = type_ == ControllerType::Capsule ? ShapeType::Capsule : ShapeType::Box;
    s.radius = radius_ + inflate;
    s.height = height_;
    s.dimensions = {extents_.x + inflate, extents_.y + inflate, extents_.z + inflate};
    s.localPose.q = upRotation(desc_.upDirection);
    return s;
}

double Controller::halfHeight() const
{
    // A capsule's height leaves out the caps: height 2 with radius 0.5 gives 1.5. Box extents are
    // half sizes already.
    return type_ == ControllerType::Capsule ? height_ * 0.5 + radius_
                                            : (desc_.upDirection == 0   ? extents_.x
                                               : desc_.upDirection == 1 ? extents_.y
                                                                        : extents_.z);
}

void Controller::placeActor()
{
    using namespace controller;
    // The actor gets a float copy; position_ stays the master value, so rounding does not build up
    // from move to move.
    if (actor_) actor_->setGlobalPosition(fv(dv(position_)));
}

namespace controller
{
// The deepest overlap of a probe with the shapes a move may meet.
struct Overlaps : btCollisionWorld::ContactResultCallback
{
    // The probe object, needed to tell which side of a contact is the controller.
    const btCollisionObject* self = nullptr;
    const Actor* ignore = nullptr;
    uint32_t groups = 0;
    btVector3 push{0, 0, 0};
    float deepest = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Replaces Bullet's own group and mask test. Objects without an actor and the controller's
        // own actor are dropped here; the shape groups can only be checked per contact, because
        // one actor may hold shapes of several groups.
        auto* a = static_cast<const Actor*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        return a && a != ignore;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override
    {
        // Bullet also reports points that are close but still apart; a negative distance means
        // real penetration.
        if (cp.getDistance() >= 0) return 0;
        const bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* w = selfFirst ? w1 : w0;
        // The actor's shape is the compound's child: below it, a mesh's
        // wrappers carry triangle indices.
        const btCollisionObjectWrapper* child = w;
        while (child->m_parent != nullptr && child->m_parent->m_parent != nullptr) child = child->m_parent;
        int index = child->m_parent != nullptr ? child->m_index : (selfFirst ? i1 : i0);
        auto* actor = static_cast<const Actor*>(w->getCollisionObject()->getUserPointer());
        // The index must name one of the actor's shapes before it is used; contacts that cannot be
        // matched to one are ignored.
        if (!actor || index < 0 || index >= int(actor->getShapes().size())) return 0;
        const Shape& shape = *actor->getShapes()[index];
        // The mask has one bit per group: a value of 5 admits groups 0 and 2. Triggers and wheels
        // never push the controller.
        if (!(groups >> shape.getGroup() & 1u) || shape.getFlag(kShapeTrigger) || shape.getType() == ShapeType::Wheel)
            return 0;
        // Strictly deeper, so of equally deep contacts the first one stays.
        if (-cp.getDistance() > deepest)
        {
            deepest = -cp.getDistance();
            // The normal points from the second object to the first.
            push = (selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * deepest;
        }
        return 0;
    }
};

// The face under a contact point, found by a short ray just inside the
// contact: at edges the contact normal tilts, and slopes are judged by faces.
V surfaceNormal(const SweepHit& hit, V up)
{
    // The contact normal is split into its up part and its sideways part. The sideways part
    // reversed points into the shape; on flat ground it vanishes and the ray simply goes straight
    // down.
    V n = dv(hit.normal);
    V side = n - up * vdot(n, up);
    double sl = vlen(side);
    V inward = sl > kTiny ? side * (-1.0 / sl) : V{};
    // From high enough above that slopes up to about 85 degrees start outside.
    const double e = 0.02, h = 0.25;
    // The ray starts 0.25 above the contact and 0.02 inward, and runs 0.5 down, ending 0.25 below
    // the contact. It asks for all shapes because another one may lie in front of the touched
    // shape, and only a hit on the touched shape counts.
    V origin = dv(hit.point) + up * h + inward * e;
    Scene& scene = hit.shape->getActor().getScene();
    for (const RaycastHit& r : scene.raycastAllShapes(fv(origin), fv(up * -1.0), float(2 * h), true,
                                                      1u << hit.shape->getGroup()))
        if (r.shape == hit.shape && r.distance > 0) return dv(r.normal);
    // With no usable ray hit the contact normal has to do.
    return n;
}
}  // namespace controller

// Pushes the controller out of what it overlaps (a teleport or a body moving
// into it), deepest overlap first; sweeps from inside a shape meet nothing.
void Controller::recover(ExtendedVec3& position, uint32_t groups)
{
    using namespace controller;
    const ShapeDesc desc = castShape(0);
    std::unique_ptr<btConvexShape> shape;
    if (type_ == ControllerType::Capsule)
        shape = std::make_unique<btCapsuleShape>(desc.radius, desc.height);
    else
        shape = std::make_unique<btBoxShape>(bt(desc.dimensions));
    // The probe is never added to the world; it only lends its shape and transform to the contact
    // test.
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    btDiscreteDynamicsWorld& world = scene_->internal().world;
    // Each round clears just the deepest overlap, and that push can lead into a neighbour, so a
    // corner between two walls takes several rounds. The limit of four ends the loop when the
    // controller is wedged and no free place is found.
    for (int i = 0; i < 4; ++i)
    {
        probe.setWorldTransform(btTransform(bt(desc.localPose.q), bt(fv(dv(position)))));
        Overlaps overlaps;
        overlaps.self = &probe;
        overlaps.ignore = actor_;
        overlaps.groups = groups;
        world.contactTest(&probe, overlaps);
        // Tiny overlaps are left alone. This also covers the case of no overlap, where the
        // division below would be by zero.
        if (overlaps.deepest <= 1e-4f) return;
        // Out to the skin's distance, where moves leave it.
        btVector3 push = overlaps.push * ((overlaps.deepest + desc_.skinWidth) / overlaps.deepest);
        position = xv(dv(position) + dv(v3(push)));
    }
}

// One pass of collide-and-slide from pos along disp. Hits are collected in
// order; the pass's flag is set when anything is touched.
uint32_t Controller::slide(ExtendedVec3& position, Vec3 motion, uint32_t passFlag, uint32_t groups, float minDist,
                           bool steepIsWall, float& steepestUp, std::vector<ControllerShapeHit>& hits)
{
    using namespace controller;
    const V up = upOf(desc_.upDirection);
    const float skin = desc_.skinWidth;
    const ShapeDesc cast = castShape(0);
    SweepFilter filter;
    // The groups come from the caller of move. The controller's own actor must be ignored, or each
    // sweep would start inside it.
    filter.groups = groups;
    filter.ignore = actor_;
    uint32_t flags = 0;
    V pos = dv(position), disp = dv(motion);
    // The request as it came in, kept to detect a slide that has turned back.
    const V first = disp;
    for (int i = 0; i < kMaxIterations; ++i)
    {
        double len = vlen(disp);
        // What remains is too short to matter; the larger of minDist and the tiny limit also
        // protects the division below.
        if (len <= std::max<double>(minDist, kTiny)) break;
        V dir = disp * (1.0 / len);
        Pose from;
        from.p = fv(pos);
        SweepHit hit;
        // The sweep looks a skin width beyond the target, so a move that would end too close to a
        // surface is shortened as well.
        if (!sweepClosest(*scene_, cast, from, fv(dir), float(len + skin), filter, hit))
        {
            pos = pos + disp;
            break;
        }
        // Stop a skin short of the surface.
        double travel = std::clamp<double>(hit.distance - skin, 0.0, len);
        // With a skin of 0.1 and 1 left to go, a hit at 0.5 allows 0.4 of travel. A hit at 0.05
        // would give -0.05, which is clamped to 0: the controller stays put and is not moved
        // backwards.
        pos = pos + dir * travel;
        flags |= passFlag;
        // The length reported is what was left before this hit, not the length of the whole move.
        // A shape can be entered several times; move filters the repeats.
        hits.push_back({this, hit.shape, xv(dv(hit.point)), hit.normal, fv(dir), float(len)});
        V n = dv(hit.normal);
        const V face = surfaceNormal(hit, up);
        const double faceUp = vdot(face, up);
        // Keeps the smallest up component met, that is the steepest face. The down pass's value
        // later decides whether a step landed on walkable ground.
        steepestUp = std::min(steepestUp, float(faceUp));
        bool walkable = desc_.slopeLimit <= 0 || faceUp >= desc_.slopeLimit;
        if (passFlag == kControllerDown && walkable) break;  // standing: no creeping down slopes
        // Sideways only faces are climbed; edges are the step offset's job.
        if (steepIsWall && vdot(face, n) < 0.999) walkable = false;
        // On a walkable face the normal keeps its up part, so the side pass slides up the slope.
        // Flattening the normal removes that lift and leaves only motion along the wall.
        if (steepIsWall && !walkable)
        {
            // Too steep to climb: it acts as a wall upright on the up axis.
            n = n - up * vdot(n, up);
            double nl = vlen(n);
            // A normal straight along the up axis has no sideways part to act as a wall, so the
            // pass ends here.
            if (nl < kTiny) break;
            n = n * (1.0 / nl);
        }
        V rest = disp - dir * travel;
        // Removes the part that runs into the surface. With 0.6 left along x and a normal of
        // (-0.6, 0, 0.8), the dot product is -0.36 and the new motion is (0.384, 0, 0.288).
        disp = rest - n * vdot(rest, n);
        if (vdot(disp, first) <= 0) break;  // never slide back against the request
    }
    position = xv(pos);
    return flags;
}

// Splits the displacement along the up axis and runs the passes in a fixed order: up first to
// clear low obstacles, then sideways, then down to settle on the ground. The whole sequence runs a
// second time without the step offset when the first try climbed something it should not. Nothing
// is stored in the controller until a try is accepted.
void Controller::move(const Vec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags, float sharpness,
                      const GroupsMask*)
{
    using namespace controller;
    scene_->getSDK().record("Controller.move", this,
                            {disp.x, disp.y, disp.z, float(activeGroups), minDist, sharpness});
    collisionFlags = 0;
    // Bad input leaves the position untouched and reports no collision flags.
    if (!okVec(disp) || !std::isfinite(minDist) || !std::isfinite(sharpness))
        return scene_->getSDK().error("Controller.move: displacement, minimum distance and sharpness must be finite");
    const V up = upOf(desc_.upDirection);
    const V d = dv(disp);
    const double vertical = vdot(d, up);
    const V side = d - up * vertical;
    std::vector<ControllerShapeHit> hits;
    ExtendedVec3 pos = position_;
    // Without collision the displacement is applied as it is, and flags and hits stay empty.
    if (!collision_)
        pos = xv(dv(pos) + d);
    else
    {
        recover(pos, activeGroups);
        // Taken after the recovery, so both tries start from the same freed position.
        const ExtendedVec3 start = pos;
        // Only sideways motion can meet a step. Lifting a controller that stands still or only
        // jumps would make it touch ceilings for no reason.
        float step = vlen(side) > kTiny ? desc_.stepOffset : 0.0f;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            pos = start;
            hits.clear();
            uint32_t flags = 0;
            float steepest = 1;
            // Up: the rise asked for plus the step offset.
            const double rise = std::max(0.0, vertical) + step;
            if (rise > 0) flags |= slide(pos, fv(up * rise), kControllerUp, activeGroups, 0, false, steepest, hits);
            // Measures the real rise, which a ceiling may cut short. Asking for 0.1 up with a step
            // of 0.3 gives a rise of 0.4; stopped at 0.25, the step taken is 0.15, and only that
            // much is added to the fall.
            const double risen = vdot(dv(pos) - dv(start), up);
            // Sides: steep slopes are walls.
            flags |= slide(pos, fv(side), kControllerSides, activeGroups, minDist, true, steepest, hits);
            // Down: the fall asked for plus the step actually taken.
            const double stepTaken = std::clamp(risen - std::max(0.0, vertical), 0.0, double(step));
            const double fall = std::max(0.0, -vertical) + stepTaken;
            // Kept apart from the value of the other two passes, so a steep wall touched on the
            // way does not spoil the judgement of the landing.
            float ground = 1;
            const size_t before = hits.size();
            if (fall > 0) flags |= slide(pos, fv(up * -fall), kControllerDown, activeGroups, 0, false, ground, hits);
            // A step climbs at most the step offset above the old base, and never
            // onto a slope too steep to walk: else redo without it.
            bool badStep = desc_.slopeLimit > 0 && (flags & kControllerDown) && ground < desc_.slopeLimit &&
                           vdot(dv(pos) - dv(start), up) > kTiny;
            // Only a hit added by the down pass says where the controller landed. The last one is
            // measured from the bottom of the shape at the start: with a step of 0.3 a contact
            // 0.35 up is refused, while the 0.001 of slack absorbs rounding.
            if (hits.size() > before)
            {
                const double base = vdot(dv(start), up) - halfHeight();
                badStep = badStep || vdot(dv(hits.back().worldPos), up) - base > desc_.stepOffset + 1e-3;
            }
            if (attempt == 0 && step > 0 && badStep)
            {
                // The second try clears the hits and returns to the start, and its result is
                // accepted whatever it touches.
                step = 0;
                continue;
            }
            collisionFlags = flags;
            break;
        }
    }
    position_ = pos;
    const double k = std::clamp(sharpness, 0.0f, 1.0f);
    // The filtered position closes part of the gap: a sharpness of 0.25 covers a quarter of it, 1
    // or more jumps to the real position, and 0 leaves it where it was.
    filtered_ = xv(dv(filtered_) + (dv(position_) - dv(filtered_)) * k);
    // The actor is placed before any callback runs, so user code sees the finished move.
    placeActor();
    // One report per shape touched in this move, in order.
    UserControllerHitReport* report = desc_.callback;
    if (!report) return;
    std::vector<const Shape*> seen;
    for (const ControllerShapeHit& h : hits)
    {
        // The first hit on a shape wins; later ones from other passes or iterations are dropped.
        if (std::find(seen.begin(), seen.end(), h.shape) != seen.end()) continue;
        seen.push_back(h.shape);
        // A shape that belongs to another controller of this manager is reported as a controller
        // hit instead of a shape hit.
        if (Controller* other = manager_->controllerOf(&h.shape->getActor()))
            report->onControllerHit({this, other});
        else
            report->onShapeHit(h);
    }
}

// A teleport: nothing is swept, and the filtered position jumps along so that smoothing does not
// drag across the gap. An overlap at the new place is dealt with by the next colliding move.
bool Controller::setPosition(const ExtendedVec3& position)
{
    using namespace controller;
    scene_->getSDK().record("Controller.setPosition", this, {float(position.x), float(position.y), float(position.z)});
    if (!okVec(position))
    {
        scene_->getSDK().error("Controller.setPosition: position is not finite");
        return false;
    }
    position_ = filtered_ = position;
    placeActor();
    return true;
}

void Controller::setCollision(bool enabled)
{
    // This only affects the controller's own moves; its actor stays in the scene.
    scene_->getSDK().record("Controller.setCollision", this, {enabled ? 1.0f : 0.0f});
    collision_ = enabled;
}

// We cache nothing between moves: every move sweeps the scene as it is.
void Controller::reportSceneChanged() { scene_->getSDK().record("Controller.reportSceneChanged", this); }

void Controller::setStepOffset(float offset)
{
    scene_->getSDK().record("Controller.setStepOffset", this, {offset});
    // Written as a negated comparison so that NaN is rejected too.
    if (!(offset >= 0) || !std::isfinite(offset))
        return scene_->getSDK().error("Controller.setStepOffset: value must be greater than or equal to 0");
    desc_.stepOffset = offset;
}

bool Controller::setRadius(float radius)
{
    scene_->getSDK().record("Controller.setRadius", this, {radius});
    if (type_ != ControllerType::Capsule || !(radius > 0) || !std::isfinite(radius))
    {
        scene_->getSDK().error("Controller.setRadius: needs a capsule controller and a radius greater than 0");
        return false;
    }
    // The size is held twice: here for sweeps and recovery, and on the actor's shape for the rest
    // of the scene. Both must change together. Growth is not checked against the surroundings; the
    // next colliding move pushes the controller out.
    radius_ = radius;
    if (actor_ && !actor_->getShapes().empty()) actor_->getShapes()[0]->setRadius(radius);
    return true;
}

bool Controller::setHeight(float height)
{
    scene_->getSDK().record("Controller.setHeight", this, {height});
    if (type_ != ControllerType::Capsule || !(height >= 0) || !std::isfinite(height))
    {
        scene_->getSDK().error("Controller.setHeight: needs a capsule controller and a height of at least 0");
        return false;
    }
    // Height grows from the centre both ways, so the position does not shift but the base moves
    // down by half the difference.
    height_ = height;
    if (actor_ && !actor_->getShapes().empty()) actor_->getShapes()[0]->setHeight(height);
    return true;
}

bool Controller::setExtents(const Vec3& extents)
{
    using namespace controller;
    scene_->getSDK().record("Controller.setExtents", this, {extents.x, extents.y, extents.z});
    if (type_ != ControllerType::Box || !(extents.x > 0 && extents.y > 0 && extents.z > 0) || !okVec(extents))
    {
        scene_->getSDK().error("Controller.setExtents: needs a box controller and extents greater than 0");
        return false;
    }
    extents_ = extents;
    if (actor_ && !actor_->getShapes().empty()) actor_->getShapes()[0]->setDimensions(extents);
    return true;
}

// ---- manager ----

Controller* ControllerManager::adopt(Scene* scene, ControllerType type, const ControllerDesc& desc,
                                     const ShapeDesc& shape)
{
    using namespace controller;
    // The object is built by placement new, so whichever source supplied the block must also free
    // it, after an explicit destructor call.
    void* memory = allocator_ ? allocator_->malloc(sizeof(Controller)) : std::malloc(sizeof(Controller));
    if (!memory)
    {
        scene->getSDK().error("createController: out of memory");
        return nullptr;
    }
    auto* c = new (memory) Controller(*this, *scene, type, desc);
    // The sizes have to be set before castShape below, which reads them to build the actor's
    // shape.
    c->radius_ = shape.radius;
    c->height_ = shape.height;
    c->extents_ = shape.dimensions;
    // Its own kinematic actor carries the shape the scene sees.
    BodyDesc body;
    // Kinematic, so contacts and gravity do not move it; it goes only where the controller puts
    // it.
    body.kinematic = true;
    ActorDesc actor;
    actor.globalPose.p = fv(dv(desc.position));
    actor.body = &body;
    actor.shapes.push_back(c->castShape(0));
    c->actor_ = scene->createActor(actor);
    // The controller is not in the list yet, so it is undone by hand here. Its destructor finds no
    // actor to release.
    if (!c->actor_)
    {
        c->~Controller();
        allocator_ ? allocator_->free(memory) : std::free(memory);
        return nullptr;
    }
    // Listed only once complete, so each listed controller was created with an actor.
    controllers_.push_back(c);
    return c;
}

Controller* ControllerManager::createController(Scene* scene, const CapsuleControllerDesc& desc)
{
    // Without a scene there is no SDK to report an error to, so the call just returns null.
    if (!scene) return nullptr;
    scene->getSDK().record("ControllerManager.createController", this,
                           {float(desc.position.x), float(desc.position.y), float(desc.position.z), desc.radius,
                            desc.height, desc.slopeLimit, desc.skinWidth, desc.stepOffset});
    if (!desc.isValid())
    {
        scene->getSDK().error("createController: invalid capsule controller descriptor");
        return nullptr;
    }
    // Only carries the sizes to adopt, which takes the shape type from its own argument.
    ShapeDesc s;
    s.radius = desc.radius;
    s.height = desc.height;
    return adopt(scene, ControllerType::Capsule, desc, s);
}

Controller* ControllerManager::createController(Scene* scene, const BoxControllerDesc& desc)
{
    if (!scene) return nullptr;
    scene->getSDK().record("ControllerManager.createController", this,
                           {float(desc.position.x), float(desc.position.y), float(desc.position.z), desc.extents.x,
                            desc.extents.y, desc.extents.z, desc.slopeLimit, desc.skinWidth, desc.stepOffset});
    if (!desc.isValid())
    {
        scene->getSDK().error("createController: invalid box controller descriptor");
        return nullptr;
    }
    ShapeDesc s;
    s.dimensions = desc.extents;
    return adopt(scene, ControllerType::Box, desc, s);
}

void ControllerManager::releaseController(Controller& controller)
{
    auto it = std::find(controllers_.begin(), controllers_.end(), &controller);
    // A controller this manager does not list, for example one of another manager, is left alone.
    if (it == controllers_.end()) return;
    // Recorded while the controller still exists, because its scene leads to the SDK.
    controller.getScene().getSDK().record("ControllerManager.releaseController", this);
    controllers_.erase(it);
    controller.~Controller();
    allocator_ ? allocator_->free(&controller) : std::free(&controller);
}

// Works from the back, so erasing shifts no other entries; each release shortens the list, which
// ends the loop.
void ControllerManager::purgeControllers()
{
    while (!controllers_.empty()) releaseController(*controllers_.back());
}

// An index past the end gives null. Releasing a controller moves the later ones down by one, so
// indices should not be kept across releases.
Controller* ControllerManager::getController(size_t index) const
{
    return index < controllers_.size() ? controllers_[index] : nullptr;
}

Controller* ControllerManager::controllerOf(const Actor* actor) const
{
    for (Controller* c : controllers_)
        if (c->actor_ == actor) return c;
    return nullptr;
}

// Controllers do not outlive their manager: their memory came through its allocator.
ControllerManager::~ControllerManager() { purgeControllers(); }

ControllerManager* createControllerManager(Allocator* allocator)
{
    void* memory = allocator ? allocator->malloc(sizeof(ControllerManager)) : std::malloc(sizeof(ControllerManager));
    return memory ? new (memory) ControllerManager(allocator) : nullptr;
}

void releaseControllerManager(ControllerManager* manager)
{
    if (!manager) return;
    // Copied out first, because the manager's member is gone once its destructor has run, yet the
    // block still has to go back to the same allocator.
    Allocator* allocator = manager->allocator_;
    manager->~ControllerManager();
    allocator ? allocator->free(manager) : std::free(manager);
}
}  // namespace physics3d
