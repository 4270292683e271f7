// Value-type members called by name through their declarations: record results, receivers, constructors and
// by-reference parameters.
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Platform/Managed/Tests/ErrorCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Value;

namespace record_call_tests {

// Registers the API image before each test, so the registration has to bear being repeated, and
// looks up Vector3 once because a record value is passed together with its class.
class RecordCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        image = managed::Image::Find(kEngineApiImageName);
        ASSERT_NE(image, nullptr);
        vector3 = image->FindClass("VelmoEngine", "Vector3");
        ASSERT_NE(vector3, nullptr);
    }
    // The parameter count picks the overload: Normalize with 0 is the instance method and with 1
    // the static one. A failed lookup is recorded and null is returned; ASSERT cannot be used here
    // because it needs a function that returns void.
    const managed::Method* Find(const char* klass, const char* name, int count)
    {
        const managed::Class* c = image->FindClass("VelmoEngine", klass);
        const managed::Method* m = c ? c->FindMethod(name, count) : nullptr;
        EXPECT_NE(m, nullptr) << klass << "." << name;
        return m;
    }
    managed::Image* image = nullptr;
    const managed::Class* vector3 = nullptr;
};

TEST_F(RecordCalls, ResultsLandInStorageOrBoxed)
{
    const managed::Method* lerp = Find("Vector3", "Lerp", 3);
    Vector3 a(0, 0, 0), b(2, 4, 6);
    const Value args[] = {Value::Record(&a, vector3), Value::Record(&b, vector3), Value::Float(0.5f)};
    Vector3 out;
    // A result that already names a record makes the call write into that storage, so the answer
    // is read from out. Halfway from 0 to 4 is 2.
    Value result = Value::Record(&out, vector3);
    ASSERT_TRUE(lerp->Invoke(nullptr, args, &result));
    EXPECT_EQ(out.y, 2.0f);

    // An empty result value has no storage to offer, so the record comes back in a box and is read
    // through GetBoxedRecord. Halfway from 0 to 6 is 3.
    Value boxed;
    ASSERT_TRUE(lerp->Invoke(nullptr, args, &boxed));
    const auto* copy = static_cast<const Vector3*>(managed::GetBoxedRecord(boxed.object.Get(), vector3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->z, 3.0f);

    // The static Normalize answers a copy; the instance one changes its receiver.
    Vector3 v(3, 0, 4);
    const Value one[] = {Value::Record(&v, vector3)};
    // result still names out, so the normalised copy lands there: (3, 0, 4) has length 5, which
    // makes x 3 / 5 = 0.6, while v keeps its 3.
    ASSERT_TRUE(Find("Vector3", "Normalize", 1)->Invoke(nullptr, one, &result));
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_EQ(v.x, 3.0f);
}

TEST_F(RecordCalls, NormalizeOnABoxChangesOnlyTheBox)
{
    Vector3 v(0, 3, 4);
    // The box holds a copy of v. Normalize turns the copy into (0, 0.6, 0.8) and must leave the
    // local variable as it was.
    managed::Ref<managed::Object> box = managed::BoxRecord(v);
    ASSERT_TRUE(Find("Vector3", "Normalize", 0)->Invoke(box.Get(), {}));
    const auto* inBox = static_cast<const Vector3*>(managed::GetBoxedRecord(box.Get(), vector3));
    EXPECT_FLOAT_EQ(inBox->y, 0.6f);
    EXPECT_FLOAT_EQ(inBox->z, 0.8f);
    EXPECT_EQ(v.y, 3.0f);

    Value magnitude;
    // This goes through the Invoke overload that takes a Value as receiver. A magnitude of 1, not
    // 5, shows that it reads the box as Normalize left it.
    ASSERT_TRUE(Find("Vector3", "get_magnitude", 0)->Invoke(Value::FromObject(box), {}, &magnitude, nullptr));
    EXPECT_FLOAT_EQ(magnitude.float32, 1.0f);
}

// A receiver that is neither a Vector3 record nor a box of one is reported and nothing is called: no exception,
// no result, and the box or record of another class keeps its value. Objects are refused through both Invoke
// overloads.
TEST_F(RecordCalls, ABadReceiverIsReportedAndNotCalled)
{
    // Installs the error handler for the length of the test. The destructor takes it out again
    // even when an ASSERT returns early, so later tests do not report into this capture.
    struct Capture
    {
        Capture() { managed::SetErrorHandler(&managedtest::CaptureError); }
        ~Capture() { managed::SetErrorHandler(nullptr); }
    } capture;
    // Stays untouched as the reference value for the checks at the end; the record and the box
    // each get their own copy of it.
    const Vector2 flat(3, 4);
    Vector2 flatRecord = flat;
    Vector3 scale(2, 2, 2);
    // The bit_cast below needs Vector2 to be 8 bytes, too small for three floats. A Vector3 method
    // that ran on it would reach past its end, which is why the receiver's class has to be tested
    // first.
    const managed::Ref<managed::Object> otherBox = managed::BoxRecord(flat);
    const managed::Ref<managed::Object> boxedInt = managed::Box(int32_t(7));
    const managed::Ref<managed::Object> text = managed::String::FromUtf8("(3.0, 4.0, 0.0)");
    struct Receiver
    {
        const char* what;
        Value value;
        const char* report;
    };
    const Receiver receivers[] = {
        {"a box of Vector2", Value::FromObject(otherBox), "not of the declaring class"},
        {"a boxed Int32", Value::FromObject(boxedInt), "not of the declaring class"},
        {"a string", Value::FromObject(text), "not of the declaring class"},
        {"a Vector2 record", Value::Record(&flatRecord, managed::ClassOf<Vector2>()), "not of the declaring class"},
        {"null", Value(), "null"},
        {"a null record", Value::Record(nullptr, vector3), "null"},
    };
    struct Call
    {
        const char* name;
        std::vector<Value> args;
    };
    // The list mixes methods that change the receiver, one that only reads it and a constructor,
    // since each of them must refuse a bad receiver.
    const Call calls[] = {
        {"Normalize", {}},
        {"Scale", {Value::Record(&scale, vector3)}},
        {"set_Item", {Value::Int32(0), Value::Float(9)}},
        {"get_magnitude", {}},
        {".ctor", {Value::Float(1), Value::Float(2), Value::Float(3)}},
    };
    for (const Call& call : calls)
    {
        const managed::Method* method = Find("Vector3", call.name, static_cast<int>(call.args.size()));
        ASSERT_NE(method, nullptr);
        for (const Receiver& receiver : receivers)
        {
            SCOPED_TRACE(std::string(call.name) + " on " + receiver.what);
            // A record has no object to pass as a pointer, so it is tried through the Value
            // overload alone. Null is no record and goes through both.
            const bool isObject = receiver.value.kind != managed::ValueKind::Record;
            for (int overload = 0; overload < (isObject ? 2 : 1); ++overload)
            {
                // Cleared before each call, so that the count of exactly one below belongs to this
                // call.
                managedtest::g_Errors.clear();
                Value result;
                managed::Ref<managed::Exception> ex;
                const bool called = overload == 0
                                        ? method->Invoke(receiver.value, call.args, &result, &ex)
                                        : method->Invoke(receiver.value.object.Get(), call.args, &result, &ex);
                EXPECT_FALSE(called);
                EXPECT_EQ(ex.Get(), nullptr);
                // The result must still be empty, so a caller cannot take a refused call for one
                // that returned something.
                EXPECT_EQ(result.kind, managed::ValueKind::None);
                ASSERT_EQ(managedtest::g_Errors.size(), 1u);
                EXPECT_NE(managedtest::g_Errors[0].find(std::string("receiver is ") + receiver.report), std::string::npos)
                    << managedtest::g_Errors[0];
            }
        }
    }
    // Comparing the 8 bytes as one integer covers both floats at once and would also notice a
    // changed sign of zero.
    EXPECT_EQ(std::bit_cast<uint64_t>(*managed::Unbox<Vector2>(otherBox)), std::bit_cast<uint64_t>(flat));
    EXPECT_EQ(std::bit_cast<uint64_t>(flatRecord), std::bit_cast<uint64_t>(flat));
    EXPECT_EQ(managed::Unbox<int32_t>(boxedInt), 7);
}

TEST_F(RecordCalls, ConstructorsFillTheRecordAndABadIndexWritesNothing)
{
    Vector3 v(9, 9, 9);
    const Value three[] = {Value::Float(1), Value::Float(2), Value::Float(3)};
    // A constructor called by name fills the storage it is given and creates no object: the nines
    // in v are overwritten in place.
    ASSERT_TRUE(Find("Vector3", ".ctor", 3)->Invoke(Value::Record(&v, vector3), three, nullptr, nullptr));
    EXPECT_EQ(v.z, 3.0f);
    const Value two[] = {Value::Float(5), Value::Float(6)};
    ASSERT_TRUE(Find("Vector3", ".ctor", 2)->Invoke(Value::Record(&v, vector3), two, nullptr, nullptr));
    EXPECT_EQ(v.x, 5.0f);
    // z still held 3 from the call before, so this shows that the two-argument constructor sets it
    // to 0 and does not leave it alone.
    EXPECT_EQ(v.z, 0.0f);

    const managed::Method* set = Find("Vector3", "set_Item", 2);
    const Value inRange[] = {Value::Int32(2), Value::Float(7)};
    ASSERT_TRUE(set->Invoke(Value::Record(&v, vector3), inRange, nullptr, nullptr));
    EXPECT_EQ(v.z, 7.0f);
    // The valid indices are 0 to 2, so 3 is the first one past the end.
    const Value outOfRange[] = {Value::Int32(3), Value::Float(1)};
    managed::Ref<managed::Exception> ex;
    // The managed exception is handed out through ex together with a false return; it does not
    // pass through the test as a C++ exception.
    EXPECT_FALSE(set->Invoke(Value::Record(&v, vector3), outOfRange, nullptr, &ex));
    ASSERT_NE(ex.Get(), nullptr);
    EXPECT_EQ(ex->GetClass()->GetFullName(), "System.IndexOutOfRangeException");
    EXPECT_EQ(ex->GetMessageUtf8(), "Invalid Vector3 index!");
    // The values from the calls before, 5, 6 and 7, must all survive the failed write.
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, 6.0f);
    EXPECT_EQ(v.z, 7.0f);
}

TEST_F(RecordCalls, SmoothDampAndRaycastWriteTheCallersVariables)
{
    float velocity = 0.0f;
    // RefTo passes the variable itself, not its value, so the method can write the new velocity
    // back into it.
    const Value damp[] = {Value::Float(0), Value::Float(10), managed::RefTo(velocity), Value::Float(0.3f),
                          Value::Float(std::numeric_limits<float>::infinity()), Value::Float(0.02f)};
    Value moved;
    ASSERT_TRUE(Find("Mathf", "SmoothDamp", 6)->Invoke(nullptr, damp, &moved));
    float expectedVelocity = 0.0f;
    // The same call made directly in C++, from the same starting velocity of 0, supplies the
    // expected numbers; both ways must agree exactly.
    const float expected = Mathf::SmoothDamp(0, 10, expectedVelocity, 0.3f, std::numeric_limits<float>::infinity(), 0.02f);
    EXPECT_EQ(moved.float32, expected);
    EXPECT_EQ(velocity, expectedVelocity);
    // Without this check the test would also pass if both velocities had stayed at 0.
    EXPECT_GT(velocity, 0.0f);

    // A plain value is refused: before, the velocity was lost and the call reported success.
    float kept = 1.0f;
    const Value plain[] = {Value::Float(0), Value::Float(10), Value::Float(kept), Value::Float(0.3f),
                           Value::Float(1.0f), Value::Float(0.02f)};
    EXPECT_FALSE(Find("Mathf", "SmoothDamp", 6)->Invoke(nullptr, plain, &moved));

    const managed::Class* planeClass = image->FindClass("VelmoEngine", "Plane");
    const managed::Class* rayClass = image->FindClass("VelmoEngine", "Ray");
    Plane plane;
    // The plane goes through the origin facing up, and the ray starts 5 above it pointing straight
    // down, so the distance to the hit is 5.
    Vector3 up(0, 1, 0), origin(0, 0, 0), start(0, 5, 0), down(0, -1, 0);
    const Value planeArgs[] = {Value::Record(&up, vector3), Value::Record(&origin, vector3)};
    ASSERT_TRUE(Find("Plane", ".ctor", 2)->Invoke(Value::Record(&plane, planeClass), planeArgs, nullptr, nullptr));
    Ray ray;
    const Value rayArgs[] = {Value::Record(&start, vector3), Value::Record(&down, vector3)};
    ASSERT_TRUE(Find("Ray", ".ctor", 2)->Invoke(Value::Record(&ray, rayClass), rayArgs, nullptr, nullptr));
    // Starts at -1, a value the cast cannot give here, so a distance that was never written back
    // would show.
    float enter = -1.0f;
    const Value cast[] = {Value::Record(&ray, rayClass), managed::RefTo(enter)};
    Value hit;
    ASSERT_TRUE(Find("Plane", "Raycast", 2)->Invoke(Value::Record(&plane, planeClass), cast, &hit, nullptr));
    EXPECT_TRUE(hit.boolean);
    EXPECT_EQ(enter, 5.0f);
    // On a box of the plane the distance reaches the caller's variable all the same.
    enter = -1.0f;
    ASSERT_TRUE(Find("Plane", "Raycast", 2)->Invoke(Value::FromObject(managed::BoxRecord(plane)), cast, &hit, nullptr));
    EXPECT_EQ(enter, 5.0f);
    EXPECT_EQ(managed::testing::CallOnRecordAndBox(Find("Plane", "Raycast", 2), &plane, cast).difference, "");
}

} // namespace record_call_tests
