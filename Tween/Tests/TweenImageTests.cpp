/*
 * Checks the tween kit as scripts see it, by looking classes, fields and methods up by name in the
 * managed image. The first test compares the declarations found there with the C++ classes; the
 * second calls members by name and compares the results with known values. Both rely on the
 * fixture's set-up, which registers the image before anything is looked up and makes a fresh tween
 * for each test.
 */
#include "Tween/Tests/TweenTestSupport.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Testing/CallByName.h"

using managed::Ref;
using managed::Value;
using Tween::Tweener;
using Tween::Tests::TweenTest;
using VelmoEngine::Vector3;

// Scripts reach the kit by class and member name.
TEST_F(TweenTest, ImageDeclaresTheComponentAndItsNestedTypes)
{
    const managed::Image* image = managed::Image::Find(Tween::kTweenImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* klass = image->FindClass("", "Tweener");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, managed::ClassOf<Tweener>());
    EXPECT_EQ(klass->GetParent(), managed::ClassOf<VelmoEngine::MonoBehaviour>());
    for (const char* nested : {"Tweener+EaseType", "Tweener+Defaults", "Tweener+CRSpline"})
        EXPECT_NE(image->FindClass("", nested), nullptr) << nested;

    const managed::Field* easeKind = klass->FindField("easeKind");
    ASSERT_NE(easeKind, nullptr);
    EXPECT_EQ(easeKind->GetTypeClass(), image->FindClass("", "Tweener+EaseType"));
    // Reachable by name, yet neither public nor marked for the serializer: both flags have to be
    // clear.
    EXPECT_FALSE(easeKind->GetFlags() & (managed::kFieldPublic | managed::kFieldSerializeField));

    EXPECT_NE(klass->FindMethod("SelectEasing", 0, managed::kMethodInstanceOnly), nullptr);
    EXPECT_NE(klass->FindMethod("shortestTurn", 3, managed::kMethodInstanceOnly), nullptr);
    EXPECT_NE(klass->FindMethod("recoilCurve", 2, managed::kMethodInstanceOnly), nullptr);
    EXPECT_NE(klass->FindMethod("MakeControlPoints", 1, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("CurvePoint", 2, managed::kMethodStaticOnly), nullptr);
}

TEST_F(TweenTest, MembersCalledByNameDoWhatTheirFunctionsDo)
{
    tween->easeKind = Tweener::EaseType::BounceOut;
    managed::testing::CallValue(tween.Get(), "SelectEasing");
    EXPECT_TRUE(tween->easeFunction == &Tweener::BounceOut);
    // From 350 to 10 the short way is +20 degrees, not -340, so halfway gives 350 + 10 = 360; the
    // result is not wrapped back to 0.
    EXPECT_EQ(managed::testing::CallValue(tween.Get(), "shortestTurn",
                                          {Value::Float(350.0f), Value::Float(10.0f), Value::Float(0.5f)})
                  .float32,
              360.0f);

    const managed::Class* klass = managed::ClassOf<Tweener>();
    Ref<Tweener::Vector3Array> path = Tweener::Vector3Array::Create({{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    const Value pathArg[] = {Value::FromObject(path)};
    const Value made = managed::testing::CallOn(klass, Value(), "MakeControlPoints", pathArg);
    ASSERT_EQ(made.kind, managed::ValueKind::Object);
    // The control points made above feed straight into CurvePoint: a quarter of the way from x = 0
    // to x = 2 is 0.5. Bytes are compared, so the result has to be exact.
    const Value curveArgs[] = {made, Value::Float(0.25f)};
    EXPECT_EQ(managed::testing::CallForBytes(klass, Value(), "CurvePoint", curveArgs),
              managed::testing::BytesOf(Vector3(0.5f, 0.0f, 0.0f)));

    Ref<Tweener::CRSpline> spline = managed::New<Tweener::CRSpline>(Tweener::MakeControlPoints(path));
    EXPECT_EQ(managed::testing::CallForBytes(spline.Get(), "Interp", std::initializer_list<Value>{Value::Float(0.5f)}),
              managed::testing::BytesOf(Vector3(1.0f, 0.0f, 0.0f)));
}
