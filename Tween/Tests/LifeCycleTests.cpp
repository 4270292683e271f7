/*
 * Takes tweens through launch, start, stepping, completion, looping, disposal and the conflict
 * check, and asserts on the fields, messages, routine names and destroy calls they leave. A
 * typical test builds a table, launches it on host, runs Start and then calls Frame; some write a
 * component's fields directly to reach a state without playing up to it. One timing rule shapes
 * the expected numbers: a frame applies the progress reached by the frame before and then
 * advances, so completion comes one frame after the progress reaches 1.
 */
#include "Tween/Tests/LifeCycleTestSupport.h"

#include "ScriptApi/Core/MonoBehaviour.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"

namespace Tween::Tests {
namespace {

using managed::Ref;

// A tween on another object is launched first, so that the list order and the choice of the right
// table by host both show.
TEST_F(LifeCycleTest, LaunchCompletesTheTableAndTheComponentLoadsItsRecord)
{
    Ref<VelmoEngine::GameObject> other = NewObject(7);
    Ref<managed::Hashtable> older = ValueTable(0.0f, 1.0f, 1.0f);
    LaunchOn(other, older);

    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 2.5f);
    table->Set(Key(Params::kStartDelay), managed::Box(0.75f));
    table->Set(Key(Params::kLabel), Text("swing"));
    // Set before the launch, so that lastRealTime shows the clock was sampled while the component
    // woke.
    Engine().realtime = 3.0f;
    // The first launch has already used up draws, so the counter is put back to make the id
    // predictable.
    Engine().nextRandom = 1;
    Ref<Tweener> tween = LaunchOn(host, table);
    ASSERT_TRUE(tween);

    // Newest first; the same table object.
    ASSERT_EQ(Tweener::tweenList->GetCount(), 2);
    // Pointers are compared here and below: the list and the component hold the caller's own
    // table, so later edits to it reach the tween.
    EXPECT_EQ((*Tweener::tweenList)[0].Get(), table.Get());
    EXPECT_EQ((*Tweener::tweenList)[1].Get(), older.Get());
    EXPECT_EQ(tween->arguments.Get(), table.Get());
    EXPECT_EQ(table->Get(Key(Params::kHost)).Get(), host.Get());
    // Instance id, then alphabet[1] and alphabet[2].
    EXPECT_EQ(tween->tweenId->ToUtf8(), "42bc");
    EXPECT_EQ(tween->kindName->ToUtf8(), Kinds::kNumeric);
    EXPECT_EQ(tween->variantName->ToUtf8(), Kinds::kScalar);
    EXPECT_EQ(tween->tweenName->ToUtf8(), "swing");
    EXPECT_EQ(tween->tweenDuration, 2.5f);
    EXPECT_EQ(tween->tweenDelay, 0.75f);
    EXPECT_EQ(tween->easeKind, Tweener::EaseType::Linear);
    EXPECT_TRUE(tween->easeFunction == &Tweener::Linear);
    EXPECT_EQ(tween->lastRealTime, 3.0f);
    EXPECT_FALSE(tween->usesPhysics);
    EXPECT_EQ(tween->translateSpace, VelmoEngine::Space::Self);
    EXPECT_EQ(tween->loopKind, Tweener::LoopType::None);
    // Launching only loads the record; running waits for Start.
    EXPECT_FALSE(tween->running);
}

// The host entry and the launch target differ on purpose: the table is matched by its host entry,
// not by the object Launch was called with.
TEST_F(LifeCycleTest, AbsentEntriesTakeTheDefaultsAndGivenIdAndHostStay)
{
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    table->Set(Key(Params::kUid), Text("mine"));
    Ref<VelmoEngine::GameObject> elsewhere = NewObject(9);
    table->Set(Key(Params::kHost), Ref<managed::Object>(host));
    Ref<Tweener> tween = LaunchOn(elsewhere, table);
    ASSERT_TRUE(tween);
    // The given entries stay; the host names another object, so this component finds no table of its own,
    // says so, and its Start does nothing.
    EXPECT_EQ(static_cast<managed::String*>(table->Get(Key(Params::kUid)).Get())->ToUtf8(), "mine");
    EXPECT_EQ(table->Get(Key(Params::kHost)).Get(), host.Get());
    EXPECT_FALSE(tween->arguments);
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_NE(LoggedErrors()[0].find("Tweener.LoadTable"), std::string::npos);
    RunStart(*tween);
    EXPECT_FALSE(tween->running);

    // Putting the component on the named object is enough for the same lookup to succeed.
    Engine().hosts[tween.Get()] = host;
    tween->LoadTable();
    EXPECT_EQ(tween->tweenId->ToUtf8(), "mine");
    // Absent names stay null, not empty strings, while duration, delay and ease get values.
    EXPECT_FALSE(tween->kindName);
    EXPECT_FALSE(tween->variantName);
    EXPECT_FALSE(tween->tweenName);
    EXPECT_EQ(tween->tweenDuration, 1.0f);
    EXPECT_EQ(tween->tweenDelay, 0.0f);
    EXPECT_EQ(tween->easeKind, Tweener::EaseType::ExpoOut);
    EXPECT_TRUE(tween->easeFunction == &Tweener::ExpoOut);
}

// The tween is linear from 10 to 20 over one second. Quarter-second frames are exact in binary, so
// the floats can be compared with ==.
TEST_F(LifeCycleTest, ValueTweenRunsFromStartToCompletion)
{
    Ref<managed::Hashtable> table = ValueTable(10.0f, 20.0f, 1.0f);
    table->Set(Key(Params::kOnBegin), Text("OnBegin"));
    table->Set(Key(Params::kOnFinish), Text("OnFinish"));
    Ref<Tweener> tween = LaunchOn(host, table);
    ASSERT_TRUE(tween);
    RunStart(*tween);
    EXPECT_TRUE(tween->running);
    EXPECT_TRUE(Engine().routines.empty());

    for (int i = 0; i < 4; ++i)
        Frame(*tween, 0.25f);
    // Each step applies the previous frame's progress: the first sees 0.
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{10.0f, 12.5f, 15.0f, 17.5f}));
    // The fourth frame brought the progress to 1 after applying 0.75, so the end value has not
    // been sent yet and the tween still runs.
    EXPECT_EQ(tween->fraction, 1.0f);
    EXPECT_TRUE(tween->running);
    EXPECT_FALSE(Destroyed(*tween));

    // The frame after the last step completes: the end value once more, then the finish.
    Frame(*tween, 0.25f);
    EXPECT_FALSE(tween->running);
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{10.0f, 12.5f, 15.0f, 17.5f, 20.0f}));
    EXPECT_EQ(MethodsSent(), (std::vector<std::string>{"OnBegin", "OnValue", "OnValue", "OnValue", "OnValue",
                                                        "OnValue", "OnFinish"}));
    // The table names no callback host, so begin, step and finish all go to the launch target.
    for (const SentMessage& message : Engine().messages)
    {
        EXPECT_EQ(message.receiver, host.Get());
        EXPECT_EQ(message.options, static_cast<int32_t>(VelmoEngine::SendMessageOptions::DontRequireReceiver));
    }
    // Completion drops the table from the list as well as destroying the component.
    EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
    EXPECT_TRUE(Destroyed(*tween));

    // Destroyed later by the engine: further frames do nothing.
    Frame(*tween, 0.25f);
    // One begin, five steps and one finish make 7. The component still exists here, so it is the
    // cleared running flag that keeps Update quiet.
    EXPECT_EQ(Engine().messages.size(), 7u);
}

// The first frame applies progress 0 and then advances by 0.02 / 0.01 = 2. Completion snaps that
// to 1, so 5 is sent and not 3 + 2 * 2 = 7.
TEST_F(LifeCycleTest, ATweenShorterThanAFrameStepsOnceAtZeroThenCompletesAtOne)
{
    Ref<Tweener> tween = LaunchOn(host, ValueTable(3.0f, 5.0f, 0.01f));
    RunStart(*tween);
    Frame(*tween, 0.02f);
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{3.0f}));
    EXPECT_EQ(tween->fraction, 2.0f);  // not clamped
    Frame(*tween, 0.02f);
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{3.0f, 5.0f}));
    EXPECT_EQ(tween->fraction, 1.0f);
    EXPECT_TRUE(Destroyed(*tween));
}

// The pace is turned into a duration at Start, once the two values are known; until then the
// table's own duration stands.
TEST_F(LifeCycleTest, APaceGivesTheValueTweenItsDuration)
{
    Ref<managed::Hashtable> table = ValueTable(8.0f, 2.0f, 1.0f);
    table->Set(Key(Params::kPace), managed::Box(3.0f));
    Ref<Tweener> tween = LaunchOn(host, table);
    EXPECT_EQ(tween->tweenDuration, 1.0f);
    RunStart(*tween);
    EXPECT_EQ(tween->tweenDuration, 2.0f);  // |8 - 2| / 3
    Frame(*tween, 0.5f);
    Frame(*tween, 0.5f);
    // The second frame applies 0.5 / 2 = 0.25 of the way: 8 - 6 * 0.25 = 6.5. With the old
    // duration of 1 it would be 5.
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{8.0f, 6.5f}));
}

// Exactly one half goes to 0 and only more than that goes to 1. Progress outside 0..1 lands on the
// end it passed.
TEST_F(LifeCycleTest, CompletionSnapsTheProgressToTheNearerEnd)
{
    struct Case
    {
        float progress;
        float snapped;
    };
    // 0.5000001f is still above 0.5 as a float, so this pair pins the comparison down as strict.
    for (const Case c : {Case{0.5f, 0.0f}, Case{0.5000001f, 1.0f}, Case{1.3f, 1.0f}, Case{-0.2f, 0.0f},
                         Case{0.49f, 0.0f}})
    {
        SCOPED_TRACE(c.progress);
        // FloatsSent reads the whole record, so the previous case's value has to go first.
        Engine().messages.clear();
        Ref<Tweener> tween = LaunchOn(host, ValueTable(0.0f, 8.0f, 1.0f));
        RunStart(*tween);
        tween->fraction = c.progress;
        tween->CompleteTween();
        EXPECT_EQ(tween->fraction, c.snapped);
        // From 0 to 8 in a straight line, the value sent is 0 or 8 and so shows that the snapped
        // progress was applied.
        EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{8.0f * c.snapped}));
    }
}

TEST_F(LifeCycleTest, APositiveDelayWaitsOnTheDelayRoutine)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kStartDelay), managed::Box(0.5f));
    table->Set(Key(Params::kOnBegin), Text("OnBegin"));
    Ref<Tweener> tween = LaunchOn(host, table);

    // Start is held at its wait rather than drained, so that the state during the delay can be
    // seen.
    Ref<managed::IEnumerator> start = tween->Start();
    EXPECT_TRUE(start->MoveNext());
    EXPECT_EQ(Engine().routines, (std::vector<std::string>{"DelayRoutine"}));
    EXPECT_FALSE(tween->running);

    // The delay routine of the first run only waits: the waiting Start begins the tween.
    Engine().time = 4.0f;
    // The recorded start ran nothing, so the test creates the routine itself; its first step notes
    // the time and yields the wait.
    Ref<managed::IEnumerator> wait = tween->DelayRoutine();
    ASSERT_TRUE(wait->MoveNext());
    EXPECT_EQ(tween->delayBegan, 4.0f);
    auto* seconds = dynamic_cast<VelmoEngine::WaitForSeconds*>(wait->Current().Get());
    ASSERT_NE(seconds, nullptr);
    EXPECT_EQ(seconds->m_Seconds, 0.5f);
    EXPECT_FALSE(wait->MoveNext());
    EXPECT_FALSE(tween->running);

    // Only the second step of Start, taken after the wait, sets running and sends the begin
    // callback.
    EXPECT_FALSE(start->MoveNext());
    EXPECT_TRUE(tween->running);
    EXPECT_EQ(MethodsSent(), (std::vector<std::string>{"OnBegin"}));
}

// After a pause no Start is waiting any more, so the delay routine has to begin the tween itself;
// resumedFromPause is what tells it so.
TEST_F(LifeCycleTest, ReEnablingAPausedTweenWaitsOutTheRemainingDelay)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kStartDelay), managed::Box(0.5f));
    Ref<Tweener> tween = LaunchOn(host, table);

    // Not paused: enabling changes nothing.
    tween->OnEnable();
    EXPECT_TRUE(Engine().routines.empty());

    tween->paused = true;
    // A remainder shorter than the table's 0.5, set by hand. Any value above zero starts the
    // routine again.
    tween->tweenDelay = 0.2f;
    tween->OnEnable();
    EXPECT_FALSE(tween->paused);
    EXPECT_TRUE(tween->resumedFromPause);
    EXPECT_EQ(Engine().routines, (std::vector<std::string>{"DelayRoutine"}));

    Ref<managed::IEnumerator> wait = tween->DelayRoutine();
    ASSERT_TRUE(wait->MoveNext());
    EXPECT_FALSE(wait->MoveNext());
    EXPECT_TRUE(tween->running);
    // The flag is used up by the routine, so a later run of it would only wait again.
    EXPECT_FALSE(tween->resumedFromPause);

    // Paused with no delay left: only the flag clears.
    tween->paused = true;
    tween->tweenDelay = 0.0f;
    tween->OnEnable();
    EXPECT_FALSE(tween->paused);
    // Still the one entry from the first re-enable: no second routine was started.
    EXPECT_EQ(Engine().routines.size(), 1u);
}

// The begin callback has its own host and argument entries; here they send the message to another
// object than the one being tweened.
TEST_F(LifeCycleTest, CallbacksGoToTheirHostWithTheirArgument)
{
    Ref<VelmoEngine::GameObject> listener = NewObject(5);
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kOnBegin), Text("Began"));
    table->Set(Key(Params::kOnBeginHost), Ref<managed::Object>(listener));
    table->Set(Key(Params::kOnBeginArg), Text("left lane"));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    ASSERT_EQ(Engine().messages.size(), 1u);
    EXPECT_EQ(Engine().messages[0].receiver, listener.Get());
    EXPECT_EQ(Engine().messages[0].method, "Began");
    ASSERT_TRUE(Engine().messages[0].value);
    EXPECT_EQ(static_cast<managed::String*>(Engine().messages[0].value.Get())->ToUtf8(), "left lane");

    // Absent key: nothing.
    tween->InvokeCallback(managed::String::FromUtf8(Params::kOnFinish));
    EXPECT_EQ(Engine().messages.size(), 1u);
}

// The flag silences the step callback too, although ValueTable sets one.
TEST_F(LifeCycleTest, AChildsTableSendsNoCallbacks)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 0.5f);
    table->Set(Key(Params::kOnBegin), Text("OnBegin"));
    table->Set(Key(Params::kOnFinish), Text("OnFinish"));
    table->Set(Key(Params::kAsChild), managed::Box(true));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    // With a duration of 0.5 the progress reaches 1 in the second frame, the third completes and
    // the fourth finds the tween stopped.
    for (int i = 0; i < 4; ++i)
        Frame(*tween, 0.25f);
    EXPECT_TRUE(Destroyed(*tween));
    EXPECT_TRUE(Engine().messages.empty());
}

// The error names the offending key. Only the component is destroyed: its table stays in the list,
// unlike after a normal completion.
TEST_F(LifeCycleTest, ACallbackNotGivenAsAStringDestroysTheTweenAndKeepsItsTable)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kOnBegin), managed::Box(3.0f));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_NE(LoggedErrors()[0].find("onbegin"), std::string::npos);
    EXPECT_TRUE(Destroyed(*tween));
    EXPECT_EQ(Tweener::tweenList->GetCount(), 1);
    EXPECT_TRUE(Engine().messages.empty());
}

TEST_F(LifeCycleTest, LoopRestartsFromTheBeginningAndPingPongRunsBack)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 4.0f, 1.0f);
    table->Set(Key(Params::kOnFinish), Text("OnFinish"));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    // The loop kind is written to the component after Start, and progress and elapsed are put at
    // the end, so that CompleteTween can be called straight away.
    tween->loopKind = Tweener::LoopType::Loop;
    tween->fraction = 1.0f;
    tween->elapsed = 1.0f;
    tween->CompleteTween();
    // The end is sent; the loop's step applies the start again (no message); the table stays.
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{4.0f}));
    // A step writes its value to this entry. The message carried 4, but the later step back to the
    // start left 0 here.
    EXPECT_EQ(managed::Unbox<float>(table->Get(Key(Params::kOnStepArg)).Get()), 0.0f);
    EXPECT_EQ(tween->fraction, 0.0f);
    EXPECT_EQ(tween->elapsed, 0.0f);
    // Slot 2 holds the value the last step computed.
    EXPECT_EQ((*tween->floatValues)[2], 0.0f);
    // The restart is only asked for by name; the test runs the routine itself further down.
    EXPECT_EQ(Engine().routines, (std::vector<std::string>{"RestartRoutine"}));
    EXPECT_FALSE(Destroyed(*tween));
    EXPECT_EQ(Tweener::tweenList->GetCount(), 1);
    // The finish callback goes out at the end of a looped pass too, not just when the tween is
    // over.
    EXPECT_EQ(MethodsSent().back(), "OnFinish");

    // Ping-pong keeps the completion value and runs backwards after the restart.
    tween->loopKind = Tweener::LoopType::PingPong;
    tween->fraction = 1.0f;
    tween->elapsed = 1.0f;
    tween->CompleteTween();
    EXPECT_TRUE(tween->reverse);
    // The progress is left at 1 because the backward pass starts there; only the elapsed time goes
    // back to zero.
    EXPECT_EQ(tween->fraction, 1.0f);
    EXPECT_EQ(tween->elapsed, 0.0f);

    // The array is kept for an identity check: a looping start must reuse the prepared values
    // rather than compute them again.
    Ref<managed::Array<float>> prepared = tween->floatValues;
    Ref<managed::IEnumerator> restart = tween->RestartRoutine();
    EXPECT_FALSE(restart->MoveNext());  // no delay: no wait
    EXPECT_TRUE(tween->looping);
    EXPECT_TRUE(tween->running);
    EXPECT_EQ(tween->floatValues.Get(), prepared.Get());  // no second target generation

    Engine().messages.clear();
    Frame(*tween, 0.25f);
    Frame(*tween, 0.25f);
    EXPECT_EQ(tween->fraction, 0.5f);
    // Backwards, the first frame applies 1 and falls to 0.75, the second applies 0.75 and falls to
    // 0.5: values 4 and 3.
    EXPECT_EQ(FloatsSent("OnValue"), (std::vector<float>{4.0f, 3.0f}));
}

// Unlike the first delay routine, this one both waits and begins the tween, since no Start is
// pending behind it. Its first step already notes when the wait began.
TEST_F(LifeCycleTest, RestartRoutineWaitsTheDelay)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kStartDelay), managed::Box(0.3f));
    Ref<Tweener> tween = LaunchOn(host, table);
    Engine().time = 2.0f;
    Ref<managed::IEnumerator> restart = tween->RestartRoutine();
    ASSERT_TRUE(restart->MoveNext());
    EXPECT_EQ(tween->delayBegan, 2.0f);
    EXPECT_FALSE(tween->running);
    EXPECT_FALSE(restart->MoveNext());
    EXPECT_TRUE(tween->looping);
    EXPECT_TRUE(tween->running);
}

// Tables are matched by their id text from the front of the list, so with a shared id it is the
// newest that goes, whichever component is disposed.
TEST_F(LifeCycleTest, DiscardRemovesTheFirstTableOfItsId)
{
    Ref<VelmoEngine::GameObject> other = NewObject(8);
    Ref<managed::Hashtable> first = ValueTable(0.0f, 1.0f, 1.0f);
    Ref<managed::Hashtable> second = ValueTable(0.0f, 1.0f, 1.0f);
    Ref<managed::Hashtable> unrelated = ValueTable(0.0f, 1.0f, 1.0f);
    first->Set(Key(Params::kUid), Text("same"));
    second->Set(Key(Params::kUid), Text("same"));
    unrelated->Set(Key(Params::kUid), Text("else"));
    LaunchOn(other, unrelated);
    Ref<Tweener> a = LaunchOn(host, first);
    LaunchOn(host, second);  // newest first: second, first, unrelated

    a->Dispose();
    ASSERT_EQ(Tweener::tweenList->GetCount(), 2);
    EXPECT_EQ((*Tweener::tweenList)[0].Get(), first.Get());
    EXPECT_EQ((*Tweener::tweenList)[1].Get(), unrelated.Get());
    EXPECT_TRUE(Destroyed(*a));

    // No table of its id is left: only the component goes.
    Engine().destroyed.clear();
    Tweener::tweenList->Clear();
    a->Dispose();
    EXPECT_TRUE(Destroyed(*a));
}

// The step is 1.5 - 1.0 = 0.5 seconds, and 0.5 / 2 = 0.25. lastRealTime then moves up to the
// clock, or the same time would be counted again.
TEST_F(LifeCycleTest, RealTimeAdvancesByTheClockSinceTheLastUpdate)
{
    Ref<Tweener> tween = LaunchOn(host, ValueTable(0.0f, 1.0f, 2.0f));
    RunStart(*tween);
    tween->useRealTime = true;
    Engine().realtime = 1.5f;
    tween->lastRealTime = 1.0f;
    Engine().deltaTime = 0.01f;  // ignored
    tween->AdvanceProgress();
    EXPECT_EQ(tween->elapsed, 0.5f);
    EXPECT_EQ(tween->fraction, 0.25f);
    EXPECT_EQ(tween->lastRealTime, 1.5f);

    // Elapsed time goes on growing in reverse, from 0.5 to 1.0; only the progress is turned round.
    tween->reverse = true;
    Engine().realtime = 2.0f;
    tween->AdvanceProgress();
    EXPECT_EQ(tween->fraction, 0.5f);  // 1 - 1.0 / 2
}

TEST_F(LifeCycleTest, APhysicsTweenStepsOnlyInTheFixedUpdate)
{
    // Has to be set before the launch, because usesPhysics is settled while the component wakes.
    Engine().hasRigidbody = true;
    Ref<Tweener> tween = LaunchOn(host, ValueTable(0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(tween->usesPhysics);
    RunStart(*tween);
    // Update does nothing for this tween, but Frame leaves deltaTime at 0.25, and FixedUpdate
    // advances by that.
    Frame(*tween, 0.25f);
    EXPECT_TRUE(Engine().messages.empty());
    EXPECT_EQ(tween->fraction, 0.0f);
    tween->FixedUpdate();
    EXPECT_EQ(Engine().messages.size(), 1u);
    EXPECT_EQ(tween->fraction, 0.25f);
}

// The bad number is logged once and the tween goes on without a step function, so it still ends
// and is cleaned up.
TEST_F(LifeCycleTest, AnEaseKindOutsideTheTableInstallsNoStep)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
    table->Set(Key(Params::kEasing), managed::Box(static_cast<Tweener::EaseType>(40)));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_NE(LoggedErrors()[0].find("40"), std::string::npos);
    EXPECT_TRUE(tween->applyStep == nullptr);
    // Runs and completes, applying nothing.
    Frame(*tween, 0.6f);
    Frame(*tween, 0.6f);
    Frame(*tween, 0.6f);
    EXPECT_TRUE(Destroyed(*tween));
}

// An unknown kind is no error, unlike an unknown ease: nothing is logged, and the tween just runs
// out its time.
TEST_F(LifeCycleTest, AnUnknownKindRunsWithoutAStep)
{
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 0.5f);
    table->Set(Key(Params::kKind), Text("wobble"));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    EXPECT_TRUE(tween->applyStep == nullptr);
    EXPECT_TRUE(LoggedErrors().empty());
    Frame(*tween, 0.5f);
    Frame(*tween, 0.5f);
    EXPECT_TRUE(Destroyed(*tween));
}

// The step callback is read from the table as it is at each step: a key added to or taken from a running tween's
// table, or another table put in its place, counts from the next step. (No step here writes the table.)
TEST_F(LifeCycleTest, AStepCallbackAddedOrRemovedWhileRunningCountsFromTheNextStep)
{
    // Ten seconds is far more than the five frames below take, so completion cannot add a message
    // of its own.
    Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 10.0f);
    table->Set(Key(Params::kKind), Text("wobble"));
    table->Remove(Key(Params::kOnStep));
    Ref<Tweener> tween = LaunchOn(host, table);
    RunStart(*tween);
    Frame(*tween, 0.25f);
    EXPECT_TRUE(MethodsSent().empty());
    table->Set(Key(Params::kOnStep), Text("Stepped"));
    Frame(*tween, 0.25f);
    Frame(*tween, 0.25f);
    EXPECT_EQ(MethodsSent(), (std::vector<std::string>{"Stepped", "Stepped"}));
    table->Remove(Key(Params::kOnStep));
    Frame(*tween, 0.25f);
    EXPECT_EQ(MethodsSent().size(), 2u);
    // The clone is taken after the key was removed, so its only step callback is the one set here.
    Ref<managed::Hashtable> other = table->Clone();
    other->Set(Key(Params::kOnStep), Text("Other"));
    tween->arguments = other;
    Frame(*tween, 0.25f);
    EXPECT_EQ(MethodsSent(), (std::vector<std::string>{"Stepped", "Stepped", "Other"}));
}

// Launch is where the error surfaces, because the component is woken, and reads its table, inside
// that call.
TEST_F(LifeCycleTest, ATableValueOfAnotherTypeIsRaisedToTheCaller)
{
    struct Case
    {
        const char* key;
        Ref<managed::Object> value;
    };
    // The stored type must match exactly: even the int 2 is refused as a duration rather than
    // converted to a float.
    for (const Case& c : {Case{Params::kDuration, managed::Box(int32_t{2})},
                          Case{Params::kStartDelay, Text("soon")}, Case{Params::kKind, managed::Box(1.0f)},
                          Case{Params::kEasing, managed::Box(1.0f)}})
    {
        SCOPED_TRACE(c.key);
        // Each case starts with an empty list, whatever the throwing launch before it left there.
        Tweener::tweenList->Clear();
        Ref<managed::Hashtable> table = ValueTable(0.0f, 1.0f, 1.0f);
        table->Set(Key(c.key), c.value);
        EXPECT_THROW(Tweener::Launch(host, table), managed::ThrownException);
    }
}

// Each refusal logs one error and comes before the table is listed or a component added, so
// nothing has to be undone.
TEST_F(LifeCycleTest, LaunchRefusesANullTargetOrTable)
{
    Tweener::Launch(nullptr, ValueTable(0.0f, 1.0f, 1.0f));
    Tweener::Launch(host, nullptr);
    EXPECT_EQ(LoggedErrors().size(), 2u);
    EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
    EXPECT_TRUE(Engine().added.empty());
}

// Each launch draws two id characters: past thirty launches in one fixture they still come from the alphabet.
TEST_F(LifeCycleTest, ManyLaunchesDrawTheirIdsFromTheAlphabet)
{
    // Forty launches take eighty draws, which CountedRange wraps into the range it is given. None
    // of the tweens is started, so no conflict check comes in between.
    const std::string alphabet = Tweener::kIdAlphabet;
    for (int launch = 0; launch < 40; ++launch)
    {
        Ref<Tweener> tween = LaunchOn(host, ValueTable(0.0f, 1.0f, 1.0f));
        ASSERT_TRUE(tween);
        const std::string id = tween->tweenId->ToUtf8();
        // Two characters of the instance id 42 and two drawn ones.
        ASSERT_EQ(id.size(), 4u) << launch;
        EXPECT_EQ(id.compare(0, 2, "42"), 0) << id;
        EXPECT_NE(alphabet.find(id[2]), std::string::npos) << launch;
        EXPECT_NE(alphabet.find(id[3]), std::string::npos) << launch;
    }
}

// Holds no callbacks and no target, so two tables built with the same arguments have equal
// entries, which the duplicate cases need.
Ref<managed::Hashtable> MoveTable(const char* variant, float duration)
{
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    table->Set(LifeCycleTest::Key(Params::kKind), LifeCycleTest::Text("motion"));
    table->Set(LifeCycleTest::Key(Params::kVariant), LifeCycleTest::Text(variant));
    table->Set(LifeCycleTest::Key(Params::kDuration), managed::Box(duration));
    return table;
}

// A running move tween meets a new one at its start.
TEST_F(LifeCycleTest, ANewTweenReplacesARunningOneOfOtherSettingsAndADuplicateIsDropped)
{
    // Each case is a second table launched while the first tween runs, with which of the two
    // should be destroyed.
    struct Case
    {
        const char* what;
        Ref<managed::Hashtable> second;
        bool firstDiscarded;
        bool secondDiscarded;
    };
    // Equal to the first table but for this entry, so it is the additional key that makes it count
    // as different.
    Ref<managed::Hashtable> extraKey = MoveTable("toward", 1.0f);
    extraKey->Set(Key(Params::kPace), managed::Box(2.0f));
    for (const Case& c : {Case{"duplicate", MoveTable("toward", 1.0f), false, true},
                          Case{"other duration", MoveTable("toward", 2.0f), true, false},
                          Case{"one more entry", extraKey, true, false},
                          Case{"other variant", MoveTable("plus", 1.0f), false, false}})
    {
        SCOPED_TRACE(c.what);
        Engine().destroyed.clear();
        // The cases share one host, so components left from the case before would otherwise turn
        // up in the conflict check.
        Engine().added.clear();
        Tweener::tweenList->Clear();
        Ref<Tweener> first = LaunchOn(host, MoveTable("toward", 1.0f));
        // The first tween has to be running by the time the second starts, or it would not be
        // compared.
        RunStart(*first);
        Ref<Tweener> second = LaunchOn(host, c.second);
        RunStart(*second);
        EXPECT_EQ(Destroyed(*first), c.firstDiscarded);
        EXPECT_EQ(Destroyed(*second), c.secondDiscarded);
        // Each bool counts as 0 or 1: one tween discarded leaves 1 table, none leaves 2, as when
        // the variants differ.
        EXPECT_EQ(Tweener::tweenList->GetCount(), 2 - int(c.firstDiscarded) - int(c.secondDiscarded));
    }
}

// The check runs in Start and walks the host's components in the order they were added, so launch
// order decides what it meets first.
TEST_F(LifeCycleTest, TheConflictCheckSkipsTweensNotRunningAndStopsAtAValueTween)
{
    // Not running: not compared.
    Ref<Tweener> waiting = LaunchOn(host, MoveTable("toward", 1.0f));
    Ref<Tweener> duplicate = LaunchOn(host, MoveTable("toward", 1.0f));
    RunStart(*duplicate);
    EXPECT_FALSE(Destroyed(*waiting));
    EXPECT_FALSE(Destroyed(*duplicate));

    // A value tween first in component order ends the check before the running move.
    Engine().added.clear();
    Tweener::tweenList->Clear();
    Ref<Tweener> value = LaunchOn(host, ValueTable(0.0f, 1.0f, 1.0f));
    RunStart(*value);
    Ref<Tweener> move = LaunchOn(host, MoveTable("toward", 1.0f));
    RunStart(*move);
    Ref<Tweener> replacement = LaunchOn(host, MoveTable("toward", 3.0f));
    RunStart(*replacement);
    // The replacement differs from the running move in duration and would otherwise have discarded
    // it; the value tween in front ended the walk.
    EXPECT_TRUE(Engine().destroyed.empty());
    EXPECT_EQ(Tweener::tweenList->GetCount(), 3);
}

// Scripts and the engine's by-name calls see the record in its order, as runtime state (not serialized).
TEST_F(LifeCycleTest, TheRecordIsDeclaredInOrder)
{
    // Works on the reflected class, so a field must be declared there, and not just exist in C++,
    // to be seen.
    const managed::Class* klass = managed::ClassOf<Tweener>();
    std::vector<std::string> declared;
    for (const managed::Field& field : klass->GetFields())
    {
        // tweenList is static and would upset the instance order, so it is looked up on its own
        // below.
        if (field.IsStatic())
            continue;
        declared.push_back(field.GetName());
        EXPECT_FALSE(field.GetFlags() & (managed::kFieldPublic | managed::kFieldSerializeField)) << field.GetName();
    }
    // The whole sequence is compared, so adding, renaming or moving a field means changing this
    // list as well.
    EXPECT_EQ(declared, (std::vector<std::string>{
                            "tweenId", "kindName", "variantName", "tweenName", "arguments", "audioTarget", "vectorValues", "pairValues",
                            "colorValues", "floatValues", "rectValues", "spline", "easeKind",
                            "tweenDuration", "tweenDelay", "loopKind", "running", "paused", "elapsed", "fraction",
                            "delayBegan", "useLocal", "looping", "reverse", "resumedFromPause", "usesPhysics",
                            "translateSpace", "positionBefore", "positionAfter", "namedColor", "lastRealTime", "useRealTime"}));
    const managed::Field* list = klass->FindStaticField("tweenList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsStatic());
    // The engine finds these by name with no arguments, and the two routines are started by name,
    // so a rename would break them without a compile error.
    for (const char* routine : {"DelayRoutine", "RestartRoutine", "Awake", "Start", "Update", "FixedUpdate",
                                "OnEnable", "OnDisable"})
        EXPECT_NE(klass->FindMethod(routine, 0, managed::kMethodInstanceOnly), nullptr) << routine;
    EXPECT_NE(klass->FindMethod("Launch", 2, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("InvokeCallback", 1, managed::kMethodInstanceOnly), nullptr);
}

} // namespace
} // namespace Tween::Tests
