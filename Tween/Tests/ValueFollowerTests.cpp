// The value, colour, fade and sound followers on a fake scene: the plain value steps, the colour holder and its
// order, the children, the smoothing time, the fade's alpha, the angle-aware sound smoothing, and bad input.

#include "Tween/Tests/ValueSceneSupport.h"

#include "Tween/TweenMessages.h"

#include "ScriptApi/Math/Mathf.h"

#include "Platform/Managed/Exception.h"

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Mathf;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// One smoothing step from rest: the velocity starts at zero and its new value is thrown away.
// Expectations built on it are compared exactly, so they hold for followers that do the same
// arithmetic and carry no velocity from one call to the next.
float Smoothed(float start, float goal, float time)
{
    float velocity = 0.0f;
    return Mathf::SmoothDamp(start, goal, velocity, time);
}

Color SmoothedColor(Color start, Color goal, float time)
{
    return Color(Smoothed(start.r, goal.r, time), Smoothed(start.g, goal.g, time), Smoothed(start.b, goal.b, time),
                 Smoothed(start.a, goal.a, time));
}

class ValueFollowerTest : public ValueSceneTest
{
protected:
    void SetUp() override
    {
        ValueSceneTest::SetUp();
        // The smoothing helpers take no frame time, so a fixed one is set here for the expected
        // and the tested step alike; the value-step test replaces it per case.
        Engine().deltaTime = 1.0f / 60.0f;
    }
};

TEST_F(ValueFollowerTest, TheValueStepsMoveTheSpeedTimesTheFrameTimeOfTheWay)
{
    struct Case
    {
        float current, goal, speed, deltaTime, result;
    };
    // The result is current + (goal - current) × speed × frame time, with no clamping. Row one: 0
    // + 10 × 2 × 0.1 = 2; row three: 0 + 10 × 15 × 0.1 = 15, past the goal of 10. No distance or
    // no speed leaves the value where it is.
    const Case cases[] = {
        {0, 10, 2, 0.1f, 2},
        // speed × frame time 1: there in one call; above 1 past the goal.
        {-4, 6, 5, 0.2f, 6},
        {0, 10, 15, 0.1f, 15},
        {3, 3, 50, 1.0f, 3},
        {10, 0, 0, 0.1f, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        // Has to be set before the first step, since the step functions don't take the frame time
        // as an argument.
        Engine().deltaTime = c.deltaTime;
        EXPECT_EQ(Tweener::FloatStep(c.current, c.goal, c.speed), c.result);
        // The others are the same per component.
        const Vector2 v2 = Tweener::Vector2Step(Vector2(c.current, c.goal), Vector2(c.goal, c.current), c.speed);
        EXPECT_EQ(v2.x, c.result);
        // The second component runs the opposite way, goal to current, so mixed-up components
        // would show.
        EXPECT_EQ(v2.y, Tweener::FloatStep(c.goal, c.current, c.speed));
        const Vector3 v3 = Tweener::Vector3Step(Vector3(c.current, 0, c.goal), Vector3(c.goal, 1, c.current), c.speed);
        EXPECT_EQ(v3.x, c.result);
        EXPECT_EQ(v3.y, Tweener::FloatStep(0, 1, c.speed));
        EXPECT_EQ(v3.z, Tweener::FloatStep(c.goal, c.current, c.speed));
        const Rect r = Tweener::RectStep(Rect(c.current, 0, c.goal, 1), Rect(c.goal, 1, c.current, 0), c.speed);
        EXPECT_EQ(r.x, c.result);
        EXPECT_EQ(r.y, Tweener::FloatStep(0, 1, c.speed));
        EXPECT_EQ(r.width, Tweener::FloatStep(c.goal, c.current, c.speed));
        EXPECT_EQ(r.height, Tweener::FloatStep(1, 0, c.speed));
    }

    // Above 2 each call lands farther from the goal than the last.
    Engine().deltaTime = 0.1f;
    // Speed × frame time is 2.5, so each step turns the distance d into -1.5 d: the value goes 0,
    // 25, -12.5, 43.75 and the distance 10, 15, 22.5, 33.75.
    float value = 0.0f, distance = 10.0f;
    for (int i = 0; i < 4; ++i)
    {
        value = Tweener::FloatStep(value, 10.0f, 25.0f);
        EXPECT_GT(std::fabs(10.0f - value), distance);
        distance = std::fabs(10.0f - value);
    }
}

TEST_F(ValueFollowerTest, TheColourFollowerSmoothsTheFirstHoldersColourTowardItsGoal)
{
    const Color start(0.2f, 0.4f, 0.6f, 0.8f);
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        Color goal;
        float time;
    };
    // The last column is the smoothing time, 0.05 times the duration, with a duration of 1 when
    // the table has none: 4 gives 0.2. An empty table makes the present colour the goal; a tint
    // sets the whole goal and the blue part beside it is ignored; single channels replace only
    // themselves, so green 0.4 and blue 0.6 stay.
    const Case cases[] = {
        {"no goal", {}, start, 0.05f},
        {"tint", {{Params::kTint, B(Color(1, 0, 1, 0))}}, Color(1, 0, 1, 0), 0.05f},
        {"tint over a channel", {{Params::kTint, B(Color(1, 0, 1, 0))}, {Params::kBluePart, B(0.5f)}},
         Color(1, 0, 1, 0), 0.05f},
        {"channels", {{Params::kRedPart, B(1.0f)}, {Params::kAlphaPart, B(0.0f)}}, Color(1, 0.4f, 0.6f, 0), 0.05f},
        {"duration", {{Params::kTint, B(Color(0, 0, 0, 0))}, {Params::kDuration, B(4.0f)}}, Color(0, 0, 0, 0),
         4.0f * 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A renderer before a light: only the renderer's material.
        ValueFakeObject& o = AddObject();
        AddRenderer(o, {start});
        AddLight(o, start);
        Tweener::ColorStep(o.gameObject, Table(c.entries));
        ExpectColor(ColorOf(*o.materials[0]), SmoothedColor(start, c.goal, c.time));
        ExpectColor(o.lightColor, start);
    }
}

TEST_F(ValueFollowerTest, GUIElementsComeBeforeRenderersAndLights)
{
    const Color start(0.5f, 0.5f, 0.5f, 0.5f), goal(1, 1, 1, 1);
    ValueFakeObject& withTexture = AddObject();
    GUITextureStandIn& texture = standIns.NewGUITexture();
    ValueFakeMaterial& unused = AddMaterial("_Color", start);
    AddComponent(withTexture, standIns.NewGUIText(unused.twin).twin);
    AddComponent(withTexture, texture.twin);
    AddLight(withTexture, start);
    Tweener::ColorStep(withTexture.gameObject, goal, 1.0f);
    // The GUI text was added first, but a GUI texture wins.
    ExpectColor(texture.color, SmoothedColor(start, goal, 0.05f));
    ExpectColor(ColorOf(unused), start);

    ValueFakeObject& withText = AddObject();
    ValueFakeMaterial& textMaterial = AddMaterial("_Color", start);
    // The renderer goes in first and still loses, so the kind of component decides here, not the
    // order of adding.
    AddRenderer(withText, {start});
    AddComponent(withText, standIns.NewGUIText(textMaterial.twin).twin);
    Tweener::ColorStep(withText.gameObject, goal, 1.0f);
    ExpectColor(ColorOf(textMaterial), SmoothedColor(start, goal, 0.05f));
    ExpectColor(ColorOf(*withText.materials[0]), start);

    // A GUI text without a material holds no colour: nothing is written, no error, and the renderer is not asked.
    ValueFakeObject& bare = AddObject();
    AddRenderer(bare, {start});
    AddComponent(bare, standIns.NewGUIText().twin);
    Tweener::ColorStep(bare.gameObject, goal, 1.0f);
    ExpectColor(ColorOf(*bare.materials[0]), start);
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(ValueFollowerTest, ChildrenAreTreatedFirstUnlessWithChildrenIsFalse)
{
    // parent (light) → middle (no holder) → leaf (light); parent → second (light).
    std::vector<ValueFakeObject*> written;
    // The handler below captures nothing, so it reaches the local list through a static pointer,
    // which is set anew on each run.
    static std::vector<ValueFakeObject*>* s_Written;
    s_Written = &written;
    namespace ec = VelmoEngine::EngineCall;
    // Replaces the setter registered in SetUp for the rest of this test: it still stores the
    // colour, and also notes the order of writes. The next SetUp registers the plain one again.
    ec::RegisterEngineCall(ec::Light_INTERNAL_set_color, [](managed::Object* self, const Color* color) {
        Of(self)->lightColor = *color;
        s_Written->push_back(Of(self));
    });
    const Color start(0, 0, 0, 0);
    ValueFakeObject& parent = AddObject();
    ValueFakeObject& middle = AddObject();
    ValueFakeObject& leaf = AddObject();
    ValueFakeObject& second = AddObject();
    AddLight(parent, start);
    AddLight(leaf, start);
    AddLight(second, start);
    AddChild(parent, middle);
    AddChild(middle, leaf);
    AddChild(parent, second);

    Tweener::ColorStep(parent.gameObject, Color(1, 1, 1, 1), 1.0f);
    // Depth first, in child order: leaf through middle, then second, then parent. That middle
    // holds no colour doesn't stop the walk to its children.
    EXPECT_EQ(written, (std::vector<ValueFakeObject*>{&leaf, &second, &parent}));
    for (ValueFakeObject* o : {&parent, &leaf, &second})
        ExpectColor(o->lightColor, SmoothedColor(start, Color(1, 1, 1, 1), 0.05f));

    written.clear();
    Tweener::ColorStep(parent.gameObject, Table({{Params::kTint, B(Color(1, 1, 1, 1))},
                                                 {Params::kWithChildren, B(false)}}));
    EXPECT_EQ(written, (std::vector<ValueFakeObject*>{&parent}));
    written.clear();
    // No tint here, so each light's goal is its own colour; the write still happens, which is what
    // lets the three lights be counted.
    Tweener::ColorStep(parent.gameObject, Table({{Params::kWithChildren, B(true)}}));
    EXPECT_EQ(written.size(), 3u);
}

TEST_F(ValueFollowerTest, TheFadeMovesOnlyTheAlphaAndWritesItIntoTheTable)
{
    const Color start(0.2f, 0.4f, 0.6f, 0.8f);
    ValueFakeObject& o = AddObject();
    AddLight(o, start);
    Tweener::FadeStep(o.gameObject, 0.0f, 1.0f);
    ExpectColor(o.lightColor, Color(0.2f, 0.4f, 0.6f, Smoothed(0.8f, 0.0f, 0.05f)));

    // The caller's table gains the alpha channel; a tint in it still comes first.
    ValueFakeObject& p = AddObject();
    AddLight(p, start);
    // The same table serves both calls, which matters: the first call leaves the alpha part in it,
    // and the duration of 2, so a time of 0.1, applies to the second as well.
    Ref<Hashtable> table = Table({{Params::kOpacity, B(1.0f)}, {Params::kDuration, B(2.0f)}});
    Tweener::FadeStep(p.gameObject, table);
    EXPECT_EQ(managed::Unbox<float>(table->Get(Key(Params::kAlphaPart))), 1.0f);
    ExpectColor(p.lightColor, Color(0.2f, 0.4f, 0.6f, Smoothed(0.8f, 1.0f, 0.1f)));
    table->Set(Key(Params::kTint), B(Color(0, 0, 0, 0)));
    Tweener::FadeStep(p.gameObject, table);
    // Red still starts from 0.2 because the first fade moved alpha only; now the added tint pulls
    // it toward 0.
    EXPECT_EQ(p.lightColor.r, Smoothed(0.2f, 0.0f, 0.1f));
}

TEST_F(ValueFollowerTest, TheSoundFollowerSmoothsVolumeAndPitchTheShortWayRound)
{
    auto angle = [](float start, float goal, float time) {
        float velocity = 0.0f;
        return Mathf::SmoothDampAngle(start, goal, velocity, time);
    };
    ValueFakeObject& o = AddObject();
    AudioSourceStandIn& source = standIns.NewSource();
    AddComponent(o, source.twin);
    source.volume = 0.5f;
    Tweener::SoundStep(o.gameObject, 0.0f, 2.0f, 1.0f);
    // Under 180 apart the angle-aware smoothing is the plain one.
    EXPECT_EQ(source.volume, Smoothed(0.5f, 0.0f, 0.05f));
    EXPECT_EQ(source.pitch, Smoothed(1.0f, 2.0f, 0.05f));

    // A goal over 180 away is approached through goal - 360: down, not up.
    source.pitch = 1.0f;
    // From 1 to 300 is 299, more than 180, so the goal acts as 300 - 360 = -60 and the pitch sinks
    // below 1. The duration of 3 gives the time of 0.15. Velocity from the previous call has no
    // part in it, as the expected value starts from zero.
    Tweener::SoundStep(o.gameObject, Table({{Params::kPitchLevel, B(300.0f)}, {Params::kDuration, B(3.0f)}}));
    EXPECT_EQ(source.pitch, angle(1.0f, 300.0f, 0.15f));
    EXPECT_LT(source.pitch, 1.0f);
    EXPECT_EQ(source.volume, Smoothed(0.5f, 0.0f, 0.05f));  // no loudness: stays

    // A given source comes first.
    AudioSourceStandIn& given = standIns.NewSource();
    // The volume is remembered because an earlier call has already moved it; the given source
    // isn't among the object's components, yet it is the one that changes.
    const float volumeBefore = source.volume;
    Tweener::SoundStep(o.gameObject, Table({{Params::kSoundSource, given.twin}, {Params::kLoudness, B(0.0f)}}));
    EXPECT_EQ(given.volume, Smoothed(1.0f, 0.0f, 0.05f));
    EXPECT_EQ(source.volume, volumeBefore);
}

TEST_F(ValueFollowerTest, BadInputLogsOneErrorOrRaisesAndChangesNothing)
{
    ValueFakeObject& o = AddObject();
    AddLight(o, Color(0.5f, 0.5f, 0.5f, 0.5f));
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* error;
    };
    // The object has a light and no audio source, which is what the last row depends on. A fade
    // without an opacity is an error, whereas a colour step without any goal key is not.
    const Case cases[] = {
        {"colour, no target", [] { Tweener::ColorStep(nullptr, Color(), 1.0f); }, Messages::kColorStepNullTarget},
        {"colour, no table", [&] { Tweener::ColorStep(o.gameObject, nullptr); }, Messages::kColorStepNullTable},
        {"fade, no target", [] { Tweener::FadeStep(nullptr, 0.0f, 1.0f); }, Messages::kFadeStepNullTarget},
        {"fade, no table", [&] { Tweener::FadeStep(o.gameObject, nullptr); }, Messages::kFadeStepNullTable},
        {"fade, no alpha", [&] { Tweener::FadeStep(o.gameObject, Table({{Params::kDuration, B(1.0f)}})); },
         Messages::kFadeStepNoOpacity},
        {"sound, no target", [] { Tweener::SoundStep(nullptr, 1.0f, 1.0f, 1.0f); }, Messages::kSoundStepNullTarget},
        {"sound, no table", [&] { Tweener::SoundStep(o.gameObject, nullptr); }, Messages::kSoundStepNullTable},
        {"sound, no source", [&] { Tweener::SoundStep(o.gameObject, 0.0f, 0.0f, 1.0f); },
         Messages::kSoundStepNoSource},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggedErrors().clear();
        c.call();
        EXPECT_EQ(LoggedErrors(), (std::vector<std::string>{c.error}));
        ExpectColor(o.lightColor, Color(0.5f, 0.5f, 0.5f, 0.5f));
    }

    // A given key of another type, or empty, is raised to the caller.
    LoggedErrors().clear();
    EXPECT_THROW(Tweener::ColorStep(o.gameObject, Table({{Params::kTint, B(Vector3(1, 1, 1))}})),
                 managed::ThrownException);
    EXPECT_THROW(Tweener::ColorStep(o.gameObject, Table({{Params::kWithChildren, B(1.0f)}})),
                 managed::ThrownException);
    // A key that is present with a null value isn't treated as absent: without the key FadeStep
    // logs an error, with it the call throws.
    EXPECT_THROW(Tweener::FadeStep(o.gameObject, Table({{Params::kOpacity, Ref<managed::Object>()}})),
                 managed::ThrownException);
    EXPECT_THROW(Tweener::SoundStep(o.gameObject, Table({{Params::kSoundSource, Ref<managed::Object>()}})),
                 managed::ThrownException);
    EXPECT_THROW(Tweener::SoundStep(o.gameObject, Table({{Params::kSoundSource, Text("speaker")}})),
                 managed::ThrownException);
    ExpectColor(o.lightColor, Color(0.5f, 0.5f, 0.5f, 0.5f));
    // Raised errors aren't logged as well, so the caller hears of each one once.
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(ValueFollowerTest, TheFollowersAreDeclaredForScripts)
{
    const managed::Class* klass = managed::ClassOf<Tweener>();
    for (const char* name : {"FloatStep", "Vector2Step", "Vector3Step", "RectStep"})
        EXPECT_NE(klass->FindMethod(name, 3, managed::kMethodStaticOnly), nullptr) << name;
    // The number is the parameter count, which is how the overloads are told apart: 2 for object
    // and table, 3 or 4 for object, plain goals and duration.
    EXPECT_NE(klass->FindMethod("ColorStep", 2, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("ColorStep", 3, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("FadeStep", 2, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("FadeStep", 3, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("SoundStep", 2, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("SoundStep", 4, managed::kMethodStaticOnly), nullptr);
}

} // namespace
} // namespace Tween::Tests
