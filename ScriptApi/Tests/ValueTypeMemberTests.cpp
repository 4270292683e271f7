// The value types' members called by name through their declarations, each against the C++ member's answer:
// a table per type. Records go in as Record values, come back in the caller's storage; instance members are
// also called on a box of the receiver, which must answer and change alike.
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/GradientCalls.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Matrix4x4Calls.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Math/RandomCalls.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Testing/CallByName.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

using namespace VelmoEngine;
using managed::Value;

namespace value_type_member_tests {

namespace ec = VelmoEngine::EngineCall;

// Wraps a C++ argument as the Value a declared member expects. A record is passed by address and
// not copied, so the variable given must outlive the call; the callers here pass references to
// variables that do.
template <class T>
Value Arg(const T& v)
{
    // The order of the tests matters: bool is an integral type too and would be sent as an Int32
    // if that branch came first. Types with a Get() are references and must be caught before the
    // record case.
    if constexpr (std::is_same_v<T, float>)
        return Value::Float(v);
    else if constexpr (std::is_same_v<T, bool>)
        return Value::Boolean(v);
    else if constexpr (std::is_integral_v<T>)
        return Value::Int32(v);
    else if constexpr (requires { v.Get(); })
        return Value::FromObject(v);
    else
        return Value::Record(const_cast<T*>(&v), managed::ClassOf<T>());
}

// The declared overload of klass's name whose parameters are exactly A...
template <class... A>
const managed::Method* Declared(const managed::Class* klass, const char* name, bool isStatic)
{
    // One class per parameter type. The closing nullptr keeps the array from having no elements
    // when the member takes no parameters; the loop below does not read it.
    const managed::Class* wanted[] = {managed::ClassOf<A>()..., nullptr};
    for (const managed::Method& m : klass->GetMethods())
    {
        // Name, kind and count come first. Vector3, for instance, has a static Scale and one that
        // changes its receiver, so the name alone would not do.
        if (m.GetName() != name || m.IsStatic() != isStatic || m.GetParameterCount() != int(sizeof...(A)))
            continue;
        // Parameter classes must be identical, with no conversions. This is what separates vector
        // times number from number times vector, which agree in name and count.
        bool same = true;
        for (int i = 0; i < int(sizeof...(A)); ++i)
            same = same && m.GetParameterClass(i) == wanted[i];
        if (same)
            return &m;
    }
    // Records a failure without ending the test, so the remaining rows still run. Invoke and
    // OnRecordAndBox accept the null that follows.
    ADD_FAILURE() << klass->GetName() << "." << name << " is not declared";
    return nullptr;
}

// Where a call's R result lands: a record in out, the rest in the result value.
template <class R>
Value StorageFor(R& out)
{
    // A managed reference is a class type in C++ as well, so it is excluded by its Get(); it comes
    // back in the result value like a number does.
    if constexpr (std::is_class_v<R> && !requires { out.Get(); })
        return Value::Record(&out, managed::ClassOf<R>());
    else
        return Value();
}

// Counterpart of StorageFor: moves a number, a flag or a reference from the result value into out.
// For a record there is nothing left to do, because the call has already written into out through
// the pointer it was given. The cast of a reference relies on the declared return type and is not
// checked.
template <class R>
void Read(const Value& result, R& out)
{
    if constexpr (std::is_same_v<R, float>)
        out = result.float32;
    else if constexpr (std::is_same_v<R, bool>)
        out = result.boolean;
    else if constexpr (std::is_integral_v<R>)
        out = static_cast<R>(result.int32);
    else if constexpr (requires { out.Get(); })
        out = R(static_cast<typename managed::detail::RefElement<R>::type*>(result.object.Get()));
}

// Calls a member and returns its answer as the C++ type R. With a null method it returns a default
// R, as Declared has already reported the failure.
template <class R>
R Invoke(const managed::Method* method, const Value& receiver, std::span<const Value> args)
{
    R out{};
    if (!method)
        return out;
    // Must come before the call, since for a record this is where the answer gets written.
    Value result = StorageFor(out);
    // Receives a managed exception; the expectation on the call's success then reports the failure
    // under the member's name.
    managed::Ref<managed::Exception> ex;
    EXPECT_TRUE(method->Invoke(receiver, args, &result, &ex)) << method->GetName();
    Read(result, out);
    return out;
}

// A record member on self and on a box of a copy of self: the box must answer and change alike, self alone
// changing the caller's record. The answer is self's call's.
template <class R, class T>
R OnRecordAndBox(const managed::Method* method, T& self, std::span<const Value> args)
{
    // A variable cannot be void, so members without a result use a bool that is thrown away at the
    // end.
    std::conditional_t<std::is_void_v<R>, bool, R> out{};
    if (method)
    {
        // Runs the member on the record itself and on a box. Passing the address of self is what
        // lets a setter's or constructor's change reach the caller.
        const managed::testing::RecordAndBoxCall call =
            managed::testing::CallOnRecordAndBox(method, &self, args, StorageFor(out));
        EXPECT_TRUE(call.called) << method->GetName();
        // The difference is a text describing where record and box disagree, and empty if they
        // agree.
        EXPECT_EQ(call.difference, "") << method->GetName();
        Read(call.result, out);
    }
    if constexpr (!std::is_void_v<R>)
        return out;
}

// T's static member by name.
template <class R, class T, class... A>
R Static(const char* name, const A&... args)
{
    // The extra empty Value avoids an array without elements for members like get_zero. The span
    // leaves it out, so the member sees exactly the given arguments.
    const Value values[] = {Arg(args)..., Value()};
    // An empty Value serves as the receiver, as a static member has none.
    return Invoke<R>(Declared<A...>(managed::ClassOf<T>(), name, true), Value(), std::span(values, sizeof...(A)));
}

// An instance member by name on the record self (its address: the call may change it), also through a box.
template <class R, class T, class... A>
R On(T& self, const char* name, const A&... args)
{
    // As in Static, the last element is padding outside the span.
    const Value values[] = {Arg(args)..., Value()};
    return OnRecordAndBox<R>(Declared<A...>(managed::ClassOf<T>(), name, false), self, std::span(values, sizeof...(A)));
}

// The declared constructor with parameters A... filling self, and a box of a copy alike.
template <class T, class... A>
void Construct(T& self, const A&... args)
{
    // The constructor is looked up as an instance member named .ctor and runs on a record that
    // already exists, so self's earlier content shows through wherever the constructor fails to
    // write.
    const Value values[] = {Arg(args)..., Value()};
    OnRecordAndBox<void>(Declared<A...>(managed::ClassOf<T>(), ".ctor", false), self, std::span(values, sizeof...(A)));
}

// The same answer: records and floats bit for bit, strings by text, references by identity.
template <class R>
bool Same(const R& a, const R& b)
{
    // Two null strings do not count as the same, so a ToString that returns nothing cannot pass.
    // The byte comparison treats a NaN as equal to itself when the bits match and tells 0 from -0,
    // which == would get the other way round.
    if constexpr (std::is_same_v<R, managed::Ref<managed::String>>)
        return a.Get() && b.Get() && a->ToUtf8() == b->ToUtf8();
    else if constexpr (requires { a.Get(); })
        return a.Get() == b.Get();
    else
        return std::memcmp(&a, &b, sizeof(R)) == 0;
}

// One comparison, kept as a closure so that CheckRows can run it and name it on failure. The
// closures refer to the test's local variables, so they have to run while the test's scope is
// still open.
struct Row
{
    // The member's name as written in the macro. Overloads share it, so a failing op_Multiply can
    // be any of its rows.
    const char* name;
    std::function<bool()> check;
};

// Uses an expectation and not an assertion: a failing row does not hide the ones after it.
void CheckRows(std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        EXPECT_TRUE(row.check()) << row.name;
}

// A row per member: the declared call against the C++ one (T is the type under test).
#define STATIC(R, name, ...)                                                                                        \
    Row{#name, [&] { return Same<R>(Static<R, T>(#name __VA_OPT__(, ) __VA_ARGS__), T::name(__VA_ARGS__)); }}
// The declared call runs on a copy because it is handed a changeable address, while the values
// under test are mostly const. The C++ member is asked on the original, so an unwanted change by
// the first call cannot influence the second.
#define INSTANCE(R, name, self, ...)                                                                                \
    Row{#name, [&] {                                                                                                \
            auto copy = self;                                                                                       \
            return Same<R>(On<R>(copy, #name __VA_OPT__(, ) __VA_ARGS__), self.name(__VA_ARGS__));                 \
        }}
// A member changing its receiver: both copies alike afterwards.
#define MUTATOR(name, self, ...)                                                                                    \
    Row{#name, [&] {                                                                                                \
            auto declared = self, direct = self;                                                                    \
            On<void>(declared, #name __VA_OPT__(, ) __VA_ARGS__);                                                   \
            direct.name(__VA_ARGS__);                                                                               \
            return Same(declared, direct);                                                                          \
        }}

// A constructor overload: the declared one fills the record (and a box of it) as the C++ one builds it.
#define CONSTRUCTOR(T, ...)                                                                                         \
    Row{#T, [&] {                                                                                                   \
            T built{};                                                                                              \
            Construct(built, __VA_ARGS__);                                                                          \
            return Same(built, T(__VA_ARGS__));                                                                     \
        }}

using Text = managed::Ref<managed::String>;
using ObjectRef = managed::Ref<managed::Object>;

// Supplies the engine calls that the value types' members forward to. Apart from these, both sides
// of a row run the same code in this process, so the rows test the declarations: names, parameter
// order, argument passing and results.
class ValueTypeMembers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        // Engine answers made from the arguments, so that a declared call and a direct one are told apart
        // only by what they pass.
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_AngleAxis,
                               [](float angle, const Vector3* axis, Quaternion* q) { *q = {axis->x, axis->y, axis->z, angle}; });
        // The fields are taken alternately from both vectors, so exchanging the two arguments
        // gives another quaternion. The other fakes with several arguments mix them in a similar
        // way.
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_FromToRotation,
                               [](const Vector3* from, const Vector3* to, Quaternion* q) { *q = {from->x, to->y, from->z, to->x}; });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_LookRotation,
                               [](const Vector3* f, const Vector3* up, Quaternion* q) { *q = {f->x, f->y, f->z, up->y}; });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Lerp,
                               [](const Quaternion* a, const Quaternion* b, float t, Quaternion* q) { *q = {a->x, b->y, t, a->w}; });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Inverse,
                               [](const Quaternion* a, Quaternion* q) { *q = {-a->x, -a->y, -a->z, a->w}; });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_ToEulerRad,
                               [](const Quaternion* a, Vector3* v) { *v = {a->w, a->x, a->y}; });
        ec::RegisterEngineCall(ec::Quaternion_INTERNAL_CALL_Internal_FromEulerRad,
                               [](const Vector3* e, Quaternion* q) { *q = {e->x, e->y, e->z, 1.0f}; });
        // One cell per argument: x of the position, y of the rotation and z of the scale, written
        // over an identity matrix. A mixed-up argument would show in its cell.
        ec::RegisterEngineCall(ec::Matrix4x4_INTERNAL_CALL_TRS,
                               [](const Vector3* p, const Quaternion* q, const Vector3* s, Matrix4x4* m) {
                                   *m = Matrix4x4::get_identity();
                                   m->m03 = p->x, m->m13 = q->y, m->m23 = s->z;
                               });
        // Fixed points in place of random ones; otherwise the declared call and the direct one
        // could not give the same answer.
        ec::RegisterEngineCall(ec::Random_get_insideUnitSphere, [](Vector3* v) { *v = {0.25f, -0.5f, 0.125f}; });
        ec::RegisterEngineCall(ec::Random_GetRandomUnitCircle, [](Vector2* v) { *v = {-0.75f, 0.5f}; });
        // Needed although it does nothing: the evaluation test creates a Gradient without a real
        // engine behind it.
        ec::RegisterEngineCall(ec::Gradient_Init, [](managed::Object*) {});
        ec::RegisterEngineCall(ec::Gradient_Cleanup, [](managed::Object*) {});
        ec::RegisterEngineCall(ec::Gradient_Evaluate,
                               [](managed::Object*, float time, Color* c) { *c = {time, 1.0f - time, 0.5f, 1.0f}; });
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
};

// The arguments are named variables of the exact parameter type, because Declared picks an
// overload by the deduced types. The zero vector and the tiny one cover Angle and Normalize where
// there is no usable length to divide by.
TEST_F(ValueTypeMembers, Vector2)
{
    using T = Vector2;
    const T a(1.5f, -2.0f), b(-4.0f, 0.25f), zero(0.0f, 0.0f), tiny(0.000001f, 0.0f);
    const Vector3 v3(7.0f, 8.0f, 9.0f);
    const float t = 0.25f, s = 2.5f;
    const int32_t one = 1;
    // Three objects for Equals: the same value boxed, a box of another type, and null.
    const ObjectRef same = managed::Box(a), other = managed::Box(v3), none;
    CheckRows({
        INSTANCE(float, get_Item, a, one), MUTATOR(set_Item, a, one, s),
        STATIC(T, Lerp, a, b, t), STATIC(T, Scale, a, b), MUTATOR(Normalize, a), MUTATOR(Normalize, tiny),
        INSTANCE(T, get_normalized, a), STATIC(float, Dot, a, b), INSTANCE(float, get_magnitude, a),
        INSTANCE(float, get_sqrMagnitude, a), STATIC(float, SqrMagnitude, a), STATIC(float, Angle, a, b),
        STATIC(float, Angle, a, zero), STATIC(float, Distance, a, b), STATIC(T, Min, a, b), STATIC(T, Max, a, b),
        STATIC(T, get_zero), STATIC(T, get_one), STATIC(T, op_Addition, a, b), STATIC(T, op_Subtraction, a, b),
        STATIC(T, op_UnaryNegation, a), STATIC(T, op_Multiply, a, s), STATIC(T, op_Multiply, s, a),
        STATIC(T, op_Division, a, s), STATIC(bool, op_Equality, a, a), STATIC(bool, op_Equality, a, b),
        STATIC(bool, op_Inequality, a, b), STATIC(T, op_Implicit, v3), STATIC(Vector3, op_Implicit, a),
        INSTANCE(int32_t, GetHashCode, a), INSTANCE(bool, Equals, a, b), INSTANCE(bool, Equals, a, same),
        INSTANCE(bool, Equals, a, other), INSTANCE(bool, Equals, a, none), INSTANCE(Text, ToString, a),
    });
    // Starts out filled with nines, so a constructor that skipped a field would leave a 9 behind.
    T built(9.0f, 9.0f);
    Construct(built, 3.0f, 4.0f);
    EXPECT_TRUE(Same(built, T(3.0f, 4.0f)));
}

// Here the expected answers are written out, where the rows would only show that two routes agree.
// A box of another type is unequal even with matching x and y, a NaN equals a NaN, and 0 equals
// -0.
TEST_F(ValueTypeMembers, Vector2EqualsObjectThroughItsDeclaration)
{
    using T = Vector2;
    struct Case { T self; ObjectRef other; bool equal; };
    const Case cases[] = {
        {T(1, 2), ObjectRef(), false},
        {T(1, 2), managed::Box(Vector3(1, 2, 0)), false},
        {T(1, 2), managed::Box(T(1, 2)), true},
        {T(nan, 0), managed::Box(T(nan, 0)), true},
        {T(0, 0), managed::Box(T(-0.0f, 0)), true},
        {T(1, 2), managed::Box(T(1, 2.5f)), false},
    };
    // Taken by value, since On needs a receiver it may change.
    for (Case c : cases)
        EXPECT_EQ(On<bool>(c.self, "Equals", c.other), c.equal) << c.self.x << ", " << c.self.y;
    // 0 and -0 are equal by the table above and still have different hash codes. The test holds on
    // to this, so a hash that evened out the sign of zero would fail here.
    T zero(0, 0), minusZero(-0.0f, 0);
    EXPECT_NE(On<int32_t>(zero, "GetHashCode"), On<int32_t>(minusZero, "GetHashCode"));
}

// Scale and Normalize exist both as static members that return a result and as members that change
// the receiver, so they appear as STATIC and as MUTATOR rows.
TEST_F(ValueTypeMembers, Vector3)
{
    using T = Vector3;
    // withNaN and near are for the comparisons: one has a component unequal to itself under ==,
    // the other lies 0.000005 from zero.
    const T a(1.0f, 2.0f, 3.0f), b(-4.0f, 0.5f, 2.0f), zero, withNaN(nan, 1.0f, 0.0f), near(0.000005f, 0, 0);
    // past lies beyond the end of the range from 0 to 1, for Lerp's treatment of such a factor.
    const float t = 0.25f, s = 2.5f, past = 2.0f;
    const int32_t two = 2;
    const ObjectRef same = managed::Box(a), other = managed::Box(Vector2(1, 2)), none;
    CheckRows({
        INSTANCE(float, get_Item, a, two), MUTATOR(set_Item, a, two, s), STATIC(T, Lerp, a, b, t),
        STATIC(T, Lerp, a, b, past), STATIC(T, Scale, a, b), MUTATOR(Scale, a, b), STATIC(T, Cross, a, b),
        STATIC(T, Normalize, a), STATIC(T, Normalize, withNaN), MUTATOR(Normalize, a), MUTATOR(Normalize, zero),
        INSTANCE(T, get_normalized, a), STATIC(float, Dot, a, b), STATIC(float, Angle, a, b),
        STATIC(float, Angle, a, zero), STATIC(float, Distance, a, b), STATIC(float, Magnitude, a),
        INSTANCE(float, get_magnitude, a), STATIC(float, SqrMagnitude, a), INSTANCE(float, get_sqrMagnitude, a),
        STATIC(T, Min, a, b), STATIC(T, Max, a, b), STATIC(T, get_zero), STATIC(T, get_one), STATIC(T, get_forward),
        STATIC(T, get_back), STATIC(T, get_up), STATIC(T, get_down), STATIC(T, get_left), STATIC(T, get_right),
        STATIC(T, op_Addition, a, b), STATIC(T, op_Subtraction, a, b), STATIC(T, op_UnaryNegation, a),
        STATIC(T, op_Multiply, a, s), STATIC(T, op_Multiply, s, a), STATIC(T, op_Division, a, s),
        STATIC(bool, op_Equality, zero, near), STATIC(bool, op_Equality, withNaN, withNaN),
        STATIC(bool, op_Inequality, withNaN, withNaN), STATIC(bool, op_Inequality, a, b),
        INSTANCE(int32_t, GetHashCode, a), INSTANCE(bool, Equals, withNaN, withNaN), INSTANCE(bool, Equals, a, same),
        INSTANCE(bool, Equals, a, other), INSTANCE(bool, Equals, a, none), INSTANCE(Text, ToString, a),
    });
}

// A smaller table, as this type declares fewer members. The check after it covers an absence,
// which a row cannot express: scripts must not find an equality operator by name.
TEST_F(ValueTypeMembers, Vector4)
{
    using T = Vector4;
    const T a(1.0f, 2.0f, 3.0f, 4.0f), b(-1.0f, 0.5f, 2.0f, 8.0f);
    const Vector3 v3(5.0f, 6.0f, 7.0f);
    const float t = 0.75f;
    const ObjectRef same = managed::Box(a), none;
    CheckRows({
        STATIC(T, Lerp, a, b, t), STATIC(float, Dot, a, b), STATIC(float, SqrMagnitude, a),
        STATIC(T, op_Addition, a, b), STATIC(T, op_Subtraction, a, b), STATIC(bool, op_Inequality, a, b),
        STATIC(bool, op_Inequality, a, a), STATIC(T, op_Implicit, v3), INSTANCE(int32_t, GetHashCode, a),
        INSTANCE(bool, Equals, a, b), INSTANCE(bool, Equals, a, same), INSTANCE(bool, Equals, a, none),
        INSTANCE(Text, ToString, a),
    });
    EXPECT_EQ(managed::ClassOf<T>()->FindMethod("op_Equality"), nullptr) << "no == on this type";
}

// Many of these members end in the fake engine calls, so their rows show that arguments arrive in
// the right place and not that the rotation is mathematically right.
TEST_F(ValueTypeMembers, Quaternion)
{
    using T = Quaternion;
    // a is a quarter turn about y: 0.7071 is both the sine and the cosine of half of 90 degrees.
    const T a{0.0f, 0.70710677f, 0.0f, 0.70710677f}, b{0.5f, 0.5f, -0.5f, 0.5f};
    const Vector3 p(1.0f, 2.0f, 3.0f), q(0.0f, 0.0f, 1.0f);
    const float x = 30.0f, y = 45.0f, z = -60.0f, t = 0.5f;
    const ObjectRef same = managed::Box(a), none;
    // op_Multiply and Euler have two overloads each. The product of two quaternions and the turned
    // vector differ in the second parameter's class, the two Euler forms in their number of
    // parameters.
    CheckRows({
        STATIC(T, get_identity), STATIC(float, Dot, a, b), STATIC(T, op_Multiply, a, b),
        STATIC(Vector3, op_Multiply, a, p), STATIC(bool, op_Inequality, a, b), STATIC(bool, op_Inequality, a, a),
        INSTANCE(Vector3, get_eulerAngles, a), STATIC(T, Euler, x, y, z), STATIC(T, Euler, p),
        STATIC(T, AngleAxis, x, p), STATIC(T, FromToRotation, p, q), STATIC(T, LookRotation, p),
        STATIC(T, Lerp, a, b, t), STATIC(T, Inverse, b), STATIC(Vector3, Internal_ToEulerRad, a),
        STATIC(T, Internal_FromEulerRad, p), INSTANCE(int32_t, GetHashCode, b), INSTANCE(bool, Equals, a, b),
        INSTANCE(bool, Equals, a, same), INSTANCE(bool, Equals, a, none), INSTANCE(Text, ToString, b),
    });
    T built{};
    Construct(built, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(Same(built, T{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(ValueTypeMembers, Matrix4x4)
{
    using T = Matrix4x4;
    T m;
    // Walks the sixteen floats from m00 on and gives them the values 0.5 to 8.0. No two cells are
    // alike, so an answer taken from a wrong cell cannot match by chance.
    float* cells = &m.m00;
    for (int i = 0; i < 16; ++i)
        cells[i] = static_cast<float>(i + 1) * 0.5f;
    const T n = T::get_identity();
    const Vector3 p(1.0f, -2.0f, 3.0f), s(2.0f, 2.0f, 2.0f);
    const Quaternion r{0.0f, 0.0f, 0.0f, 1.0f};
    // GetColumn below takes the value of row as its column number; any index from 0 to 3 would
    // serve.
    const int32_t index = 6, row = 2, column = 3;
    const ObjectRef same = managed::Box(m), none;
    // get_Item is declared with one index and with two. The product of m with itself is the
    // telling one, since multiplying by the identity leaves m as it is.
    CheckRows({
        INSTANCE(float, get_Item, m, index), INSTANCE(float, get_Item, m, row, column), INSTANCE(Vector4, GetColumn, m, row),
        INSTANCE(Vector3, MultiplyPoint, m, p), INSTANCE(Vector3, MultiplyPoint3x4, m, p),
        INSTANCE(Vector3, MultiplyVector, m, p), STATIC(T, get_identity), STATIC(T, op_Multiply, m, n),
        STATIC(T, op_Multiply, m, m), STATIC(T, TRS, p, r, s), INSTANCE(int32_t, GetHashCode, m),
        INSTANCE(bool, Equals, m, n), INSTANCE(bool, Equals, m, same), INSTANCE(bool, Equals, m, none),
        INSTANCE(Text, ToString, m),
    });
}

// The conversions run in both directions between Color and Vector4 and between Color and Color32.
// They share the name op_Implicit and are found by their parameter's class on the type that
// declares them.
TEST_F(ValueTypeMembers, Colors)
{
    using T = Color;
    const T a(1.0f, 0.5f, 0.25f, 1.0f), b(0.0f, 0.25f, 1.0f, 0.5f);
    const Vector4 v(0.1f, 0.2f, 0.3f, 0.4f);
    const float t = 0.3f, f = 1.5f;
    const ObjectRef same = managed::Box(a), none;
    const Color32 c32(255, 128, 0, 64);
    CheckRows({
        STATIC(T, get_red), STATIC(T, get_green), STATIC(T, get_blue), STATIC(T, get_white), STATIC(T, get_black),
        STATIC(T, get_yellow), STATIC(T, get_cyan), STATIC(T, get_magenta), STATIC(T, get_gray), STATIC(T, get_clear),
        STATIC(T, Lerp, a, b, t), STATIC(T, op_Addition, a, b), STATIC(T, op_Multiply, a, f),
        STATIC(bool, op_Inequality, a, b), STATIC(Vector4, op_Implicit, a), STATIC(T, op_Implicit, v),
        INSTANCE(int32_t, GetHashCode, a), INSTANCE(bool, Equals, a, b), INSTANCE(bool, Equals, a, same),
        INSTANCE(bool, Equals, a, none), INSTANCE(Text, ToString, a),
    });
    {
        using T = Color32;
        // The row macros look members up on T, so the inner alias points them at Color32 for this
        // block.
        CheckRows({STATIC(T, op_Implicit, a), STATIC(Color, op_Implicit, c32), INSTANCE(Text, ToString, c32)});
    }
    Color built;
    Construct(built, 0.5f, 0.25f, 0.125f);
    EXPECT_TRUE(Same(built, T(0.5f, 0.25f, 0.125f)));
    Color32 built32;
    // Named bytes, because plain literals would be ints and Declared would look for a constructor
    // taking four Int32. Arg still sends a byte as an Int32 value; the parameter's class decides
    // which overload is meant.
    const uint8_t red = 1, green = 2, blue = 3, alpha = 4;
    Construct(built32, red, green, blue, alpha);
    EXPECT_TRUE(Same(built32, Color32(1, 2, 3, 4)));
}

// Setters are compared by the whole record afterwards, so one that also disturbed another field
// would be noticed.
TEST_F(ValueTypeMembers, Rect)
{
    using T = Rect;
    // b has a NaN height, which makes Equals of b with itself a real question. Its other three
    // fields match a.
    const T a(1.0f, 2.0f, 10.0f, 20.0f), b(1.0f, 2.0f, 10.0f, nan);
    const float xmin = -1.0f, ymin = 0.5f, xmax = 4.0f, ymax = 8.0f;
    // a spans 1 to 11 in x and 2 to 22 in y, so the first point lies inside and the second misses
    // by its x of 0.
    const Vector2 inside(5.0f, 5.0f), outside(0.0f, 5.0f);
    // Selects the Contains overload for Vector3; x and y are those of the inside point.
    const Vector3 inside3(5.0f, 5.0f, 100.0f);
    const ObjectRef same = managed::Box(a), none;
    CheckRows({
        STATIC(T, MinMaxRect, xmin, ymin, xmax, ymax), INSTANCE(float, get_x, a), MUTATOR(set_x, a, xmin),
        INSTANCE(float, get_y, a), MUTATOR(set_y, a, ymin), INSTANCE(float, get_width, a), MUTATOR(set_width, a, xmax),
        INSTANCE(float, get_height, a), MUTATOR(set_height, a, ymax), INSTANCE(float, get_xMin, a),
        INSTANCE(float, get_yMin, a), INSTANCE(float, get_xMax, a), INSTANCE(float, get_yMax, a),
        MUTATOR(set_xMin, a, xmin), MUTATOR(set_yMin, a, ymin), MUTATOR(set_xMax, a, xmax), MUTATOR(set_yMax, a, ymax),
        INSTANCE(Vector2, get_center, a), INSTANCE(bool, Contains, a, inside), INSTANCE(bool, Contains, a, outside),
        INSTANCE(bool, Contains, a, inside3), STATIC(bool, op_Inequality, a, b), STATIC(bool, op_Inequality, a, a),
        INSTANCE(int32_t, GetHashCode, a), INSTANCE(bool, Equals, b, b), INSTANCE(bool, Equals, a, same),
        INSTANCE(bool, Equals, a, none), INSTANCE(Text, ToString, a),
    });
    T copy;
    Construct(copy, a);
    EXPECT_TRUE(Same(copy, a));
}

// Several small types share one test. The nested scopes give T a new meaning for each, which the
// row macros depend on.
TEST_F(ValueTypeMembers, BoundsPlanesRaysAndBoneWeights)
{
    // up has length 2, so a plane built from it shows what the constructor does with a normal that
    // is not of unit length.
    const Vector3 center(1.0f, 2.0f, 3.0f), size(4.0f, 6.0f, 8.0f), up(0.0f, 2.0f, 0.0f), point(0.0f, 1.0f, 0.0f);
    // The plane passes through y = 1, so these points at y = 5 and y = -2 lie on opposite sides
    // and GetSide is tried both ways.
    const Vector3 above(3.0f, 5.0f, 0.0f), below(0.0f, -2.0f, 0.0f);
    const float d = 2.5f;
    {
        using T = Bounds;
        const T a(center, size), b(center, center);
        const ObjectRef same = managed::Box(a), none;
        CheckRows({
            INSTANCE(Vector3, get_center, a), INSTANCE(Vector3, get_extents, a), INSTANCE(int32_t, GetHashCode, a),
            INSTANCE(bool, Equals, a, b), INSTANCE(bool, Equals, a, same), INSTANCE(bool, Equals, a, none),
            INSTANCE(Text, ToString, a),
        });
        T built;
        Construct(built, center, size);
        EXPECT_TRUE(Same(built, a));
    }
    {
        using T = Plane;
        const T a(up, point);
        CheckRows({
            INSTANCE(Vector3, get_normal, a), INSTANCE(float, get_distance, a),
            INSTANCE(float, GetDistanceToPoint, a, above), INSTANCE(bool, GetSide, a, above),
            INSTANCE(bool, GetSide, a, below),
        });
    }
    {
        using T = Ray;
        const T a(above, below);
        CheckRows({
            INSTANCE(Vector3, get_origin, a), INSTANCE(Vector3, get_direction, a), INSTANCE(Vector3, GetPoint, a, d),
            INSTANCE(Text, ToString, a),
        });
    }
    {
        using T = BoneWeight;
        T a;
        a.m_Weight0 = 0.5f, a.m_Weight1 = 0.25f, a.m_Weight2 = 0.125f, a.m_Weight3 = 0.125f;
        // Bone 1 appears twice, at the second and fourth place, as an index may be shared by
        // several weights.
        a.m_BoneIndex0 = 3, a.m_BoneIndex1 = 1, a.m_BoneIndex2 = 4, a.m_BoneIndex3 = 1;
        // Left at its defaults, to have something different from a for Equals.
        const T b;
        const ObjectRef same = managed::Box(a), none;
        CheckRows({
            INSTANCE(float, get_weight0, a), INSTANCE(float, get_weight1, a), INSTANCE(float, get_weight2, a),
            INSTANCE(float, get_weight3, a), INSTANCE(int32_t, get_boneIndex0, a), INSTANCE(int32_t, get_boneIndex1, a),
            INSTANCE(int32_t, get_boneIndex2, a), INSTANCE(int32_t, get_boneIndex3, a),
            INSTANCE(int32_t, GetHashCode, a), INSTANCE(bool, Equals, a, b), INSTANCE(bool, Equals, a, same),
            INSTANCE(bool, Equals, a, none),
        });
    }
}

// Constructor overloads compared as a whole with the C++ object. The type is given to the macro
// directly, so one table can mix types without an alias. Vector3 appears twice, with and without
// z.
TEST_F(ValueTypeMembers, Constructors)
{
    const float x = 1.5f, y = -2.0f, z = 0.25f, w = 8.0f;
    const Vector3 up(0.0f, 2.0f, 0.0f), point(1.0f, 1.0f, -1.0f);
    CheckRows({
        CONSTRUCTOR(Vector3, x, y, z), CONSTRUCTOR(Vector3, x, y), CONSTRUCTOR(Vector4, x, y, z, w),
        CONSTRUCTOR(Color, x, y, z, w), CONSTRUCTOR(Rect, x, y, z, w), CONSTRUCTOR(Plane, up, point),
        CONSTRUCTOR(Ray, point, up),
    });
}

TEST_F(ValueTypeMembers, HitsWithoutACollider)
{
    Tests::FakeEngine engine;  // the null test of the collider
    // The collider stays unset. The members that lead on from it to a body or a transform must
    // cope with that, and Same accepts two null references as the same answer.
    RaycastHit hit;
    hit.m_Point = Vector3(1.0f, 2.0f, 3.0f);
    hit.m_Distance = 4.5f;
    RaycastHit2D hit2D;
    {
        using T = RaycastHit;
        CheckRows({
            INSTANCE(Vector3, get_point, hit), INSTANCE(float, get_distance, hit),
            INSTANCE(managed::Ref<Collider>, get_collider, hit), INSTANCE(managed::Ref<Rigidbody>, get_rigidbody, hit),
            INSTANCE(managed::Ref<Transform>, get_transform, hit),
        });
    }
    // No alias is needed for instance members, as On deduces the type from the receiver.
    CheckRows({
        INSTANCE(managed::Ref<Collider2D>, get_collider, hit2D),
        INSTANCE(managed::Ref<Rigidbody2D>, get_rigidbody, hit2D),
    });
}

// The random points are compared through fixed fake answers. Evaluate is called by hand, because
// Gradient is a managed object and not a record, so the record and box helpers do not apply to it.
TEST_F(ValueTypeMembers, RandomPointsAndGradientEvaluate)
{
    {
        using T = Random;
        CheckRows({STATIC(Vector3, get_insideUnitSphere), STATIC(Vector2, get_insideUnitCircle)});
    }
    managed::Ref<Gradient> gradient = managed::New<Gradient>();
    const float time = 0.25f;
    const Value args[] = {Value::Float(time)};
    Value result;  // no storage: the colour comes back boxed
    ASSERT_TRUE(Declared<float>(managed::ClassOf<Gradient>(), "Evaluate", false)
                    ->Invoke(Value::FromObject(gradient), args, &result, nullptr));
    // Gives null if the object is not a box of a Color, hence the assertion before it is read.
    const auto* boxed = static_cast<const Color*>(managed::GetBoxedRecord(result.object.Get(), managed::ClassOf<Color>()));
    ASSERT_NE(boxed, nullptr);
    EXPECT_TRUE(Same(*boxed, gradient->Evaluate(time)));
}

// Covers a parameter passed by reference: the velocity goes in as a reference to the local
// variable, and the managed call has to write its new value there. The direct C++ call gets a
// variable of its own, so both start from 0.
TEST_F(ValueTypeMembers, SmoothDampAngleWritesTheCallersVelocity)
{
    float velocity = 0.0f, expectedVelocity = 0.0f;
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite maximum speed takes the speed limit out of the calculation.
    const Value args[] = {Value::Float(350.0f), Value::Float(10.0f), managed::RefTo(velocity), Value::Float(0.3f),
                          Value::Float(inf), Value::Float(0.02f)};
    Value moved;
    const managed::Method* damp = managed::ClassOf<Mathf>()->FindMethod("SmoothDampAngle", 6);
    ASSERT_NE(damp, nullptr);
    ASSERT_TRUE(damp->Invoke(nullptr, args, &moved));
    EXPECT_TRUE(Same(moved.float32, Mathf::SmoothDampAngle(350.0f, 10.0f, expectedVelocity, 0.3f, inf, 0.02f)));
    EXPECT_TRUE(Same(velocity, expectedVelocity));
    // From 350 to 10 degrees is 20 forward or 340 back. A positive velocity shows that the shorter
    // way was taken, which comparing the two calls alone would not tell.
    EXPECT_GT(velocity, 0.0f);  // the short way round, through 360
}

// A bad index through the declared indexers: the exception comes out, the receiver (a record or a box) is
// untouched.
TEST_F(ValueTypeMembers, BadIndicesRaiseThroughTheDeclarations)
{
    // The cases keep the addresses of these three variables, and rows with the same type share
    // one. They must therefore outlive the table, and a write by one case would still be visible
    // at the end.
    Vector2 v2(1, 2);
    Vector3 v3(1, 2, 3);
    Matrix4x4 m = Matrix4x4::get_identity();
    // The indices lie just outside the range: -1 below it, and 2, 3 or 16 as the first one past
    // the end. The last matrix case has a valid row with a column of 4.
    struct Case { Value receiver; const char* klass; const char* name; std::vector<Value> args; const char* message; };
    const Case cases[] = {
        {Arg(v2), "Vector2", "get_Item", {Value::Int32(2)}, "Invalid Vector2 index!"},
        {Arg(v2), "Vector2", "set_Item", {Value::Int32(-1), Value::Float(9)}, "Invalid Vector2 index!"},
        {Arg(v3), "Vector3", "get_Item", {Value::Int32(-1)}, "Invalid Vector3 index!"},
        {Arg(v3), "Vector3", "set_Item", {Value::Int32(3), Value::Float(9)}, "Invalid Vector3 index!"},
        {Arg(m), "Matrix4x4", "get_Item", {Value::Int32(16)}, "Invalid matrix index!"},
        {Arg(m), "Matrix4x4", "get_Item", {Value::Int32(1), Value::Int32(4)}, "Invalid matrix index!"},
    };
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    for (const Case& c : cases)
    {
        // The number of arguments separates the matrix's get_Item with one index from the one with
        // row and column.
        const managed::Method* method =
            image->FindClass("VelmoEngine", c.klass)->FindMethod(c.name, static_cast<int>(c.args.size()));
        ASSERT_NE(method, nullptr) << c.klass << "." << c.name;
        Value result;
        managed::Ref<managed::Exception> ex;
        // A raised exception makes Invoke return false and comes back through ex. It does not
        // travel on as a C++ exception, so the loop can go on to the next case.
        EXPECT_FALSE(method->Invoke(c.receiver, c.args, &result, &ex));
        ASSERT_NE(ex.Get(), nullptr) << c.klass << "." << c.name;
        EXPECT_EQ(ex->GetClass()->GetFullName(), "System.IndexOutOfRangeException");
        EXPECT_EQ(ex->GetMessageUtf8(), c.message);
        // Repeats the failing call on the record and on a box of it, which must fail in the same
        // way and leave the same content.
        EXPECT_EQ(managed::testing::CallOnRecordAndBox(method, c.receiver.record, c.args).difference, "")
            << c.klass << "." << c.name;
    }
    // Checked after the whole table, so it covers the set_Item cases as well: their value of 9
    // must not have been stored before the index was found to be bad.
    EXPECT_TRUE(Same(v2, Vector2(1, 2)));
    EXPECT_TRUE(Same(v3, Vector3(1, 2, 3)));
    EXPECT_TRUE(Same(m, Matrix4x4::get_identity()));
}

// The row macros end with this file: jumbo units put other tests after it.
#undef STATIC
#undef INSTANCE
#undef MUTATOR
#undef CONSTRUCTOR

} // namespace value_type_member_tests
