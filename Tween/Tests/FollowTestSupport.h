/*
 * Stands in for the engine's scene so that tween code can run and be checked without an engine.
 * SetUp registers a fake for each engine call needed, and most fakes find a FollowFakeObject from
 * the managed object they are handed, then read or write its fields, so a test can inspect the
 * result directly on the record. Rotations are kept as quaternions and pass through the Euler
 * helpers whenever angles are set or read. FollowTweenTest builds on that scene with static lists
 * of added components and destroyed objects. There a test calls Started to launch a tween and
 * finish its start routine, then RunToEnd to step it until it has been destroyed.
 */
#pragma once
// Scene objects for the recoil and follower tests: game objects whose transform the fake engine keeps (position,
// rotation, scale; no parent, so local equals world), Euler conversions in the engine's order (z, then x, then y),
// LookAt, the frame time, an optional rigid body recording its moves, and a tween component on an object.

#include "Tween/Tests/TweenTestSupport.h"

#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/PhysicsCalls.h"

#include <cmath>
#include <memory>
#include <optional>

namespace Tween::Tests {

// The native side shared by three managed twins: the transform, the game object and the rigid body
// all point back to this one record, so a fake call reaches the same state whichever of them it
// receives. A new record has the identity rotation and unit scale.
struct FollowFakeObject
{
    VelmoEngine::Vector3 position;
    VelmoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    VelmoEngine::Vector3 scale{1.0f, 1.0f, 1.0f};
    bool hasRigidbody = false;
    // Hold the last move asked of the rigid body, and stay empty until one is asked. The fakes
    // never copy them into position or rotation, so a test can tell a move handed to the body from
    // one written to the transform.
    std::optional<VelmoEngine::Quaternion> movedRotation;
    std::optional<VelmoEngine::Vector3> movedPosition;
    managed::Ref<VelmoEngine::Transform> transform;
    managed::Ref<VelmoEngine::GameObject> gameObject;
    managed::Ref<VelmoEngine::Rigidbody> body;
};

// Returns a reference so that a test can assign another frame time. The value is static and would
// carry over to the next test, which is why FollowSceneTest::SetUp puts it back to 1/60.
inline float& FollowDeltaTime()
{
    static float s_DeltaTime = 1.0f / 60.0f;
    return s_DeltaTime;
}

// Hamilton product a · b, which as a rotation applies b first and then a. The order of the
// arguments matters, because swapping them gives a different rotation.
inline VelmoEngine::Quaternion FollowMultiply(const VelmoEngine::Quaternion& a, const VelmoEngine::Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotation about z, then x, then y: q = qy · qx · qz.
inline VelmoEngine::Quaternion FollowFromEulerRad(VelmoEngine::Vector3 e)
{
    // Each axis quaternion takes half the angle: 90° about y gives y = w = sin 45°, about 0.707.
    const VelmoEngine::Quaternion qx{std::sin(e.x / 2), 0.0f, 0.0f, std::cos(e.x / 2)};
    const VelmoEngine::Quaternion qy{0.0f, std::sin(e.y / 2), 0.0f, std::cos(e.y / 2)};
    const VelmoEngine::Quaternion qz{0.0f, 0.0f, std::sin(e.z / 2), std::cos(e.z / 2)};
    return FollowMultiply(FollowMultiply(qy, qx), qz);
}

// Brings an angle into 0 to just under 2π. std::fmod keeps the sign of its argument, so a negative
// remainder is shifted up by a full turn: -0.1 becomes about 6.183. A result within 1e-6 of a full
// turn becomes 0, so rounding noise such as -1e-7 reads as 0° and not as almost 360°.
inline float FollowWrapRad(double a)
{
    const double full = 2.0 * 3.14159265358979323846;
    a = std::fmod(a, full);
    if (a < 0.0)
        a += full;
    if (a >= full - 1e-6)
        a = 0.0;
    return static_cast<float>(a);
}

// Inverse of FollowFromEulerRad, reading the angles from elements of the rotation matrix, where
// m12 is -sin x. Since asin covers only ±90°, x comes back within 0 to 90° or 270 to 360°, and
// other inputs return as an equivalent triple: (100, 0, 0) in degrees reads as (80, 180, 180). The
// quaternion must have unit length.
inline VelmoEngine::Vector3 FollowToEulerRad(const VelmoEngine::Quaternion& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double m02 = 2 * (x * z + w * y), m12 = 2 * (y * z - w * x), m22 = 1 - 2 * (x * x + y * y);
    const double m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
    // Rounding can push the sine slightly past ±1, where asin would return NaN.
    const double sx = std::fmax(-1.0, std::fmin(1.0, -m12));
    return {FollowWrapRad(std::asin(sx)), FollowWrapRad(std::atan2(m02, m22)), FollowWrapRad(std::atan2(m10, m11))};
}

// Exactly equal, component for component.
inline void ExpectVector(VelmoEngine::Vector3 actual, VelmoEngine::Vector3 expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Owns the fake objects of one test and the engine calls that serve them. A derived fixture that
// overrides SetUp must call this one, or the calls are not registered.
class FollowSceneTest : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        using VelmoEngine::Quaternion;
        using VelmoEngine::Vector3;
        FollowDeltaTime() = 1.0f / 60.0f;
        ec::RegisterEngineCall(ec::Time_get_deltaTime, [] { return FollowDeltaTime(); });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_FromEulerRad,
                               [](const Vector3* e, Quaternion* q) { *q = FollowFromEulerRad(*e); });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_ToEulerRad,
                               [](const Quaternion* q, Vector3* e) { *e = FollowToEulerRad(*q); });
        // The conjugate equals the inverse only for a unit quaternion, so the rotations a test
        // stores must be normalized.
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Inverse,
                               [](const Quaternion* q, Quaternion* r) { *r = Quaternion{-q->x, -q->y, -q->z, q->w}; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position,
                               [](managed::Object* self, Vector3* v) { *v = Of(self)->position; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_position,
                               [](managed::Object* self, const Vector3* v) { Of(self)->position = *v; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localPosition,
                               [](managed::Object* self, Vector3* v) { *v = Of(self)->position; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localPosition,
                               [](managed::Object* self, const Vector3* v) { Of(self)->position = *v; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_rotation,
                               [](managed::Object* self, Quaternion* q) { *q = Of(self)->rotation; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_rotation,
                               [](managed::Object* self, const Quaternion* q) { Of(self)->rotation = *q; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localRotation,
                               [](managed::Object* self, Quaternion* q) { *q = Of(self)->rotation; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localRotation,
                               [](managed::Object* self, const Quaternion* q) { Of(self)->rotation = *q; });
        // These two calls exchange degrees with the scripts while the helpers work in radians,
        // hence the factors 180/π and π/180. Because only the quaternion is stored, an angle set
        // as -10 is read back as about 350.
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localEulerAngles, [](managed::Object* self, Vector3* v) {
            const Vector3 r = FollowToEulerRad(Of(self)->rotation);
            *v = Vector3(r.x * 57.2957802f, r.y * 57.2957802f, r.z * 57.2957802f);
        });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localEulerAngles,
                               [](managed::Object* self, const Vector3* v) {
                                   Of(self)->rotation = FollowFromEulerRad(
                                       Vector3(v->x * 0.0174532924f, v->y * 0.0174532924f, v->z * 0.0174532924f));
                               });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_localScale,
                               [](managed::Object* self, Vector3* v) { *v = Of(self)->scale; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_localScale,
                               [](managed::Object* self, const Vector3* v) { Of(self)->scale = *v; });
        // Faces the point along +z (up is taken as world up).
        ec::RegisterEngineCall(ec::Transform_INTERNAL_CALL_LookAt,
                               [](managed::Object* self, const Vector3* point, const Vector3*) {
                                   // A point above the object needs a negative turn about x, hence
                                   // -dy. From the origin, the point (10, 10, 0) gives atan2(-10,
                                   // 10) = -45° about x and atan2(10, 0) = 90° about y. A point at
                                   // the object's own position gives zero for both, so the
                                   // rotation becomes the identity.
                                   FollowFakeObject* o = Of(self);
                                   const double dx = point->x - o->position.x, dy = point->y - o->position.y,
                                                dz = point->z - o->position.z;
                                   const double flat = std::sqrt(dx * dx + dz * dz);
                                   o->rotation = FollowFromEulerRad(Vector3(static_cast<float>(std::atan2(-dy, flat)),
                                                                            static_cast<float>(std::atan2(dx, dz)),
                                                                            0.0f));
                               });
        ec::RegisterEngineCall(ec::GameObject_get_transform, [](managed::Object* self) {
            return managed::Ref<managed::Object>(Of(self)->transform);
        });
        ec::RegisterEngineCall(ec::Component_InternalGetTransform, [](managed::Object* self) {
            return managed::Ref<managed::Object>(Of(self)->transform);
        });
        ec::RegisterEngineCall(ec::Component_InternalGetGameObject, [](managed::Object* self) {
            return managed::Ref<managed::Object>(Of(self)->gameObject);
        });
        // The requested type is ignored: every lookup answers with the rigid body when
        // hasRigidbody is set and with a null reference otherwise.
        ec::RegisterEngineCall(ec::GameObject_GetComponent, [](managed::Object* self, managed::Object*) {
            FollowFakeObject* o = Of(self);
            return o->hasRigidbody ? managed::Ref<managed::Object>(o->body) : managed::Ref<managed::Object>();
        });
        ec::RegisterEngineCall(ec::Rigidbody_INTERNAL_CALL_MoveRotation,
                               [](managed::Object* self, const Quaternion* q) { Of(self)->movedRotation = *q; });
        ec::RegisterEngineCall(ec::Rigidbody_INTERNAL_CALL_MovePosition,
                               [](managed::Object* self, const Vector3* v) { Of(self)->movedPosition = *v; });
    }

    // Creates a record with its three twins and binds them to it. The body is created for every
    // object, but lookups find it only once the test sets hasRigidbody. The returned reference
    // stays valid as more objects are added.
    FollowFakeObject& AddObject(VelmoEngine::Vector3 position = {})
    {
        auto o = std::make_unique<FollowFakeObject>();
        o->position = position;
        o->transform = managed::New<VelmoEngine::Transform>();
        o->gameObject = managed::New<VelmoEngine::GameObject>();
        o->body = managed::New<VelmoEngine::Rigidbody>();
        Bind(*o->transform, o.get());
        Bind(*o->gameObject, o.get());
        Bind(*o->body, o.get());
        m_Objects.push_back(std::move(o));
        return *m_Objects.back();
    }

    // The test's tween component on the object.
    void Host(FollowFakeObject& o) { Bind(*tween, &o); }

    // Go through the transform's script properties, in degrees, so an angle set and read back has
    // passed through a quaternion. Compare such results with a tolerance.
    static VelmoEngine::Vector3 EulerOf(FollowFakeObject& o) { return o.transform->get_eulerAngles(); }
    static void SetEuler(FollowFakeObject& o, VelmoEngine::Vector3 angles) { o.transform->set_eulerAngles(angles); }

private:
    // Gives each twin its own instance id, counting 2, 4, 6 for the first object's transform, game
    // object and body.
    void Bind(VelmoEngine::Object& twin, FollowFakeObject* o)
    {
        BindTwin(twin, o, m_NextID);
        m_NextID += 2;
    }

    static FollowFakeObject* Of(managed::Object* self) { return FakeNativeOf<FollowFakeObject>(self); }

    // Held by pointer because the twins keep the record's address, which must not change when the
    // vector grows.
    std::vector<std::unique_ptr<FollowFakeObject>> m_Objects;
    int32_t m_NextID = 2;
};

} // namespace Tween::Tests

// Tweens launched on the scene's objects and run frame by frame (the move, path and face tests): translation
// along an object's own axes, components added by class name and woken at once, the object's tween components,
// the clock and destroyed objects recorded.
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Math/RandomCalls.h"

#include "Platform/Managed/Box.h"

namespace Tween::Tests {

// Here the tweens are components that the launched code adds by itself, so the fixture catches
// each one as it is added instead of using the base's tween.
class FollowTweenTest : public FollowSceneTest
{
protected:
    // The component together with the game object it was added to. The game object is a plain
    // pointer, used only for comparison.
    struct Added
    {
        managed::Ref<Tweener> tween;
        managed::Object* gameObject;
    };
    // Static because the engine call fakes capture nothing and so cannot reach the fixture. The
    // same holds for DestroyedObjects.
    static std::vector<Added>& AddedTweens()
    {
        static std::vector<Added> s_Added;
        return s_Added;
    }
    static std::vector<managed::Object*>& DestroyedObjects()
    {
        static std::vector<managed::Object*> s_Destroyed;
        return s_Destroyed;
    }

    void SetUp() override
    {
        FollowSceneTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        using VelmoEngine::Vector3;
        // These three lists outlive a test, so entries left by the previous one would otherwise be
        // found and counted here.
        Tweener::tweenList->Clear();
        AddedTweens().clear();
        DestroyedObjects().clear();
        // Only the rotation is applied; the object's position and scale play no part in a
        // direction.
        ec::RegisterEngineCall(ec::Transform_INTERNAL_CALL_TransformDirection, [](managed::Object* self,
                                                                                  const Vector3* v) {
            return VelmoEngine::Quaternion::op_Multiply(FakeNativeOf<FollowFakeObject>(self)->rotation, *v);
        });
        // Both clocks stand at 0 however many frames are run, and the random integer is the lower
        // bound, so each run gives the same result.
        ec::RegisterEngineCall(ec::Time_get_time, [] { return 0.0f; });
        ec::RegisterEngineCall(ec::Time_get_realtimeSinceStartup, [] { return 0.0f; });
        ec::RegisterEngineCall(ec::Random_RandomRangeInt, [](int32_t min, int32_t) { return min; });
        ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal,
                               [](managed::Object* a, managed::Object* b) { return a == b; });
        // Destroying only records the address. The object stays usable, and the delay is ignored.
        ec::RegisterEngineCall(ec::Object_Destroy,
                               [](managed::Object* obj, float) { DestroyedObjects().push_back(obj); });
        ec::RegisterEngineCall(ec::GameObject_Internal_AddComponentWithType, [](managed::Object* self,
                                                                                 managed::Object*) {
            FollowFakeObject* o = FakeNativeOf<FollowFakeObject>(self);
            managed::Ref<Tweener> component = managed::New<Tweener>();
            // The id is taken before the component is listed, so the first gets 5000 and the
            // second 5002, well above the ids Bind counts up from 2. Binding and listing both come
            // before Awake, so that any engine call made from Awake already finds the object and
            // the component.
            BindTwin(*component, o, 5000 + 2 * static_cast<int32_t>(AddedTweens().size()));
            AddedTweens().push_back({component, self});
            component->Awake();
            return managed::Ref<managed::Object>(component);
        });
        // Answers with the tweens added to this object, in the order they were added. The type and
        // the flags are ignored, and a destroyed tween is still included because Destroy does not
        // remove it from the list.
        ec::RegisterEngineCall(ec::GameObject_GetComponentsInternal,
                               [](managed::Object* self, managed::Object*, bool, bool, bool, bool) {
                                   std::vector<managed::Ref<Tweener>> found;
                                   for (const Added& added : AddedTweens())
                                       if (added.gameObject == self)
                                           found.push_back(added.tween);
                                   auto array = managed::Array<managed::Ref<Tweener>>::Create(
                                       static_cast<int32_t>(found.size()));
                                   for (size_t i = 0; i < found.size(); ++i)
                                       (*array)[static_cast<int32_t>(i)] = found[i];
                                   return managed::Ref<managed::Object>(array);
                               });
    }

    void TearDown() override { Tweener::tweenList->Clear(); }

    // Table keys and boxed values.
    static managed::Ref<managed::Object> K(const char* text)
    {
        return managed::Ref<managed::Object>(managed::String::FromUtf8(text));
    }
    static managed::Ref<managed::Object> V(VelmoEngine::Vector3 v) { return managed::BoxRecord(v); }
    static managed::Ref<managed::Object> F(float f) { return managed::Box(f); }
    static managed::Ref<managed::Object> B(bool b) { return managed::Box(b); }
    static managed::Ref<managed::Hashtable> MakeTable(
        std::initializer_list<std::pair<const char*, managed::Ref<managed::Object>>> entries)
    {
        managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        for (const auto& [key, value] : entries)
            table->Set(K(key), value);
        return table;
    }

    static void ExpectNear(VelmoEngine::Vector3 actual, VelmoEngine::Vector3 expected, float tolerance)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    // Launches the table on the object and runs the start step: the tween is running (or disposed).
    managed::Ref<Tweener> Started(FollowFakeObject& o, managed::Ref<managed::Hashtable> table)
    {
        // The count tells whether the launch added a component. If it did not, the answer is null,
        // so a test that expects a refusal can check for that.
        const size_t before = AddedTweens().size();
        Tweener::Launch(o.gameObject, table);
        if (AddedTweens().size() == before)
            return nullptr;
        managed::Ref<Tweener> started = AddedTweens().back().tween;
        managed::Ref<managed::IEnumerator> routine = started->Start();
        // Runs the start routine to its end at once: whatever it yields is ignored, so no wait
        // takes up any frames.
        while (routine->MoveNext())
        {
        }
        return started;
    }

    static bool WasDestroyed(const Tweener& t)
    {
        for (managed::Object* object : DestroyedObjects())
            if (object == &t)
                return true;
        return false;
    }

    // Frames of the frame time until the tween completes (at most limit); the frame and fixed updates, then the
    // late update, as the player loop calls them. Answers the frames run.
    static int RunToEnd(Tweener& t, int limit = 100000)
    {
        // Completion is looked for only between frames, so all three updates run in the frame that
        // destroys the tween. A tween already destroyed answers 0, and one that never ends answers
        // limit, so a test should check that the result is smaller.
        int frames = 0;
        while (!WasDestroyed(t) && frames < limit)
        {
            t.FixedUpdate();
            t.Update();
            t.LateUpdate();
            ++frames;
        }
        return frames;
    }
};

} // namespace Tween::Tests
