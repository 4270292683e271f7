// Managed gradients through the registered bindings: keys in and out, key
// validation before the handle check, and the handle check itself.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Math/Gradient.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/GradientCalls.h"

using managed::Array;
using managed::Ref;
using VelmoEngine::Color;
using ColorKeys = Array<VelmoEngine::GradientColorKey>;
using AlphaKeys = Array<VelmoEngine::GradientAlphaKey>;

namespace
{
// Each test builds a managed gradient, drives it through its setters, getters or Evaluate, and
// then checks either the arrays handed back or the raw bytes of the native object behind the
// handle.
class GradientBindingsTest : public monotest::MonoTest
{
protected:
    Ref<VelmoEngine::Gradient> NewGradient() { return monotest::ConstructScriptObject<VelmoEngine::Gradient>(); }
    // Unqualified Gradient is the native class and VelmoEngine::Gradient the managed one, which is
    // why no using declaration brings in the latter. The handle is dereferenced unchecked, so the
    // gradient must have been made by NewGradient and not by a bare managed::New.
    static const Gradient& Native(const Ref<VelmoEngine::Gradient>& g) { return *static_cast<Gradient*>(g->m_Ptr); }
};

TEST_F(GradientBindingsTest, KeysRoundTripThroughBytesAndSixteenBitTimes)
{
    // The exact float comparisons below work because 51 / 255.0f is stored as byte 51 and read
    // back by the same division. The time 0.3 lies between two steps, as 0.3 * 65535 is about
    // 19660.5, so it cannot survive.
    Ref<VelmoEngine::Gradient> gradient = NewGradient();
    // Bytes over 255 and steps of 1/65535 come back exactly; 0.3 comes back quantised.
    gradient->set_colorKeys(ColorKeys::Create({
        {Color{51 / 255.0f, 0.0f, 1.0f, 0.25f}, 0.0f},
        {Color{1.0f, 200 / 255.0f, 0.0f, 0.0f}, 0.3f},
        {Color{0.0f, 0.0f, 7 / 255.0f, 1.0f}, 1.0f},
    }));
    gradient->set_alphaKeys(AlphaKeys::Create({{0.0f, 0.0f}, {17 / 255.0f, 1000 / 65535.0f}, {1.0f, 1.0f}}));

    Ref<ColorKeys> colors = gradient->get_colorKeys();
    ASSERT_TRUE(colors);
    ASSERT_EQ(colors->GetLength(), 3);
    EXPECT_EQ((*colors)[0].color.r, 51 / 255.0f);
    EXPECT_EQ((*colors)[1].color.g, 200 / 255.0f);
    EXPECT_EQ((*colors)[2].color.b, 7 / 255.0f);
    // The expected step comes from the native quantiser, so the test does not fix which way
    // 19660.5 is rounded. The next check proves that quantising took place at all.
    EXPECT_EQ((*colors)[1].time, QuantizeGradientTime(0.3f) / 65535.0f);
    EXPECT_NE((*colors)[1].time, 0.3f);
    EXPECT_EQ((*colors)[2].time, 1.0f);
    for (const auto& key : colors->AsSpan())
        EXPECT_EQ(key.color.a, 1.0f); // the alpha of colour keys is not kept

    Ref<AlphaKeys> alphas = gradient->get_alphaKeys();
    ASSERT_EQ(alphas->GetLength(), 3);
    EXPECT_EQ((*alphas)[1].alpha, 17 / 255.0f);
    EXPECT_EQ((*alphas)[1].time, 1000 / 65535.0f);

    // SetKeys sets both kinds; Evaluate clamps its time and answers bytes over 255.
    gradient->SetKeys(ColorKeys::Create({{Color{0, 0, 0, 1}, 0.0f}, {Color{1, 1, 1, 1}, 1.0f}}),
                      AlphaKeys::Create({{1.0f, 0.0f}, {51 / 255.0f, 1.0f}}));
    // Three colour keys were set before, so a count of 2 shows that SetKeys replaces the old keys
    // and does not append to them.
    EXPECT_EQ(gradient->get_colorKeys()->GetLength(), 2);
    // Both times lie outside 0 to 1: -3 is answered by the first keys (black, alpha 1) and 7 by
    // the last ones (white, alpha 51/255).
    const Color start = gradient->Evaluate(-3.0f), end = gradient->Evaluate(7.0f);
    EXPECT_EQ(start.r, 0.0f);
    EXPECT_EQ(start.a, 1.0f);
    EXPECT_EQ(end.g, 1.0f);
    EXPECT_EQ(end.a, 51 / 255.0f);
}

TEST_F(GradientBindingsTest, InvalidKeyArraysAreLoggedAndChangeNothing)
{
    // Nine keys are one more than the limit of 8. The arrays are made inside each call, so no case
    // shares an array with another.
    auto nineColors = [] { return ColorKeys::Create(9); };
    auto nineAlphas = [] { return AlphaKeys::Create(9); };
    auto twoColors = [] { return ColorKeys::Create({{Color{1, 0, 0, 1}, 0.0f}, {Color{0, 1, 0, 1}, 1.0f}}); };
    auto twoAlphas = [] { return AlphaKeys::Create({{0.5f, 0.0f}, {0.0f, 1.0f}}); };
    using G = VelmoEngine::Gradient;
    // The rows with two faults fix the order of the checks: nine colours with null alphas report
    // the colour count. Valid colours with nine alphas must be refused as a whole, without the
    // colours being stored first.
    struct Case
    {
        const char* message;
        std::function<void(G&)> call;
    } cases[] = {
        {"Max number of color keys is 8 (given 9)", [&](G& g) { g.set_colorKeys(nineColors()); }},
        {"Max number of alpha keys is 8 (given 9)", [&](G& g) { g.set_alphaKeys(nineAlphas()); }},
        {"SetKeys: Invalid input ColorKey array", [](G& g) { g.set_colorKeys(nullptr); }},
        {"SetKeys: Invalid input AlphaKey array", [](G& g) { g.set_alphaKeys(nullptr); }},
        {"SetKeys: Invalid input ColorKey array", [&](G& g) { g.SetKeys(nullptr, twoAlphas()); }},
        {"SetKeys: Invalid input AlphaKey array", [&](G& g) { g.SetKeys(twoColors(), nullptr); }},
        {"Max number of color keys is 8 (given 9)", [&](G& g) { g.SetKeys(nineColors(), nullptr); }},
        {"Max number of alpha keys is 8 (given 9)", [&](G& g) { g.SetKeys(twoColors(), nineAlphas()); }},
        // An array of the other key class is no key array.
        {"SetKeys: Invalid input ColorKey array",
         [&](G& g) { VelmoEngine::EngineCall::Gradient_set_colorKeys(&g, twoAlphas().Get()); }},
    };
    for (const Case& c : cases)
    {
        Ref<G> gradient = NewGradient();
        // The snapshot is taken with memcpy because an assignment need not carry padding bytes
        // over, and the memcmp below compares those too.
        Gradient before;
        std::memcpy(&before, &Native(gradient), sizeof(Gradient));
        // Opened after the gradient is built and anew for each case, so the count of 1 covers the
        // call under test alone.
        LogCapture log;
        c.call(*gradient);
        EXPECT_TRUE(log.Contains(c.message)) << c.message << " / " << log.Console();
        EXPECT_EQ(log.Count(), 1u) << c.message;
        EXPECT_EQ(std::memcmp(&before, &Native(gradient), sizeof(Gradient)), 0) << c.message;
    }
}

TEST_F(GradientBindingsTest, NullHandleRaisesGetRefAfterKeyValidation)
{
    // Native must not be used on this object, since there is nothing behind its handle.
    Ref<VelmoEngine::Gradient> empty = managed::New<VelmoEngine::Gradient>(); // no constructor: no native
    using G = VelmoEngine::Gradient;
    // The setters get arrays of two keys, which pass validation, so that the calls get as far as
    // the handle check.
    const std::function<void(G&)> calls[] = {
        [](G& g) { g.Evaluate(0.5f); },
        [](G& g) { g.get_colorKeys(); },
        [](G& g) { g.get_alphaKeys(); },
        [](G& g) { g.set_colorKeys(ColorKeys::Create(2)); },
        [](G& g) { g.set_alphaKeys(AlphaKeys::Create(2)); },
        [](G& g) { g.SetKeys(ColorKeys::Create(2), AlphaKeys::Create(2)); },
    };
    for (const auto& call : calls)
    {
        try
        {
            call(*empty);
            // Reached only when the call returned normally. The failure is recorded without
            // leaving the loop, so the remaining calls are still tried.
            ADD_FAILURE() << "not raised";
        }
        catch (const managed::ThrownException& thrown)
        {
            EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "NullReferenceException");
            EXPECT_EQ(thrown.GetException()->GetMessageUtf8(), "GetRef");
        }
    }
    // This is the same object that raised above. No try surrounds the call, so an exception would
    // leave the test body and fail the test.
    LogCapture log;
    empty->set_colorKeys(nullptr); // validation first: logged, nothing raised
    EXPECT_TRUE(log.Contains("SetKeys: Invalid input ColorKey array"));
}
} // namespace
