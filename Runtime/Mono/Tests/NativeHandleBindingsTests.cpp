// Managed curves and gradients own their native records: the parameterless
// constructor makes one, the finalizer frees it.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <algorithm>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/GC.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCurveCalls.h"
#include "ScriptApi/Animation/GradientCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
// Checks that a managed AnimationCurve or Gradient holds its native record in m_Ptr from
// construction until cleanup or finalization. The tests build script objects with
// monotest::ConstructScriptObject, which runs the managed constructor, then inspect the native
// through m_Ptr or call the engine calls directly. The finalizer test swaps both cleanup calls for
// spies that record into the static s_Cleaned. The call table outlives a test, so TearDown
// registers the real bindings again.
class NativeHandleBindingsTest : public monotest::MonoTest
{
protected:
    // Runs even when an ASSERT leaves the test body early, so a spy cannot stay registered for
    // later tests.
    void TearDown() override
    {
        RegisterAnimationCurveBindings(); // the real cleanups back after a spy
        RegisterGradientBindings();
        monotest::MonoTest::TearDown();
    }

    // Static because the spies are lambdas without captures, turned into plain function pointers,
    // and cannot reach the fixture object.
    static inline std::vector<void*> s_Cleaned;
};

TEST_F(NativeHandleBindingsTest, ConstructorsMakeDefaultNatives)
{
    Ref<VelmoEngine::AnimationCurve> curve = monotest::ConstructScriptObject<VelmoEngine::AnimationCurve>();
    ASSERT_TRUE(curve);
    ASSERT_NE(curve->m_Ptr, nullptr);
    // Unqualified AnimationCurve is the engine's native class here; VelmoEngine::AnimationCurve is
    // the managed handle.
    const AnimationCurve& native = *static_cast<AnimationCurve*>(curve->m_Ptr);
    EXPECT_EQ(native.GetKeyCount(), 0);
    EXPECT_EQ(native.m_PreInfinity, kCurveWrapClamp);
    EXPECT_EQ(native.m_PostInfinity, kCurveWrapClamp);

    Ref<VelmoEngine::Gradient> gradient = monotest::ConstructScriptObject<VelmoEngine::Gradient>();
    ASSERT_TRUE(gradient);
    ASSERT_NE(gradient->m_Ptr, nullptr);
    EXPECT_EQ(static_cast<Gradient*>(gradient->m_Ptr)->Evaluate(0.5f), ColorRGBA32(255, 255, 255, 255));
}

TEST_F(NativeHandleBindingsTest, InitWithKeysSortsThemAndCleanupClearsTheHandle)
{
    Ref<VelmoEngine::AnimationCurve> curve = monotest::ConstructScriptObject<VelmoEngine::AnimationCurve>();
    auto keys = managed::Array<VelmoEngine::Keyframe>::Create(3);
    // Out of order on purpose, with value = time * 10: after sorting, key 0 has time 0 and key 2
    // is the one of time 2, value 20.
    const float times[3] = {2.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        (*keys)[i] = VelmoEngine::Keyframe{times[i], times[i] * 10.0f, 0.0f, 0.0f};
    EC::AnimationCurve_Init(curve.Get(), keys.Get()); // replaces the constructor's curve
    // Read only after Init, because the pointer held before it belonged to the curve that Init
    // replaced.
    const AnimationCurve& native = *static_cast<AnimationCurve*>(curve->m_Ptr);
    ASSERT_EQ(native.GetKeyCount(), 3);
    EXPECT_EQ(native.GetKey(0).time, 0.0f);
    EXPECT_EQ(native.GetKey(2).value, 20.0f);

    // With m_Ptr cleared, a later cleanup or the finalizer no longer has the freed address to
    // release again.
    EC::AnimationCurve_Cleanup(curve.Get());
    EXPECT_EQ(curve->m_Ptr, nullptr);
    EC::AnimationCurve_Cleanup(curve.Get()); // nothing left to free
    EC::AnimationCurve_Cleanup(nullptr);
    Ref<VelmoEngine::Gradient> gradient = monotest::ConstructScriptObject<VelmoEngine::Gradient>();
    EC::Gradient_Cleanup(gradient.Get());
    EXPECT_EQ(gradient->m_Ptr, nullptr);
}

TEST_F(NativeHandleBindingsTest, FinalizersCallCleanupWithTheirNative)
{
    managed::RunPendingFinalizers(); // what earlier tests left goes to the real cleanups
    // The spy stands in for the real cleanup, so it must free the record itself after noting its
    // address, or the native would leak.
    EC::RegisterEngineCall(EC::AnimationCurve_Cleanup, +[](managed::Object* self) {
        auto* handle = dynamic_cast<VelmoEngine::AnimationCurve*>(self);
        s_Cleaned.push_back(handle->m_Ptr);
        VELMO_DELETE(static_cast<AnimationCurve*>(handle->m_Ptr), kMemAnimation);
    });
    EC::RegisterEngineCall(EC::Gradient_Cleanup, +[](managed::Object* self) {
        auto* handle = dynamic_cast<VelmoEngine::Gradient*>(self);
        s_Cleaned.push_back(handle->m_Ptr);
        VELMO_DELETE(static_cast<Gradient*>(handle->m_Ptr), kMemDefault);
    });
    s_Cleaned.clear();
    std::vector<void*> natives;
    {
        // The handles live only in this block; once it ends, no Ref here holds them and their
        // finalizers can run.
        Ref<VelmoEngine::AnimationCurve> curve = monotest::ConstructScriptObject<VelmoEngine::AnimationCurve>();
        Ref<VelmoEngine::Gradient> gradient = monotest::ConstructScriptObject<VelmoEngine::Gradient>();
        // Kept as plain addresses, which do not keep the managed objects alive.
        natives = {curve->m_Ptr, gradient->m_Ptr};
        Ref<VelmoEngine::AnimationCurve> unfilled = managed::New<VelmoEngine::AnimationCurve>(); // no constructor run
    }
    managed::RunPendingFinalizers();
    // Both lists are sorted because the order of finalizers is not part of the check. A cleanup
    // call for the unfilled handle would add a third entry and fail the comparison.
    std::sort(natives.begin(), natives.end());
    std::sort(s_Cleaned.begin(), s_Cleaned.end());
    EXPECT_EQ(s_Cleaned, natives); // the unfilled handle released nothing
}
} // namespace
