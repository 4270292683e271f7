/*
 * Keeps a game object's transform and a Box2D body in step in both directions. Serialized fields
 * hold the wanted settings, and most setters clamp the field first and then push it to the body if
 * one exists, so a component without a body still remembers its settings for CreateBody. Around a
 * physics step, SavePose records where the body starts, WriteBodyPoseToTransform copies the result
 * out, and InterpolatePose fills the frames between. Changes in the other direction arrive as
 * messages in TransformChanged and ApplyRootMotion. MovePosition and MoveRotation replace the
 * velocity for a while, and the pending flags tell the getters, setters and Restore calls whether
 * the real value is on the body or in the saved fields.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/AnimatorMoveData.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(Rigidbody2D)

namespace
{
// Box2D and the saved angular velocity use radians, while the public angular velocity is in
// degrees, so the conversion happens in the accessors.
const float kRadiansToDegrees = 57.29578f;
const float kDegreesToRadians = 0.017453292f;
// Interpolation writes land within this of the last written position.
const float kOwnWriteTolerance = 0.0001f;

const float kDefaultMass = 1.0f;
const float kDefaultAngularDrag = 0.05f;
const float kDefaultGravityScale = 1.0f;

bool IsFinite(float v) { return std::isfinite(v); }
bool IsFinite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A non-finite value becomes the default; the rest is clamped.
float ClampOrDefault(float value, float low, float high, float fallback)
{
    // The test has to come before the clamp, because comparisons with NaN are false and std::clamp
    // would hand NaN back. Infinity also takes the fallback, not the nearer limit: a mass of
    // +infinity becomes 1, while 5000000 becomes 1000000.
    if (!IsFinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

// The lower limit is above zero, so a dynamic body keeps a positive mass even when 0 or a negative
// number was asked for.
float ClampMass(float mass) { return ClampOrDefault(mass, Rigidbody2D::kMinMass, Rigidbody2D::kMaxValue, kDefaultMass); }
float ClampDrag(float drag, float fallback) { return ClampOrDefault(drag, 0.0f, Rigidbody2D::kMaxValue, fallback); }
float ClampGravityScale(float scale)
{
    return ClampOrDefault(scale, -Rigidbody2D::kMaxValue, Rigidbody2D::kMaxValue, kDefaultGravityScale);
}

// The z Euler angle (radians) of a rotation.
float ZAngle(const Quaternionf& rotation)
{
    Vector3f euler;
    QuaternionToEuler(rotation, euler);
    return euler.z;
}

Quaternionf RotationAboutZ(float angle) { return EulerToQuaternion(Vector3f(0.0f, 0.0f, angle)); }

// Box2D 2.4.1 resets the rest timer on every SetAwake(true); waking only a
// resting body keeps the timer of an awake one running.
void Wake(b2Body& body)
{
    if (!body.IsAwake())
        body.SetAwake(true);
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformComponent()) : nullptr;
}

// The cast relies on this handler being registered under this class's ID alone, in
// InitializeClass. The integer carries the change flags that TransformChanged tests.
void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D&>(receiver).TransformChanged(data.GetInt());
}

void OnAnimatorMoveBuiltinMessage(Object& receiver, int, MessageData& data)
{
    // A message without a motion record is dropped here, so ApplyRootMotion can take a reference.
    if (AnimatorMoveData* motion = data.GetPointer<AnimatorMoveData>())
        static_cast<Rigidbody2D&>(receiver).ApplyRootMotion(*motion);
}
} // namespace

void DeclareRigidbody2DClass() { DeclareClass<Rigidbody2D>(); }

// The list nodes are given this object as their owner. The serialized fields have no initializers
// in the class, so the Reset call is what gives them their first values.
Rigidbody2D::Rigidbody2D(MemLabelId label, int mode)
    : Component(label, mode), m_InterpolationNode(this), m_DepthNode(this)
{
    Reset();
}

Rigidbody2D::~Rigidbody2D() { DestroyBody(); }

void Rigidbody2D::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &OnAnimatorMoveBuiltinMessage, kMessageParameterRootMotion);
}

void Rigidbody2D::Reset()
{
    Component::Reset();
    m_Mass = kDefaultMass;
    m_LinearDrag = 0.0f;
    m_AngularDrag = kDefaultAngularDrag;
    m_GravityScale = kDefaultGravityScale;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = kDiscrete;
}

// Repairs the fields only and leaves a live body as it is; PostLoad pushes them to the body. The
// mode fields are unsigned, so one upper bound check is enough: a loaded interpolation value of 7
// becomes kNoInterpolation.
void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_Mass = ClampMass(m_Mass);
    m_LinearDrag = ClampDrag(m_LinearDrag, 0.0f);
    m_AngularDrag = ClampDrag(m_AngularDrag, kDefaultAngularDrag);
    m_GravityScale = ClampGravityScale(m_GravityScale);
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kNoInterpolation;
    if (m_SleepingMode > kStartAsleep)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection > kContinuous)
        m_CollisionDetection = kDiscrete;
}

void Rigidbody2D::PostLoad(int mode)
{
    Component::PostLoad(mode);
    GameObject* gameObject = GetGameObject();
    // The conditions run left to right, so CreateBody is tried only for an active game object
    // without a body. The result is true only when a body was made here, which is why the sleep
    // step below can use m_Body without a check.
    const bool created = m_Body == nullptr && gameObject != nullptr && gameObject->IsActive() && CreateBody() != nullptr;

    // Runs when bits 0 and 2 are both clear: mode 2 enters, modes 1, 4 and 5 do not. The settings
    // are applied again even to a new body, since the body may equally have existed before this
    // load.
    if ((mode & 5) == 0)
    {
        SetMass(m_Mass);
        m_LinearDrag = ClampDrag(m_LinearDrag, 0.0f);
        m_AngularDrag = ClampDrag(m_AngularDrag, kDefaultAngularDrag);
        // During an override the damping on the body is held at 0, so the new value waits in the
        // field until the matching Restore call applies it.
        if (m_Body != nullptr && !m_LinearOverridePending)
            m_Body->SetLinearDamping(m_LinearDrag);
        if (m_Body != nullptr && !m_AngularOverridePending)
            m_Body->SetAngularDamping(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        if (m_Body != nullptr)
        {
            m_Body->SetFixedRotation(m_FixedAngle);
            // Box2D recomputes the mass from fixture densities when the fixed-rotation flag
            // changes, so the mass rule has to be applied after that line.
            UpdateMassData();
            m_StartPoseValid = 0;
            m_Body->SetBullet(m_CollisionDetection == kContinuous);
        }
        SetSleepingMode(m_SleepingMode);
        // The setters wake; a body made just now keeps the start state it was made with.
        if (created && m_SleepingMode == kStartAsleep)
            m_Body->SetAwake(false);
    }
    if (mode & 4)
        RecreateColliders();
}

void Rigidbody2D::Deactivate(int deactivationMode)
{
    DestroyBody();
    Component::Deactivate(deactivationMode);
}

// Calling this again is harmless, as an existing body is returned unchanged. A null result means
// the world is absent or in the middle of a step; both are logged and leave the component without
// a body.
b2Body* Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return m_Body;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
    {
        ErrorStringObject("Rigidbody2D: the 2D physics world does not exist; no body created.", this);
        return nullptr;
    }
    if (world->IsLocked())
    {
        ErrorStringObject("Rigidbody2D: a body cannot be created while the 2D world steps.", this);
        return nullptr;
    }

    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    GameObject* gameObject = GetGameObject();
    Transform* transform = TransformOf(*this);
    // Without an active game object and a transform, the definition keeps Box2D's default pose,
    // the origin at angle 0.
    if (gameObject != nullptr && gameObject->IsActive() && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        const float angle = ZAngle(rotation);
        // A broken transform puts the body at the origin rather than into Box2D.
        if (IsFinite(position.x) && IsFinite(position.y) && IsFinite(angle))
        {
            definition.position.Set(position.x, position.y);
            definition.angle = angle;
        }
    }
    definition.linearDamping = ClampDrag(m_LinearDrag, 0.0f);
    definition.angularDamping = ClampDrag(m_AngularDrag, kDefaultAngularDrag);
    definition.gravityScale = ClampGravityScale(m_GravityScale);
    definition.fixedRotation = m_FixedAngle;
    definition.bullet = m_CollisionDetection == kContinuous;
    // The two flags split the three sleeping modes: kNeverSleep gives an awake body that may not
    // sleep, kStartAwake an awake one that may, and kStartAsleep one that begins at rest.
    definition.allowSleep = m_SleepingMode != kNeverSleep;
    definition.awake = m_SleepingMode != kStartAsleep;
    definition.enabled = true;
    // The back pointer lets code that holds only the Box2D body find its component. It stays valid
    // because the destructor destroys the body.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);

    m_Body = world->CreateBody(&definition);
    // A new body has no fixtures yet, so this gives it m_Mass, its centre at the origin and an
    // inertia of 1, or none with a fixed angle.
    UpdateMassData();
    // A start pose saved for an earlier body would make the next interpolation sweep from an
    // unrelated place.
    m_StartPoseValid = 0;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(this);
    return m_Body;
}

// The order matters: b2World::DestroyBody frees whatever fixtures and joints are still attached,
// so the colliders and joints are dealt with while the body is alive. The manager is told last,
// once m_Body is null.
void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
    {
        // The world went first and took the body with it.
        m_Body = nullptr;
        return;
    }
    if (world->IsLocked())
    {
        ErrorStringObject("Rigidbody2D: a body cannot be destroyed while the 2D world steps.", this);
        return;
    }

    // Gathered first: re-homing destroys the fixtures being walked.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        // A collider can own several fixtures, and each points back to it, so duplicates are
        // filtered out to handle every collider once.
        if (collider != nullptr && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
    GameObject* gameObject = GetGameObjectOrNull();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    for (Collider2D* collider : colliders)
    {
        // While the game object is active the colliders live on and are built again, with this
        // component passed along; otherwise their fixtures just go.
        if (active)
            collider->Recreate(false, this);
        else
            collider->DestroyFixtures(false);
    }

    GetCollisionListener2D().RemoveRigidbody(this);
    Joint2D::DestroyJoints(*m_Body);

    world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(this);
}

void Rigidbody2D::UpdateMassData()
{
    // Box2D ignores mass data for bodies that are not dynamic and while the world is locked, so
    // there is nothing to do then.
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || m_Body->GetWorld()->IsLocked())
        return;

    // Density 1: each fixture's mass is its area, its inertia about the body origin.
    float area = 0.0f;
    b2Vec2 weightedCentre(0.0f, 0.0f);
    float inertiaAboutOrigin = 0.0f;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Sensors take part in neither area nor centroid, so adding a trigger does not shift the
        // balance of a body.
        if (fixture->IsSensor())
            continue;
        b2MassData shapeMass;
        fixture->GetShape()->ComputeMass(&shapeMass, 1.0f);
        area += shapeMass.mass;
        weightedCentre += shapeMass.mass * shapeMass.center;
        inertiaAboutOrigin += shapeMass.I;
    }

    b2MassData massData;
    massData.mass = m_Mass;
    massData.center.SetZero();
    float inertiaAboutCentre = 0.0f;
    if (area > 0.0f)
    {
        massData.center = (1.0f / area) * weightedCentre;
        // The parallel axis theorem moves the inertia from the origin to the centroid, then it is
        // scaled from area to mass. A 2 by 2 box centred at (3, 0) has area 4 and about 38.67
        // around the origin; less 4 * 9 that is 2.67, and a mass of 2 halves it to 1.33.
        inertiaAboutCentre = (inertiaAboutOrigin - area * b2Dot(massData.center, massData.center)) * m_Mass / area;
    }
    // Written as a negated comparison so that NaN is caught as well as zero and negative results.
    // Shapes without area, such as edges, end up here with an inertia of 1.
    if (!(inertiaAboutCentre > 0.0f) || !IsFinite(inertiaAboutCentre))
        inertiaAboutCentre = 1.0f;
    if (m_FixedAngle)
        inertiaAboutCentre = 0.0f;
    // Box2D takes the inertia about the body origin.
    massData.I = inertiaAboutCentre + m_Mass * b2Dot(massData.center, massData.center);
    m_Body->SetMassData(&massData);
    Joint2D::BodyMassChanged(*m_Body);
}

// A non-finite mass is logged but still takes effect as the default, unlike a non-finite velocity
// or force, which is logged and ignored.
void Rigidbody2D::SetMass(float mass)
{
    if (!IsFinite(mass))
        ErrorStringObject("Rigidbody2D: the mass must be finite; the default 1 is used.", this);
    m_Mass = ClampMass(mass);
    UpdateMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    if (!IsFinite(drag))
        ErrorStringObject("Rigidbody2D: the drag must be finite; the default 0 is used.", this);
    m_LinearDrag = ClampDrag(drag, 0.0f);
    if (m_Body != nullptr && !m_LinearOverridePending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (!IsFinite(drag))
        ErrorStringObject("Rigidbody2D: the angular drag must be finite; the default 0.05 is used.", this);
    m_AngularDrag = ClampDrag(drag, kDefaultAngularDrag);
    if (m_Body != nullptr && !m_AngularOverridePending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (!IsFinite(scale))
        ErrorStringObject("Rigidbody2D: the gravity scale must be finite; the default 1 is used.", this);
    m_GravityScale = ClampGravityScale(scale);
    // MovePosition holds the gravity scale on the body at 0; RestoreVelocity applies the field
    // afterwards, so writing it now would let gravity disturb the move.
    if (m_Body == nullptr || m_LinearOverridePending)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // A resting body does not feel gravity, so it is woken to react to the new scale. With a scale
    // of 0 there is nothing to react to.
    if (m_GravityScale != 0.0f)
        Wake(*m_Body);
}

void Rigidbody2D::SetFixedAngle(bool fixedAngle)
{
    m_FixedAngle = fixedAngle;
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation(fixedAngle);
    UpdateMassData();
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    const b2BodyType type = kinematic ? b2_kinematicBody : b2_dynamicBody;
    if (m_Body->GetType() != type)
    {
        m_Body->SetType(type);
        // SetType makes Box2D recompute the mass from the fixtures, so m_Mass is put back here.
        // After a change to kinematic the call returns at once.
        UpdateMassData();
    }
    Wake(*m_Body);
    // Forces and damping do not slow a kinematic body, so a velocity left from its dynamic time
    // would carry it on without end.
    if (!kinematic)
        return;
    // An override in flight ends on the saved values, so clear those instead.
    if (m_LinearOverridePending)
        m_SavedVelocity = Vector2f(0.0f, 0.0f);
    else
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (m_AngularOverridePending)
        m_SavedAngularVelocity = 0.0f;
    else
        m_Body->SetAngularVelocity(0.0f);
}

void Rigidbody2D::SetInterpolation(UInt8 mode)
{
    m_Interpolate = mode <= kExtrapolate ? mode : UInt8(kNoInterpolation);
    if (m_Body == nullptr)
        return;
    // The interpolation list is rebuilt by the next step.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(this);
}

// kStartAsleep matters when a body is made; choosing it on a live body only permits sleep and does
// not put the body to rest.
void Rigidbody2D::SetSleepingMode(UInt8 mode)
{
    m_SleepingMode = mode <= kStartAsleep ? mode : UInt8(kStartAwake);
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(m_SleepingMode != kNeverSleep);
    if (m_SleepingMode == kNeverSleep)
        Wake(*m_Body);
}

void Rigidbody2D::SetCollisionDetection(UInt8 mode)
{
    m_CollisionDetection = mode <= kContinuous ? mode : UInt8(kDiscrete);
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == kContinuous);
}

void Rigidbody2D::RecreateColliders()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        // Tests for derivation, since the components found here are concrete collider classes
        // below Collider2D.
        if (component != nullptr && IsDerivedFromClassID(component->GetClassID(), Collider2D::kClassID))
            colliders.push_back(static_cast<Collider2D*>(component));
    }
    for (Collider2D* collider : colliders)
        if (collider->GetEnabled())
            collider->Recreate(true, nullptr);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    if (m_LinearOverridePending)
        return m_SavedVelocity;
    const b2Vec2& velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (!IsFinite(velocity))
    {
        ErrorStringObject("Rigidbody2D: the velocity must be finite; ignored.", this);
        return;
    }
    if (m_Body == nullptr)
        return;
    // While a move is in flight the body carries the velocity of that move. Writing to the saved
    // value leaves the move intact, and the new velocity takes over in RestoreVelocity.
    if (m_LinearOverridePending)
        m_SavedVelocity = velocity;
    else
        SetBodyLinearVelocity(velocity);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    if (m_AngularOverridePending)
        return m_SavedAngularVelocity * kRadiansToDegrees;
    return m_Body->GetAngularVelocity() * kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!IsFinite(degreesPerSecond))
    {
        ErrorStringObject("Rigidbody2D: the angular velocity must be finite; ignored.", this);
        return;
    }
    if (m_Body == nullptr)
        return;
    // 180 degrees per second is stored as about 3.1416 radians per second, whether it goes to the
    // body or to the saved field.
    const float radians = degreesPerSecond * kDegreesToRadians;
    if (m_AngularOverridePending)
        m_SavedAngularVelocity = radians;
    else
        SetBodyAngularVelocity(radians);
}

Vector3f Rigidbody2D::GetBodyPosition() const
{
    Transform* transform = TransformOf(*this);
    // The body has no depth, so z comes from the transform; x and y are replaced when a body
    // exists.
    Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    if (m_Body != nullptr)
    {
        const b2Vec2& bodyPosition = m_Body->GetPosition();
        position.x = bodyPosition.x;
        position.y = bodyPosition.y;
    }
    return position;
}

Quaternionf Rigidbody2D::GetBodyRotation() const
{
    if (m_Body != nullptr)
        return RotationAboutZ(m_Body->GetAngle());
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
}

bool Rigidbody2D::IsResting() const { return m_Body != nullptr && !m_Body->IsAwake(); }

bool Rigidbody2D::IsActive() const { return m_Body != nullptr && m_Body->IsEnabled(); }

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (!IsFinite(force))
    {
        ErrorStringObject("Rigidbody2D: the force must be finite; ignored.", this);
        return;
    }
    // A resting body is left alone, and the false passed below keeps the call from waking it. A
    // caller that wants a sleeping body to move has to wake it first. On an awake body of mass 2,
    // an impulse of 6 adds 3 to the velocity.
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody || !m_Body->IsAwake())
        return;
    const b2Vec2 vector(force.x, force.y);
    if (mode == kImpulse)
        m_Body->ApplyLinearImpulseToCenter(vector, false);
    else
        m_Body->ApplyForceToCenter(vector, false);
}

void Rigidbody2D::MoveRotation(float angle)
{
    if (!IsFinite(angle))
    {
        ErrorStringObject("Rigidbody2D: the rotation must be finite; ignored.", this);
        return;
    }
    if (m_Body == nullptr)
        return;
    const float turn = angle - m_Body->GetAngle();
    // Wraps the turn into -π to π so the body takes the short way round. From 0.1 to 6.2 the plain
    // difference is 6.1, which becomes about -0.183; with a fixed step of 0.02 that is about -9.16
    // radians per second.
    const float wrapped = std::atan2(std::sin(turn), std::cos(turn));
    // Only the first call of an override saves the velocity. A second call before the restore
    // would otherwise save the override itself and lose the real value.
    if (!m_AngularOverridePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    const float fixedStep = GetTimeManager().GetFixedDeltaTime();
    if (m_Body->GetType() != b2_staticBody && fixedStep > 0.0f)
        SetBodyAngularVelocity(wrapped / fixedStep);
    m_Body->SetAngularDamping(0.0f);
    // Set even when no velocity could be applied, because the damping was changed and
    // RestoreAngularVelocity puts it back only while this flag is set.
    m_AngularOverridePending = 1;
}

void Rigidbody2D::MovePosition(const Vector2f& position)
{
    if (!IsFinite(position))
    {
        ErrorStringObject("Rigidbody2D: the position must be finite; ignored.", this);
        return;
    }
    if (m_Body == nullptr)
        return;
    const b2Vec2& current = m_Body->GetPosition();
    const Vector2f move(position.x - current.x, position.y - current.y);
    // As in MoveRotation, a repeated call keeps the velocity saved by the first one and only
    // changes the target.
    if (!m_LinearOverridePending)
    {
        const b2Vec2& velocity = m_Body->GetLinearVelocity();
        m_SavedVelocity = Vector2f(velocity.x, velocity.y);
    }
    const float fixedStep = GetTimeManager().GetFixedDeltaTime();
    if (m_Body->GetType() != b2_staticBody && fixedStep > 0.0f)
        SetBodyLinearVelocity(move / fixedStep);
    // The move alone carries the body through the step.
    m_Body->SetGravityScale(0.0f);
    m_Body->SetLinearDamping(0.0f);
    m_LinearOverridePending = 1;
}

void Rigidbody2D::RestoreVelocity()
{
    if (!m_LinearOverridePending)
        return;
    // Cleared before the body check, so the override also ends when the body is gone.
    m_LinearOverridePending = 0;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
        SetBodyLinearVelocity(m_SavedVelocity);
    // These come from the fields and not from saved copies, so changes made through the setters
    // during the override take effect here.
    m_Body->SetGravityScale(m_GravityScale);
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::RestoreAngularVelocity()
{
    if (!m_AngularOverridePending)
        return;
    m_AngularOverridePending = 0;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
        SetBodyAngularVelocity(m_SavedAngularVelocity);
    m_Body->SetAngularDamping(m_AngularDrag);
}

// Has to run before the step: InterpolatePose blends from this pose to the one the body has
// afterwards.
void Rigidbody2D::SavePose()
{
    m_StartPosition = GetBodyPosition();
    m_StartRotation = GetBodyRotation();
    m_StartPoseValid = 1;
}

void Rigidbody2D::ResetBody()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    m_Body->SetAngularVelocity(0.0f);
    Joint2D::RecreateJoints(*m_Body);
}

void Rigidbody2D::WriteBodyPoseToTransform()
{
    // A resting body has not moved, so its transform is left untouched and no change messages go
    // out for it.
    if (m_Body == nullptr || !m_Body->IsAwake())
        return;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    if (!IsFinite(m_Body->GetPosition().x) || !IsFinite(m_Body->GetPosition().y) || !IsFinite(m_Body->GetAngle()))
        ResetBody();
    // Read after the possible reset, so the transform receives the origin and not the broken
    // values.
    const b2Vec2 bodyPosition = m_Body->GetPosition();
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    position.x = bodyPosition.x;
    position.y = bodyPosition.y;
    const float angle = m_Body->GetAngle();
    // A rotation about z alone (every flat scene's) has Euler x and y of 0,
    // so the Euler round trip would give this very quaternion.
    if (rotation.x == 0.0f && rotation.y == 0.0f && IsFinite(rotation.z) && IsFinite(rotation.w))
    {
        // A turn by an angle about z is (0, 0, sin(angle/2), cos(angle/2)); 90 degrees gives about
        // (0, 0, 0.707, 0.707).
        WriteTransformPose(*transform, position, Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)));
        return;
    }
    // A tilted object takes the longer way: its x and y angles are kept and only z is replaced by
    // the body's.
    Vector3f euler;
    QuaternionToEuler(rotation, euler);
    euler.z = angle;
    WriteTransformPose(*transform, position, EulerToQuaternion(euler));
}

void Rigidbody2D::InterpolatePose(float elapsed, float t)
{
    if (m_Body == nullptr || !m_Body->IsEnabled() || !m_StartPoseValid || m_Interpolate == kNoInterpolation ||
        !m_Body->IsAwake())
        return;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    Vector3f position = GetBodyPosition();
    Quaternionf rotation;
    if (m_Interpolate == kInterpolate)
    {
        const float s = std::clamp(t, 0.0f, 1.0f);
        // Shows the pose between the last two steps, so the picture trails the simulation. With x
        // going from 2 to 3 and t at 0.25, the transform gets 2.25.
        position = m_StartPosition + (position - m_StartPosition) * s;
        rotation = Slerp(m_StartRotation, GetBodyRotation(), s);
    }
    else
    {
        // Goes through the getter so that a pending override yields the saved velocity.
        // Extrapolation runs on from the current pose: 4 units per second for 0.01 seconds adds
        // 0.04.
        const Vector2f velocity = GetVelocity();
        position.x += velocity.x * elapsed;
        position.y += velocity.y * elapsed;
        rotation = RotationAboutZ(m_Body->GetAngle() + GetAngularVelocity() * kDegreesToRadians * elapsed);
    }
    WriteTransformPose(*transform, position, rotation);
}

void Rigidbody2D::WriteTransformPose(Transform& transform, const Vector3f& position, const Quaternionf& rotation)
{
    // The flag lets TransformChanged recognise this component's own write when the module's
    // transform messages are off. The position is remembered for the comparison made there.
    m_Writing = 1;
    transform.SetPositionAndRotation(position, rotation);
    m_Writing = 0;
    m_LastWrittenPosition = position;
}

void Rigidbody2D::TransformChanged(int flags)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    const bool moduleWriting = manager != nullptr && !manager->GetColliderTransformMessages();
    // Keeps the simulation's own output from being fed back into the body. An awake dynamic body
    // also ignores changes caused by other writes of the module, for example to a parent, since
    // its own pose decides.
    if (moduleWriting && (m_Writing || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())))
        return;
    if ((flags & 0x20) && manager != nullptr)
        manager->AddRigidbody(this);

    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    const bool positionChanged = (flags & 1) != 0;
    const bool rotationChanged = (flags & 2) != 0;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool teleport = positionChanged;
    // An interpolated transform lies behind the body, so a reported position that still equals the
    // last written one is not a move by a script. Treating it as a teleport would pull the body
    // back to the displayed place.
    if (positionChanged && m_Interpolate == kInterpolate && m_StartPoseValid &&
        std::fabs(position.x - m_LastWrittenPosition.x) < kOwnWriteTolerance &&
        std::fabs(position.y - m_LastWrittenPosition.y) < kOwnWriteTolerance)
        teleport = false;

    if (rotationChanged || teleport)
    {
        // Starts from the body's current pose, so a part that was not reported as changed stays as
        // it is.
        b2Vec2 target = m_Body->GetPosition();
        float angle = m_Body->GetAngle();
        if (positionChanged)
            target.Set(position.x, position.y);
        if (rotationChanged)
            angle = ZAngle(rotation);
        if (IsFinite(target.x) && IsFinite(target.y) && IsFinite(angle))
        {
            m_Body->SetTransform(target, angle);
            // SetTransform does not wake a body, and a resting one would hang where it was put.
            Wake(*m_Body);
        }
        else
            ErrorStringObject("Rigidbody2D: the transform is not finite; the body stays where it is.", this);
    }

    // Only changes from outside the module come here. A teleport makes the saved start pose
    // useless, and placing the object by hand ends a move or turn still in flight, so the body
    // gets its own velocity back.
    if (!moduleWriting)
    {
        if (teleport)
            m_StartPoseValid = 0;
        if (positionChanged)
            RestoreVelocity();
        if (rotationChanged)
            RestoreAngularVelocity();
    }
    if ((flags & (1 | 2 | 8)) != 0)
        Joint2D::RecreateJoints(*m_Body);
}

void Rigidbody2D::ApplyRootMotion(AnimatorMoveData& motion)
{
    if (m_Body == nullptr || motion.handled)
        return;
    const Vector3f& delta = motion.deltaPosition;
    // The z part is checked although the body is flat, because the rotations below can mix it into
    // x and y.
    if (!IsFinite(delta.x) || !IsFinite(delta.y) || !IsFinite(delta.z) || !IsFinite(motion.gravityWeight))
    {
        ErrorStringObject("Rigidbody2D: the root motion is not finite; ignored.", this);
        return;
    }
    const float targetAngle = ZAngle(motion.rotation);
    if (!IsFinite(targetAngle))
    {
        ErrorStringObject("Rigidbody2D: the root motion is not finite; ignored.", this);
        return;
    }

    if (m_Body->GetType() == b2_kinematicBody)
    {
        // A kinematic body is placed directly, with no velocity involved: at (1, 2) a delta of
        // (0.5, 0) puts it at (1.5, 2).
        const b2Vec2 position = m_Body->GetPosition() + b2Vec2(delta.x, delta.y);
        m_Body->SetTransform(position, targetAngle);
    }
    else
    {
        Transform* transform = TransformOf(*this);
        const Quaternionf q = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
        const Quaternionf inverse = Conjugate(q);
        const float weight = motion.gravityWeight;
        const Vector3f rate = delta * GetTimeManager().GetInvDeltaTime();
        const Vector2f velocity = GetVelocity();
        const Vector3f localRate = RotateVectorByQuat(inverse, rate);
        const Vector3f localVelocity = RotateVectorByQuat(inverse, Vector3f(velocity.x, velocity.y, 0.0f));
        // Worked out in the object's own frame, so that y is its up axis even when it is turned.
        // Sideways motion comes from the animation, and up and down is mixed by weight: with
        // weight 0.25, a current -4 and an animated 2 give 0.25 * -4 + 0.75 * 2 = 0.5.
        const Vector3f newLocal(localRate.x, weight * localVelocity.y + (1.0f - weight) * localRate.y, localRate.z);
        if (m_GravityScale > 0.0f)
        {
            // Cancel the share of gravity the animation carries itself.
            Physics2DSettings* settings = GetPhysics2DSettingsPtr();
            const Vector2f gravity = settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
            // With weight 0.25, scale 1, mass 2 and gravity of -9.81, the force is 0.75 * 2 *
            // 9.81, about 14.7 upward, which leaves a quarter of the gravity acting.
            AddForce(gravity * (-(1.0f - weight) * m_GravityScale * m_Mass), kForce);
        }
        const Vector3f worldVelocity = RotateVectorByQuat(q, newLocal);
        if (m_Body->GetType() != b2_staticBody)
            SetBodyLinearVelocity(Vector2f(worldVelocity.x, worldVelocity.y));
        // The turn goes through the angular override, so the body rotates during the next step
        // instead of jumping to the angle.
        MoveRotation(targetAngle);
    }
    // Needed for the kinematic path in particular: SetTransform leaves a resting body asleep, and
    // WriteBodyPoseToTransform skips sleeping bodies, so the new pose would not reach the
    // transform.
    Wake(*m_Body);
    // Marks the record as used; the check at the top then stops the same motion from being applied
    // twice.
    motion.handled = true;
}

Rigidbody2D* Rigidbody2D::FindAttachedRigidbody(GameObject* gameObject, Rigidbody2D* ignored)
{
    for (GameObject* current = gameObject; current != nullptr;)
    {
        Rigidbody2D* body = current->QueryComponent<Rigidbody2D>();
        // A body that is ignored or inactive does not end the search; it goes on with the parent.
        // A null start object gives null straight away.
        if (body != nullptr && body != ignored && current->IsActive())
            return body;
        Transform* transform = static_cast<Transform*>(current->GetTransformComponent());
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
    return nullptr;
}

void Rigidbody2D::SetBodyLinearVelocity(const Vector2f& velocity)
{
    // The callers have checked m_Body, but a finite move divided by a small step can still
    // overflow. In that case the body keeps the velocity it had.
    if (!IsFinite(velocity))
        return;
    // Box2D wakes the body for a non-zero velocity.
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

// Takes radians, and like its linear counterpart needs an existing body. It writes past the
// override flag, which lets MoveRotation and RestoreAngularVelocity use it to start and end an
// override.
void Rigidbody2D::SetBodyAngularVelocity(float radiansPerSecond)
{
    if (!IsFinite(radiansPerSecond))
        return;
    m_Body->SetAngularVelocity(radiansPerSecond);
}
