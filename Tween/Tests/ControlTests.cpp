/*
 * Checks the static operations that stop, pause, resume and count tweens, and the building of
 * argument tables from pairs. The tests launch tweens on fake objects; the engine calls behind the
 * operations are registered as lambdas that read and write one static ControlEngine, next to the
 * engine state of the base fixture. Results are then judged by what these two recorded, such as
 * destroyed components, disabled flags and stopped routines. SetUp starts each test with a fresh
 * ControlEngine, but tests that loop over cases on shared state have to reset it, and the tween
 * list, themselves.
 */
#include "Tween/Tests/LifeCycleTestSupport.h"

#include "ScriptApi/Core/MonoBehaviour.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

#include <functional>
#include <set>

namespace Tween::Tests {
namespace {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Transform;

// The engine behind the control operations: enabled flags (enabling calls OnEnable, as the engine does),
// routines stopped by name, objects gone for good, and transform hierarchies.
struct ControlEngine
{
    // Holds the components switched off; one that is not listed counts as enabled, so new tweens
    // need no entry.
    std::set<managed::Object*> disabled;
    // Objects the engine has destroyed while a reference to them is still held. They compare equal
    // to null.
    std::set<managed::Object*> gone;
    std::vector<std::pair<managed::Object*, std::string>> stopped;
    // Keyed by game object, whereas children is keyed by the parent's transform.
    std::map<managed::Object*, Ref<Transform>> transforms;
    std::map<managed::Object*, std::vector<Ref<Transform>>> children;
};

ControlEngine& Control()
{
    static ControlEngine s_Control;
    return s_Control;
}

class ControlTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        Control() = ControlEngine();
        namespace ec = VelmoEngine::EngineCall;
        // A destroyed object equals null but not another destroyed object: with one side null the
        // other has to be null or gone, and with two objects only identity counts.
        ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal, [](managed::Object* a, managed::Object* b) {
            const auto dead = [](managed::Object* o) { return !o || Control().gone.count(o) > 0; };
            if (!a || !b)
                return dead(a) && dead(b);
            return a == b;
        });
        ec::RegisterEngineCall(ec::Behaviour_get_enabled,
                               [](managed::Object* self) { return Control().disabled.count(self) == 0; });
        ec::RegisterEngineCall(ec::Behaviour_set_enabled, [](managed::Object* self, bool value) {
            // Read before the flag changes, because OnEnable must run only on the change from off
            // to on. Enabling a tween that is already enabled calls nothing, and the routine
            // counts in the resume tests rest on that.
            const bool was = Control().disabled.count(self) == 0;
            if (value)
                Control().disabled.erase(self);
            else
                Control().disabled.insert(self);
            if (value && !was)
                if (auto* tween = dynamic_cast<Tweener*>(self))
                    tween->OnEnable();
        });
        ec::RegisterEngineCall(ec::MonoBehaviour_StopCoroutine, [](managed::Object* self, const managed::String* m) {
            Control().stopped.emplace_back(self, m->ToUtf8());
        });
        ec::RegisterEngineCall(ec::GameObject_get_transform, [](managed::Object* self) {
            return Ref<managed::Object>(Control().transforms[self]);
        });
        ec::RegisterEngineCall(ec::Transform_get_childCount, [](managed::Object* self) {
            return static_cast<int32_t>(Control().children[self].size());
        });
        ec::RegisterEngineCall(ec::Transform_GetChild, [](managed::Object* self, int32_t index) {
            return Ref<managed::Object>(Control().children[self].at(static_cast<size_t>(index)));
        });
    }

    void TearDown() override
    {
        LifeCycleTest::TearDown();
        Control() = ControlEngine();
    }

    // An object with a transform, placed under parent when one is given.
    static Ref<GameObject> NewNode(int32_t instanceId, const Ref<GameObject>& parent = nullptr)
    {
        // The object takes instanceId and its transform the number after it, so callers leave a
        // gap between nodes.
        Ref<GameObject> object = NewObject(instanceId);
        Ref<Transform> transform = managed::New<Transform>();
        Bind(*transform, instanceId + 1);
        Control().transforms[object.Get()] = transform;
        Engine().hosts[transform.Get()] = object;
        // The parent must come from NewNode as well, since its transform is looked up here.
        // Children are kept in the order of their creation, on which the depth-first test relies.
        if (parent)
            Control().children[Control().transforms[parent.Get()].Get()].push_back(transform);
        return object;
    }

    // A null argument leaves its key out of the table, which is not the same as passing an empty
    // text.
    static Ref<managed::Hashtable> KindTable(const char* kind, const char* variant, const char* name = nullptr)
    {
        Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        if (kind)
            table->Set(Key(Params::kKind), Text(kind));
        if (variant)
            table->Set(Key(Params::kVariant), Text(variant));
        if (name)
            table->Set(Key(Params::kLabel), Text(name));
        return table;
    }

    static bool Enabled(const Tweener& tween) { return Control().disabled.count(const_cast<Tweener*>(&tween)) == 0; }

    static Ref<managed::String> S(const char* text) { return managed::String::FromUtf8(text); }
};

TEST_F(ControlTest, StopDiscardsEveryTweenAndEmptiesTheList)
{
    Ref<GameObject> a = NewObject(10);
    Ref<GameObject> b = NewObject(20);
    Ref<GameObject> vanished = NewObject(30);
    Ref<Tweener> a1 = LaunchOn(a, KindTable("motion", "toward"));
    Ref<Tweener> b1 = LaunchOn(b, KindTable("growth", "toward"));
    Ref<Tweener> a2 = LaunchOn(a, KindTable("turn", "plus"));
    LaunchOn(vanished, KindTable("motion", "toward"));
    Control().gone.insert(vanished.Get());
    ASSERT_EQ(Tweener::Count(), 4);

    // Five destructions for the four tables: each table stops all tweens of its target, so A gives
    // 2 twice and B gives 1. The vanished target gives none, yet its table must leave the list
    // too.
    Tweener::Stop();
    EXPECT_TRUE(Destroyed(*a1));
    EXPECT_TRUE(Destroyed(*a2));
    EXPECT_TRUE(Destroyed(*b1));
    // The tweens of A are discarded on A's first pass, and again (harmlessly) on its second.
    EXPECT_EQ(Engine().destroyed.size(), 5u);
    EXPECT_EQ(Tweener::Count(), 0);
    EXPECT_TRUE(LoggedErrors().empty());
}

// kind "Motion" + variant "toward": the filter matches a start of "Motiontoward", either side lower-cased.
TEST_F(ControlTest, TheKindFilterMatchesTheStartOfKindAndVariantWithoutRegardToCase)
{
    struct Case
    {
        const char* filter;
        bool matches;
    };
    // The filters are held against "motiontoward". "motiont" reaches over the border between kind
    // and variant and matches; "toward" is in it but not at its start; "motiontowards" is one
    // letter too long, and "motion " has a space where the text goes on with t. The empty filter
    // starts every text.
    for (const Case c : {Case{"motion", true}, Case{"MOTION", true}, Case{"mot", true}, Case{"motiont", true},
                         Case{"MotionToward", true}, Case{"", true}, Case{"motiontowards", false},
                         Case{"toward", false}, Case{"motion ", false}})
    {
        SCOPED_TRACE(c.filter);
        Engine() = LifeCycleEngine();
        Tweener::tweenList->Clear();
        Ref<Tweener> tween = LaunchOn(host, KindTable("Motion", "toward"));
        // The count without a target goes over the tables and the one with a target over
        // components, so the match is checked both ways.
        EXPECT_EQ(Tweener::Count(S(c.filter)), c.matches ? 1 : 0);
        EXPECT_EQ(Tweener::Count(host, S(c.filter)), c.matches ? 1 : 0);
        Tweener::Stop(host, S(c.filter));
        EXPECT_EQ(Destroyed(*tween), c.matches);
    }
}

TEST_F(ControlTest, TheKindFilterTreatsAbsentPartsAsEmptyAndLowersBeyondAscii)
{
    struct Case
    {
        const char* kind;
        const char* variant;
        const char* filter;
        bool matches;
    };
    // "ΚΙΝΗΣΗ" and "Äußer" join and lower to "κινησηäußer", which starts with the filter. A
    // missing variant leaves just "motion", so "motiont" is too long for it.
    for (const Case c : {Case{nullptr, "toward", "toward", true}, Case{"motion", nullptr, "motion", true},
                         Case{"motion", nullptr, "motiont", false}, Case{nullptr, nullptr, "", true},
                         Case{nullptr, nullptr, "m", false}, Case{"ΚΙΝΗΣΗ", "Äußer", "κινησηä", true},
                         Case{"Être", "", "êTRE", true}})
    {
        SCOPED_TRACE(c.filter);
        Engine() = LifeCycleEngine();
        Tweener::tweenList->Clear();
        LaunchOn(host, KindTable(c.kind, c.variant));
        EXPECT_EQ(Tweener::Count(S(c.filter)), c.matches ? 1 : 0);
        EXPECT_EQ(Tweener::Count(host, S(c.filter)), c.matches ? 1 : 0);
    }
}

TEST_F(ControlTest, StopWithAFilterActsOnEveryVariantOfTheKindOnEveryObject)
{
    Ref<GameObject> other = NewObject(11);
    Ref<Tweener> toward = LaunchOn(host, KindTable("motion", "toward"));
    Ref<Tweener> plus = LaunchOn(other, KindTable("motion", "plus"));
    Ref<Tweener> turn = LaunchOn(host, KindTable("turn", "toward"));
    Tweener::Stop(S("motion"));
    EXPECT_TRUE(Destroyed(*toward));
    EXPECT_TRUE(Destroyed(*plus));
    EXPECT_FALSE(Destroyed(*turn));
    ASSERT_EQ(Tweener::Count(), 1);
    EXPECT_EQ(Tweener::Count(S("turn")), 1);
}

TEST_F(ControlTest, TheNameMatchesExactly)
{
    Ref<GameObject> other = NewObject(11);
    Ref<Tweener> swing = LaunchOn(host, KindTable("motion", "toward", "swing"));
    Ref<Tweener> capital = LaunchOn(host, KindTable("motion", "toward", "Swing"));
    Ref<Tweener> unnamed = LaunchOn(host, KindTable("motion", "toward"));
    Ref<Tweener> elsewhere = LaunchOn(other, KindTable("motion", "toward", "swing"));

    // Only host is searched, so the tween of the same name on other stays. Case counts here,
    // unlike in the kind filter, and the tween launched without a name is passed over.
    Tweener::StopByLabel(host, S("swing"));
    EXPECT_TRUE(Destroyed(*swing));
    EXPECT_FALSE(Destroyed(*capital));
    EXPECT_FALSE(Destroyed(*unnamed));
    EXPECT_FALSE(Destroyed(*elsewhere));

    Tweener::StopByLabel(S("swing"));
    EXPECT_TRUE(Destroyed(*elsewhere));
    EXPECT_FALSE(Destroyed(*capital));
    // Four launched less the two stopped: the tables of the stopped tweens have left the list as
    // well.
    EXPECT_EQ(Tweener::Count(), 2);
}

// root > (left > leaf), right: the operations with children walk the hierarchy depth first.
TEST_F(ControlTest, WithChildrenTheWholeHierarchyIsTreatedDepthFirst)
{
    struct Case
    {
        const char* what;
        std::function<void(const Ref<GameObject>&)> stop;
        std::vector<int> discarded;  // indices into root, left, leaf, right
    };
    // In the filter case root and leaf match while left between them does not: a node without a
    // match must not end the walk below it.
    const std::vector<Case> cases = {
        {"object only", [](const Ref<GameObject>& r) { Tweener::Stop(r, false); }, {0}},
        {"with children", [](const Ref<GameObject>& r) { Tweener::Stop(r, true); }, {0, 1, 2, 3}},
        {"filter", [](const Ref<GameObject>& r) { Tweener::Stop(r, S("motion"), true); }, {0, 2}},
        {"name", [](const Ref<GameObject>& r) { Tweener::StopByLabel(r, S("n"), true); }, {1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Engine, Control and the list are shared by the cases and are all reset, so that the tree
        // and the record of destructions begin empty.
        Engine() = LifeCycleEngine();
        Control() = ControlEngine();
        Tweener::tweenList->Clear();
        Ref<GameObject> root = NewNode(100);
        Ref<GameObject> left = NewNode(200, root);
        Ref<GameObject> leaf = NewNode(300, left);
        Ref<GameObject> right = NewNode(400, root);
        std::vector<Ref<Tweener>> tweens = {LaunchOn(root, KindTable("motion", "toward")),
                                            LaunchOn(left, KindTable("turn", "toward", "n")),
                                            LaunchOn(leaf, KindTable("motion", "plus")),
                                            LaunchOn(right, KindTable("turn", "plus", "n"))};
        c.stop(root);
        std::vector<managed::Object*> expected;
        for (int index : c.discarded)
            expected.push_back(tweens[static_cast<size_t>(index)].Get());
        // The order is compared too. Depth first gives root, left, leaf, right; a walk by levels
        // would put right before leaf and fail the second case.
        EXPECT_EQ(Engine().destroyed, expected);
    }
}

TEST_F(ControlTest, PauseAndResumeOnAnObjectTakeTheFilterAndTheHierarchy)
{
    Ref<GameObject> root = NewNode(100);
    Ref<GameObject> child = NewNode(200, root);
    Ref<GameObject> grandchild = NewNode(300, child);
    std::vector<Ref<Tweener>> tweens = {LaunchOn(root, KindTable("motion", "toward")),
                                        LaunchOn(child, KindTable("turn", "toward")),
                                        LaunchOn(grandchild, KindTable("motion", "plus"))};
    // Checks on each call that a paused tween is disabled and any other enabled, before handing
    // back the flags in the order root, child, grandchild.
    const auto paused = [&] {
        std::vector<bool> flags;
        for (const Ref<Tweener>& tween : tweens)
        {
            EXPECT_EQ(tween->paused, !Enabled(*tween));
            flags.push_back(tween->paused);
        }
        return flags;
    };
    Tweener::Pause(root, S("motion"));
    EXPECT_EQ(paused(), (std::vector<bool>{true, false, false}));
    // Root is already paused and must stay so; the turn on the child is passed over, but the
    // grandchild below it is reached.
    Tweener::Pause(root, S("Motion"), true);
    EXPECT_EQ(paused(), (std::vector<bool>{true, false, true}));
    Tweener::Pause(child, true);
    EXPECT_EQ(paused(), (std::vector<bool>{true, true, true}));
    Tweener::Resume(root, S("turn"), true);
    EXPECT_EQ(paused(), (std::vector<bool>{true, false, true}));
    Tweener::Resume(root, S("motion"));
    EXPECT_EQ(paused(), (std::vector<bool>{false, false, true}));
    Tweener::Resume(root, true);
    EXPECT_EQ(paused(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(ControlTest, PausingDuringTheDelayKeepsWhatIsLeftOfItForTheResume)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kStartDelay), managed::Box(1.0f));
    table->Set(Key(Params::kOnBegin), Text("OnBegin"));
    Ref<Tweener> tween = LaunchOn(host, table);
    // Set before the routines run, as the delay is counted from the time DelayRoutine begins, here
    // 2.
    Engine().time = 2.0f;
    Ref<managed::IEnumerator> start = tween->Start();
    ASSERT_TRUE(start->MoveNext());
    // The fake engine records the names of started routines, so the test makes and steps the delay
    // routine by hand.
    Ref<managed::IEnumerator> wait = tween->DelayRoutine();
    ASSERT_TRUE(wait->MoveNext());

    // 0.3 of the 1 second has passed, which leaves 0.7.
    Engine().time = 2.3f;
    Tweener::Pause(host);
    EXPECT_TRUE(tween->paused);
    EXPECT_FALSE(Enabled(*tween));
    EXPECT_FLOAT_EQ(tween->tweenDelay, 0.7f);
    ASSERT_EQ(Control().stopped.size(), 1u);
    EXPECT_EQ(Control().stopped[0].first, tween.Get());
    EXPECT_EQ(Control().stopped[0].second, "DelayRoutine");

    // Paused again: the delay is shortened once only.
    Engine().time = 2.6f;
    // Still counted from 2, a second shortening would take off another 0.6 and leave 0.1.
    Tweener::Pause(host);
    EXPECT_FLOAT_EQ(tween->tweenDelay, 0.7f);
    EXPECT_EQ(Control().stopped.size(), 1u);

    // The time spent paused, from 2.3 to 5, must not count towards the delay. The cleared routine
    // list then shows only what the resume starts.
    Engine().time = 5.0f;
    Engine().routines.clear();
    Tweener::Resume(host);
    EXPECT_TRUE(Enabled(*tween));
    EXPECT_FALSE(tween->paused);
    EXPECT_EQ(Engine().routines, (std::vector<std::string>{"DelayRoutine"}));

    // The restarted routine waits the 0.7 s left, then starts the tween.
    Ref<managed::IEnumerator> rest = tween->DelayRoutine();
    ASSERT_TRUE(rest->MoveNext());
    EXPECT_EQ(tween->delayBegan, 5.0f);
    auto* seconds = dynamic_cast<VelmoEngine::WaitForSeconds*>(rest->Current().Get());
    ASSERT_NE(seconds, nullptr);
    EXPECT_FLOAT_EQ(seconds->m_Seconds, 0.7f);
    EXPECT_FALSE(tween->running);
    // The wait was the routine's only stop: this step starts the tween, sends OnBegin and ends the
    // routine.
    EXPECT_FALSE(rest->MoveNext());
    EXPECT_TRUE(tween->running);
    EXPECT_EQ(MethodsSent(), (std::vector<std::string>{"OnBegin"}));
}

// Paused in the frame of its launch, before its start step: the delay counts from the launch.
TEST_F(ControlTest, PausingBeforeTheStartStepKeepsTheWholeDelay)
{
    // With the clock at 4, a delay start left at 0 would give 1.5 - 4 = -2.5; counted from the
    // launch, nothing has passed and 1.5 stays.
    Engine().time = 4.0f;
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kStartDelay), managed::Box(1.5f));
    Ref<Tweener> tween = LaunchOn(host, table);
    Tweener::Pause(host);
    EXPECT_TRUE(tween->paused);
    EXPECT_FLOAT_EQ(tween->tweenDelay, 1.5f);
}

TEST_F(ControlTest, APausedRunningTweenStandsStillAndGoesOnFromThereOnResume)
{
    Ref<Tweener> tween = LaunchOn(host, ValueTable(0.0f, 8.0f, 1.0f));
    RunStart(*tween);
    // A frame applies the current fraction and then moves it on: the two frames send 0 and 2 and
    // leave 0.5.
    Frame(*tween, 0.25f);
    Frame(*tween, 0.25f);
    Tweener::Pause(S("numeric"));
    EXPECT_TRUE(tween->paused);
    EXPECT_FALSE(Enabled(*tween));
    EXPECT_TRUE(Control().stopped.empty());  // no delay pending
    EXPECT_EQ(tween->fraction, 0.5f);

    Tweener::Resume(S("NUMERIC"));
    EXPECT_TRUE(Enabled(*tween));
    EXPECT_FALSE(tween->paused);
    EXPECT_TRUE(Engine().routines.empty());
    // Goes on at the 0.5 kept through the pause: 8 x 0.5 = 4 is sent, without a jump or a repeated
    // value, and the fraction moves on to 0.75.
    Frame(*tween, 0.25f);
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{0.0f, 2.0f, 4.0f}));
    EXPECT_EQ(tween->fraction, 0.75f);
}

TEST_F(ControlTest, PauseAndResumeWithoutATargetTreatEveryTweenOnce)
{
    Ref<GameObject> other = NewObject(11);
    std::vector<Ref<Tweener>> tweens;
    for (const Ref<GameObject>& target : {host, host, other})
    {
        Ref<managed::Hashtable> table = KindTable("motion", "toward");
        table->Set(Key(Params::kStartDelay), managed::Box(1.0f));
        tweens.push_back(LaunchOn(target, table));
        // The delay routine is not run here, so its starting time is set by hand.
        tweens.back()->delayBegan = 0.0f;
    }
    Engine().time = 0.25f;
    Tweener::Pause();
    for (const Ref<Tweener>& tween : tweens)
    {
        EXPECT_TRUE(tween->paused);
        EXPECT_FALSE(Enabled(*tween));
        EXPECT_EQ(tween->tweenDelay, 0.75f);  // host's two tweens are met twice; shortened once
    }
    EXPECT_EQ(Control().stopped.size(), 3u);

    Tweener::Resume();
    for (const Ref<Tweener>& tween : tweens)
    {
        EXPECT_TRUE(Enabled(*tween));
        EXPECT_FALSE(tween->paused);
        EXPECT_TRUE(tween->resumedFromPause);
    }
    EXPECT_EQ(Engine().routines.size(), 3u);

    // Resuming tweens that are not paused only enables them.
    Tweener::Resume(host, true);
    EXPECT_EQ(Engine().routines.size(), 3u);
    EXPECT_EQ(Tweener::Count(), 3);
}

TEST_F(ControlTest, CountTellsTablesFromComponents)
{
    Ref<GameObject> other = NewObject(11);
    Ref<managed::Hashtable> broken = ValueTable(0.0f, 1.0f, 1.0f);
    // A boxed number where the callback's name should be text makes the start fail, and the failed
    // start destroys the tween but keeps its table.
    broken->Set(Key(Params::kOnBegin), managed::Box(3.0f));
    Ref<Tweener> tween = LaunchOn(host, broken);
    LaunchOn(host, KindTable("motion", "toward"));
    LaunchOn(other, KindTable("motion", "plus"));
    RunStart(*tween);
    ASSERT_TRUE(Destroyed(*tween));
    // The engine carries the destruction out: the component is gone, its table stays.
    Engine().added.erase(Engine().added.begin());
    // Three tables are still listed, but host has one component left. Filters follow the same
    // split: the broken tween is counted without a target and not with one.
    EXPECT_EQ(Tweener::Count(), 3);
    EXPECT_EQ(Tweener::Count(host), 1);
    EXPECT_EQ(Tweener::Count(other), 1);
    EXPECT_EQ(Tweener::Count(S("numeric")), 1);
    EXPECT_EQ(Tweener::Count(host, S("numeric")), 0);
    EXPECT_EQ(Tweener::Count(S("motion")), 2);
}

TEST_F(ControlTest, ADestroyedTargetHasNoTweens)
{
    Ref<Tweener> tween = LaunchOn(host, KindTable("motion", "toward"));
    Control().gone.insert(host.Get());
    Tweener::Stop(host);
    Tweener::Pause(host, true);
    Tweener::Resume(host, S("motion"));
    // A destroyed target is taken quietly as having no tweens, unlike the null target in the next
    // test, which logs. Its component and table are left as they are.
    EXPECT_EQ(Tweener::Count(host), 0);
    EXPECT_FALSE(Destroyed(*tween));
    EXPECT_FALSE(tween->paused);
    EXPECT_TRUE(LoggedErrors().empty());
    EXPECT_EQ(Tweener::Count(), 1);
}

TEST_F(ControlTest, ANullTargetFilterOrNameIsLoggedAndChangesNothing)
{
    // Typed null references, so that each call picks the overload by the type of the argument.
    Ref<GameObject> none;
    Ref<managed::String> noText;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Tweener.Stop", [&] { Tweener::Stop(noText); }},
        {"Tweener.StopByLabel", [&] { Tweener::StopByLabel(noText); }},
        {"Tweener.Stop", [&] { Tweener::Stop(none); }},
        {"Tweener.Stop", [&] { Tweener::Stop(none, true); }},
        {"Tweener.Stop", [&] { Tweener::Stop(host, noText, true); }},
        {"Tweener.StopByLabel", [&] { Tweener::StopByLabel(host, noText); }},
        {"Tweener.StopByLabel", [&] { Tweener::StopByLabel(none, S("n"), true); }},
        {"Tweener.Pause", [&] { Tweener::Pause(noText); }},
        {"Tweener.Pause", [&] { Tweener::Pause(none, S("motion")); }},
        {"Tweener.Resume", [&] { Tweener::Resume(none); }},
        {"Tweener.Resume", [&] { Tweener::Resume(host, noText); }},
        {"Tweener.Count", [&] { EXPECT_EQ(Tweener::Count(noText), 0); }},
        {"Tweener.Count", [&] { EXPECT_EQ(Tweener::Count(none), 0); }},
        {"Tweener.Count", [&] { EXPECT_EQ(Tweener::Count(host, noText), 0); }},
    };
    // Has the kind "motion" and the name "n", so a null taken for an empty filter or for every
    // object would show in the checks after the loop.
    Ref<Tweener> tween = LaunchOn(host, KindTable("motion", "toward", "n"));
    for (const auto& [operation, call] : calls)
    {
        LoggedErrors().clear();
        call();
        ASSERT_EQ(LoggedErrors().size(), 1u) << operation;
        // rfind with position 0 looks only at the start, so this requires the message to open with
        // the operation's name and a colon.
        EXPECT_EQ(LoggedErrors()[0].rfind(std::string(operation) + ":", 0), 0u) << LoggedErrors()[0];
    }
    EXPECT_FALSE(Destroyed(*tween));
    EXPECT_FALSE(tween->paused);
    EXPECT_EQ(Tweener::Count(), 1);
}

TEST_F(ControlTest, HashBuildsATableFromPairs)
{
    using Values = Tweener::HashValues;
    Ref<managed::Hashtable> empty = Tweener::Hash(Values::Create(0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCount(), 0);

    // Six values make three pairs. The null given for target is stored as a value, so its key is
    // present in the table.
    Ref<managed::Hashtable> table =
        Tweener::Hash(Values::Create({Text("duration"), managed::Box(2.0f), Text("name"), Text("swing"),
                                      Text("target"), Ref<managed::Object>()}));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetCount(), 3);
    EXPECT_EQ(managed::Unbox<float>(table->Get(Key("duration")).Get()), 2.0f);
    EXPECT_EQ(static_cast<managed::String*>(table->Get(Key("name")).Get())->ToUtf8(), "swing");
    EXPECT_TRUE(table->ContainsKey(Key("target")));
    EXPECT_TRUE(LoggedErrors().empty());

    // A table made by Hash launches like any other.
    Ref<Tweener> tween = LaunchOn(host, Tweener::Hash(Values::Create({Text("kind"), Text("motion")})));
    ASSERT_TRUE(tween);
    EXPECT_EQ(tween->kindName->ToUtf8(), "motion");
}

TEST_F(ControlTest, HashRefusesWhatIsNoListOfStringKeyedPairs)
{
    using Values = Tweener::HashValues;
    struct Case
    {
        const char* what;
        Ref<Values> values;
        const char* logged;
    };
    // Positions count single values and not pairs, so the number key of the second pair is at 2.
    // An odd number of values is refused as a whole, with no table for the complete pairs.
    for (const Case& c : {Case{"null", nullptr, "null"}, Case{"one value", Values::Create({Text("name")}), "pairs"},
                          Case{"three values", Values::Create({Text("a"), Text("b"), Text("c")}), "got 3"},
                          Case{"number key", Values::Create({Text("a"), Text("b"), managed::Box(1), Text("c")}),
                               "position 2"},
                          Case{"null key", Values::Create({Ref<managed::Object>(), Text("b")}), "position 0"}})
    {
        SCOPED_TRACE(c.what);
        LoggedErrors().clear();
        EXPECT_FALSE(Tweener::Hash(c.values));
        ASSERT_EQ(LoggedErrors().size(), 1u);
        EXPECT_NE(LoggedErrors()[0].find("Tweener.Hash"), std::string::npos);
        EXPECT_NE(LoggedErrors()[0].find(c.logged), std::string::npos) << LoggedErrors()[0];
    }

    // A repeated key is the table's own error, raised to the caller.
    EXPECT_THROW(Tweener::Hash(Values::Create({Text("name"), Text("a"), Text("name"), Text("b")})),
                 managed::ThrownException);
}

TEST_F(ControlTest, ScriptsSeeEveryOverload)
{
    const managed::Class* klass = managed::ClassOf<Tweener>();
    struct Case
    {
        const char* name;
        std::vector<int> arities;
    };
    // The lookup goes by name and number of arguments, so overloads with the same number, such as
    // the two-argument forms of Stop, are covered by one hit.
    for (const Case& c : {Case{"Stop", {0, 1, 2, 3}}, Case{"StopByLabel", {1, 2, 3}}, Case{"Pause", {0, 1, 2, 3}},
                          Case{"Resume", {0, 1, 2, 3}}, Case{"Count", {0, 1, 2}}, Case{"Hash", {1}}})
        for (int arity : c.arities)
            EXPECT_NE(klass->FindMethod(c.name, arity, managed::kMethodStaticOnly), nullptr) << c.name << arity;
}

} // namespace
} // namespace Tween::Tests
