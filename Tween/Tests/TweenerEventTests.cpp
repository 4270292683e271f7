// The tween-event component: its values stored in and rebuilt from the typed arrays, the launch through the
// kinds' operations (recorders in the operation slots, which launch the table as the kit's entry points do) and
// finding, playing and stopping events. Routines run as the engine runs them: at once up to their first wait.

#include "Tween/Tests/LifeCycleTestSupport.h"

#include "Tween/EventParamMappings.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenerEvent.h"
#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Rendering/GizmosCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

namespace {

using managed::Array;
using managed::Ref;
using managed::String;
using Tween::Tweener;
using Tween::TweenerEvent;
using Tween::Tests::Engine;
using TweenType = TweenerEvent::TweenType;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;
namespace P = Tween::Params;

// One recorded launch. The table is held by reference, so entries that Tweener::Launch writes
// after the recording show up here too.
struct Launched
{
    // Index of the operation slot that was called, which is the numeric value of the event's
    // TweenType.
    int32_t slot;
    Ref<GameObject> target;
    Ref<managed::Hashtable> table;
};

// The launches in the order they were made. The recorders are plain functions with no object to
// store into, so the list is shared by the whole process and the fixture clears it around each
// test.
std::vector<Launched>& LaunchedTweens()
{
    static std::vector<Launched> s_Launched;
    return s_Launched;
}

// Slot i records and launches the table as an entry point does.
template <int32_t I>
void RecordSlot(Ref<GameObject> target, Ref<managed::Hashtable> table)
{
    // Recorded before the launch, so a launch that raises still leaves its entry.
    LaunchedTweens().push_back({I, target, table});
    Tweener::Launch(target, table);
}

// Builds an operation table from the sequence 0, 1, 2 and so on. A slot is a bare function pointer
// and can't carry its own index, so each index gets its own instantiation of RecordSlot with the
// number compiled in.
template <int32_t... I>
TweenerEvent::OperationTable Recorders(std::integer_sequence<int32_t, I...>)
{
    return {&RecordSlot<I>...};
}

// The full class name of the managed exception f raises ("" when none) and its message.
template <class F>
std::pair<std::string, std::string> Raised(F&& f)
{
    // Only managed exceptions are turned into a result; a C++ exception of another kind passes
    // through and fails the test in gtest.
    try
    {
        f();
    }
    catch (const managed::ThrownException& e)
    {
        return {e.GetException()->GetClass()->GetFullName(), e.GetException()->GetMessageUtf8()};
    }
    // Two empty strings, so a test that expects a class name fails when nothing was raised.
    return {};
}

Ref<String> Str(const char* text)
{
    return String::FromUtf8(text);
}

// Fixture for the event component. It swaps the process-wide operation table for recorders and
// answers the engine calls the component makes from the static lists below. Those lists are static
// because the engine-call handlers capture nothing and can reach no fixture instance; they
// therefore outlive a test and are cleared in both SetUp and TearDown.
class TweenerEventTest : public Tween::Tests::LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        LaunchedTweens().clear();
        s_Events.clear();
        s_Routines.clear();
        s_Names.clear();
        // The copy has to be taken before the next line overwrites the table; TearDown puts it
        // back so that later tests get the operations that were there before.
        saved = TweenerEvent::Operations();
        TweenerEvent::Operations() = Recorders(std::make_integer_sequence<int32_t, TweenerEvent::kTweenTypeCount>());
        // Registered paths are process-wide too; a path left by another test could otherwise be
        // found by name here.
        Tween::TweenerPath::ResetRegistry();
        namespace ec = VelmoEngine::EngineCall;
        // The engine runs a new routine at once, up to its first wait.
        ec::RegisterEngineCall(ec::MonoBehaviour_StartCoroutine_Auto, [](managed::Object*, managed::Object* routine) {
            Ref<managed::IEnumerator> enumerator(dynamic_cast<managed::IEnumerator*>(routine));
            // True means the routine has reached a wait, so it is kept for ResumeRoutines. A
            // routine that ends on this first step is dropped, which is why an event without a
            // delay has launched by the time Play returns.
            if (enumerator->MoveNext())
                s_Routines.push_back(enumerator);
            return Ref<managed::Object>();
        });
        // An object that was given no name gets a null string, because the map's operator[] adds
        // an empty entry.
        ec::RegisterEngineCall(ec::Object_get_name, [](managed::Object* self) { return s_Names[self]; });
        // The object's events or tweens, in the order they were added.
        ec::RegisterEngineCall(ec::GameObject_GetComponentsInternal,
                               [](managed::Object* self, managed::Object* type, bool, bool, bool, bool) {
                                   // Two kinds of request are told apart: TweenerEvent by exact
                                   // class, and any other type is answered with the object's
                                   // tweens.
                                   const bool events = managed::GetClassFromType(static_cast<managed::Type*>(type)) ==
                                                       managed::ClassOf<TweenerEvent>();
                                   std::vector<Ref<managed::Object>> found;
                                   if (events)
                                   {
                                       // The order of creation is kept, and GetEvent's choice of
                                       // the first match depends on it. An event whose host entry
                                       // is missing or another object is skipped.
                                       for (const Ref<TweenerEvent>& event : s_Events)
                                           if (Engine().hosts[event.Get()].Get() == self)
                                               found.push_back(Ref<managed::Object>(event));
                                   }
                                   else
                                   {
                                       // This list still holds tweens that have been destroyed, so
                                       // its size counts launches and not living tweens.
                                       for (const Ref<Tweener>& tween : Engine().added)
                                           if (Engine().hosts[tween.Get()].Get() == self)
                                               found.push_back(Ref<managed::Object>(tween));
                                   }
                                   // The result has the element type that was asked for and not a
                                   // plain object array; both forms are then filled through the
                                   // common base class.
                                   Ref<managed::ArrayBase> array;
                                   if (events)
                                       array = Array<Ref<TweenerEvent>>::Create(static_cast<int32_t>(found.size()));
                                   else
                                       array = Array<Ref<Tweener>>::Create(static_cast<int32_t>(found.size()));
                                   for (size_t i = 0; i < found.size(); ++i)
                                       array->SetItemObject(static_cast<int32_t>(i), found[i]);
                                   return Ref<managed::Object>(array);
                               });
        // GetEvent puts the object's name in its error message, and the test of that message looks
        // for this text.
        s_Names[host.Get()] = Str("Gate");
    }

    void TearDown() override
    {
        // Restores the shared table before the base class tears down what it set up.
        TweenerEvent::Operations() = saved;
        s_Events.clear();
        s_Routines.clear();
        s_Names.clear();
        LaunchedTweens().clear();
        Tween::TweenerPath::ResetRegistry();
        LifeCycleTest::TearDown();
    }

    // A new event on host, as the engine makes it (its fields at their initial values).
    Ref<TweenerEvent> NewEvent(const char* name = "")
    {
        Ref<TweenerEvent> event = managed::New<TweenerEvent>();
        // The ID comes from the number of events made so far in this test: the first gets 5000,
        // the second 5002. The event therefore has to be added to s_Events before the next one is
        // made, or two events would share an ID.
        Bind(*event, 5000 + 2 * static_cast<int32_t>(s_Events.size()));
        event->tweenName = Str(name);
        // Without this entry the component query above would not return the event for host.
        Engine().hosts[event.Get()] = host;
        // The list also keeps the event alive: the host map is keyed by its address, which must
        // not be reused by another object during the test.
        s_Events.push_back(event);
        return event;
    }

    // Resumes every waiting routine once (their waits are over).
    static void ResumeRoutines()
    {
        std::vector<Ref<managed::IEnumerator>> waiting;
        // The list is emptied before any routine runs, since a routine that waits again is pushed
        // back onto it. Looping over s_Routines itself would break the iteration and could resume
        // the same routine twice.
        waiting.swap(s_Routines);
        for (const Ref<managed::IEnumerator>& routine : waiting)
            if (routine->MoveNext())
                s_Routines.push_back(routine);
    }

    // Builds a value dictionary from key and value pairs, added in the order given; the test of
    // the written arrays relies on that order.
    static Ref<TweenerEvent::Values> ValuesOf(std::initializer_list<std::pair<const char*, Ref<managed::Object>>> pairs)
    {
        Ref<TweenerEvent::Values> values = managed::New<TweenerEvent::Values>();
        for (const auto& [key, value] : pairs)
            values->Add(Str(key), value);
        return values;
    }

    // The label a launch carried in its table, or an empty string when the table has none.
    static std::string LabelOf(const Launched& launched)
    {
        Ref<String> label = Tween::Table::ReadString(launched.table, P::kLabel);
        return label ? label->ToUtf8() : std::string();
    }

    // The operation table as it was before SetUp put the recorders in.
    TweenerEvent::OperationTable saved;
    // Events of the current test in creation order, which stands in for the component order on the
    // object.
    static inline std::vector<Ref<TweenerEvent>> s_Events;
    // Routines that have stopped at a wait and can be resumed.
    static inline std::vector<Ref<managed::IEnumerator>> s_Routines;
    // Names by object address, read by the engine's name call.
    static inline std::map<managed::Object*, Ref<String>> s_Names;
};

// The kit's slot of each kind is the table form of the operation of the kind's name: the enumeration's names are
// the operations' names.
TEST_F(TweenerEventTest, EachKindStartsTheOperationOfItsName)
{
    using Op = TweenerEvent::Operation;
    // The declared type Op matters: the operations are overloaded, and it selects the form that
    // takes an object and a table. Rows are looked up by their kind, so their order here has no
    // meaning.
    const struct
    {
        TweenType type;
        Op operation;
    } kRows[] = {
        {TweenType::SoundFrom, &Tweener::SoundFrom},       {TweenType::SoundTo, &Tweener::SoundTo},
        {TweenType::ColorFrom, &Tweener::ColorFrom},       {TweenType::ColorTo, &Tweener::ColorTo},
        {TweenType::FadeFrom, &Tweener::FadeFrom},         {TweenType::FadeTo, &Tweener::FadeTo},
        {TweenType::FaceFrom, &Tweener::FaceFrom},         {TweenType::FaceTo, &Tweener::FaceTo},
        {TweenType::FaceStep, &Tweener::FaceStep},         {TweenType::MoveAdd, &Tweener::MoveAdd},
        {TweenType::MoveBy, &Tweener::MoveBy},             {TweenType::MoveFrom, &Tweener::MoveFrom},
        {TweenType::MoveTo, &Tweener::MoveTo},             {TweenType::MoveStep, &Tweener::MoveStep},
        {TweenType::RecoilPosition, &Tweener::RecoilPosition}, {TweenType::RecoilRotation, &Tweener::RecoilRotation},
        {TweenType::RecoilScale, &Tweener::RecoilScale},   {TweenType::RotateAdd, &Tweener::RotateAdd},
        {TweenType::RotateBy, &Tweener::RotateBy},         {TweenType::RotateFrom, &Tweener::RotateFrom},
        {TweenType::RotateTo, &Tweener::RotateTo},         {TweenType::RotateStep, &Tweener::RotateStep},
        {TweenType::ScaleAdd, &Tweener::ScaleAdd},         {TweenType::ScaleBy, &Tweener::ScaleBy},
        {TweenType::ScaleFrom, &Tweener::ScaleFrom},       {TweenType::ScaleTo, &Tweener::ScaleTo},
        {TweenType::ScaleStep, &Tweener::ScaleStep},       {TweenType::ShakePosition, &Tweener::ShakePosition},
        {TweenType::ShakeRotation, &Tweener::ShakeRotation}, {TweenType::ShakeScale, &Tweener::ShakeScale},
        {TweenType::PlayClip, &Tweener::PlayClip},
    };
    // Read from KitOperations and not from Operations, whose slots hold the fixture's recorders at
    // this point.
    const TweenerEvent::OperationTable& kit = TweenerEvent::KitOperations();
    for (const auto& row : kRows)
        EXPECT_EQ(kit[static_cast<size_t>(row.type)], row.operation) << static_cast<int32_t>(row.type);
    // Also covers kinds that have no row above: a slot left empty fails here.
    for (Op operation : kit)
        EXPECT_NE(operation, nullptr);
}

// StartEvent calls the slot of the event's kind, with its own object and a table of its values and a label.
TEST_F(TweenerEventTest, PlayLaunchesTheSlotOfTheEventsKind)
{
    // One event serves for all the kinds, so from the second pass on each Play first stops the
    // tween of the kind before.
    Ref<TweenerEvent> event = NewEvent("intro");
    for (int32_t kind = 0; kind < TweenerEvent::kTweenTypeCount; ++kind)
    {
        // Emptied on each pass so that entry 0 is the launch of this kind alone.
        LaunchedTweens().clear();
        event->type = static_cast<TweenType>(kind);
        event->Play();
        ASSERT_EQ(LaunchedTweens().size(), 1u) << kind;
        EXPECT_EQ(LaunchedTweens()[0].slot, kind);
        EXPECT_EQ(LaunchedTweens()[0].target.Get(), host.Get());
    }
}

// A new component: kind MoveTo, played at its start, a table holding only its label, which is the prefix, the
// event's name and a unique identifier.
TEST_F(TweenerEventTest, NewEventMovesAtItsStartWithOnlyALabel)
{
    Ref<TweenerEvent> event = NewEvent("intro");
    EXPECT_EQ(event->type, TweenType::MoveTo);
    event->Start();
    ASSERT_EQ(LaunchedTweens().size(), 1u);
    const Launched& launched = LaunchedTweens()[0];
    EXPECT_EQ(launched.slot, static_cast<int32_t>(TweenType::MoveTo));
    // Launch wrote uid and host; the event gave the label alone.
    EXPECT_EQ(launched.table->GetCount(), 3);
    const std::string label = LabelOf(launched);
    const std::string prefix = std::string(TweenerEvent::kRunningNamePrefix) + "intro";
    // rfind with position 0 can match only at the start, so this means that the label begins with
    // the prefix.
    ASSERT_EQ(label.rfind(prefix, 0), 0u) << label;
    const std::string id = label.substr(prefix.size());
    // A GUID in text form has 32 hex digits in groups of 8, 4, 4, 4 and 12 with four dashes
    // between them: 36 characters, with the dashes at 8, 13, 18 and 23.
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t dash : {8u, 13u, 18u, 23u})
        EXPECT_EQ(id[dash], '-') << id;
    // The event remembers the label it launched with; a later Stop or Play finds the tween by it.
    EXPECT_EQ(event->runningName->ToUtf8(), label);

    // Not played automatically: Start launches nothing.
    Ref<TweenerEvent> quiet = NewEvent("quiet");
    quiet->playAutomatically = false;
    quiet->Start();
    // Still the one launch made by the first event.
    EXPECT_EQ(LaunchedTweens().size(), 1u);
}

// Labels have to differ even between launches of the same event, because a tween is stopped by its
// label and a shared one could stop the wrong launch.
TEST_F(TweenerEventTest, EachLaunchHasALabelOfItsOwn)
{
    // The event's name is empty, so the identifier is the only part that can make the two labels
    // differ.
    Ref<TweenerEvent> event = NewEvent();
    event->Play();
    event->Play();
    ASSERT_EQ(LaunchedTweens().size(), 2u);
    EXPECT_NE(LabelOf(LaunchedTweens()[0]), LabelOf(LaunchedTweens()[1]));
    EXPECT_EQ(LabelOf(LaunchedTweens()[0]).rfind(TweenerEvent::kRunningNamePrefix, 0), 0u);
}

// The second Play stops the first launch's tween (by its label) before it launches again; other tweens stay.
TEST_F(TweenerEventTest, PlayingAgainStopsTheFirstLaunch)
{
    // Launched directly and before the event plays, so it is the first entry in the added list and
    // has no label from the event.
    Ref<Tweener> other = LaunchOn(host, ValueTable(0.0f, 1.0f, 1.0f));
    Ref<TweenerEvent> event = NewEvent("door");
    event->Play();
    ASSERT_EQ(Engine().added.size(), 2u);
    // The tween just added by Play; the entry before it is other.
    Ref<Tweener> first = Engine().added.back();
    // Launch has copied the label from the table to the tween's name, and this match is what lets
    // the event find its own tween again.
    EXPECT_TRUE(Tween::Table::SameText(first->tweenName, event->runningName));
    event->Play();
    ASSERT_EQ(Engine().added.size(), 3u);
    EXPECT_TRUE(Destroyed(*first));
    EXPECT_FALSE(Destroyed(*Engine().added.back()));
    EXPECT_FALSE(Destroyed(*other));
    // Play stops the earlier tween without leaving the event marked as stopped; the mark would
    // keep a delayed routine from launching.
    EXPECT_FALSE(event->stopped);
}

// Stop has three effects here: the launched tween is destroyed, the event is marked, and its
// running name is emptied.
TEST_F(TweenerEventTest, StopStopsTheLaunchedTweenAndMarksTheEvent)
{
    Ref<TweenerEvent> event = NewEvent();
    event->Play();
    ASSERT_EQ(Engine().added.size(), 1u);
    event->Stop();
    EXPECT_TRUE(Destroyed(*Engine().added[0]));
    EXPECT_TRUE(event->stopped);
    // With no running name left, a second Stop has no tween to look for.
    EXPECT_EQ(event->runningName->ToUtf8(), "");
    // Stopping again, or before any launch, stops nothing and logs nothing.
    Ref<Tweener> other = LaunchOn(host, ValueTable(0.0f, 1.0f, 1.0f));
    // The running name is empty now. That other survives shows that an empty name is not taken to
    // mean all tweens on the object.
    event->Stop();
    // An event that was not played at all goes through Stop the same way.
    NewEvent()->Stop();
    EXPECT_FALSE(Destroyed(*other));
    EXPECT_TRUE(Tween::Tests::LoggedErrors().empty());
}

// Stopped during its delay, the routine ends without launching; played again, it launches after the delay.
TEST_F(TweenerEventTest, StopDuringTheDelayLaunchesNothing)
{
    Ref<TweenerEvent> event = NewEvent();
    event->delay = 0.5f;
    event->Play();
    // The delay makes the routine wait on its first step, so it is held here and Play returns with
    // nothing launched.
    ASSERT_EQ(s_Routines.size(), 1u);
    EXPECT_TRUE(LaunchedTweens().empty());
    // No tween exists yet, and Stop doesn't take the routine out of the list. The routine itself
    // has to notice the stop when it is resumed.
    event->Stop();
    ResumeRoutines();
    EXPECT_TRUE(LaunchedTweens().empty());
    // The resumed routine has finished and is not waiting a second time.
    EXPECT_TRUE(s_Routines.empty());

    // Playing again has to clear the mark left by Stop, or this routine would end after its wait
    // just as the first one did.
    event->Play();
    EXPECT_TRUE(LaunchedTweens().empty());
    ResumeRoutines();
    EXPECT_EQ(LaunchedTweens().size(), 1u);
}

// A kind is stored as a number, so a value without an enumerator can reach Play. It has to be
// refused with a managed exception and not used as an index into the operation table.
TEST_F(TweenerEventTest, AKindOutsideTheEnumerationRaisesNamingIt)
{
    Ref<TweenerEvent> event = NewEvent();
    event->type = static_cast<TweenType>(36);
    const auto [name, message] = Raised([&] { event->Play(); });
    EXPECT_EQ(name, "System.ArgumentException");
    EXPECT_NE(message.find("36"), std::string::npos) << message;
    // The refusal comes before any slot is called.
    EXPECT_TRUE(LaunchedTweens().empty());
}

// Two events share the name "open", with another between them, so the result shows which of the
// duplicates wins.
TEST_F(TweenerEventTest, GetEventFindsTheFirstOfTheNameInComponentOrder)
{
    Ref<TweenerEvent> first = NewEvent("open");
    Ref<TweenerEvent> other = NewEvent("close");
    Ref<TweenerEvent> second = NewEvent("open");
    // The pointers are compared, as the names alone could not tell first from second.
    EXPECT_EQ(TweenerEvent::GetEvent(host, Str("open")).Get(), first.Get());
    EXPECT_EQ(TweenerEvent::GetEvent(host, Str("close")).Get(), other.Get());

    // Names compare exactly; none found raises, naming the name and the object.
    for (const char* missing : {"Open", "opened", ""})
    {
        // The three names differ by case, by extra letters and by being empty; none of them may
        // match "open" or "close".
        const auto [name, message] = Raised([&] { TweenerEvent::GetEvent(host, Str(missing)); });
        EXPECT_EQ(name, "System.ArgumentException") << missing;
        // The name is searched for with its quotes, so the empty name has to appear as two quotes
        // in a row.
        EXPECT_NE(message.find(std::string("'") + missing + "'"), std::string::npos) << message;
        EXPECT_NE(message.find("'Gate'"), std::string::npos) << message;
    }
    // A null object raises the same exception class as a name that isn't found.
    EXPECT_EQ(Raised([&] { TweenerEvent::GetEvent(nullptr, Str("open")); }).first, "System.ArgumentException");
}

// Values written into the arrays read back equal, by the types the catalogue declares for the kind.
TEST_F(TweenerEventTest, ValuesWrittenReadBackEqual)
{
    // Both transforms are bound to IDs of their own, so that they are live handles and can be told
    // apart when compared.
    Ref<Transform> pivot = managed::New<Transform>();
    Bind(*pivot, 77);
    Ref<Transform> node = managed::New<Transform>();
    Bind(*node, 78);
    Ref<Tweener::Vector3Array> points = Tweener::Vector3Array::Create({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // One node appears twice, so both the order and the repeated reference have to survive the
    // round trip.
    Ref<Tweener::TransformArray> nodes = Tweener::TransformArray::Create({node, pivot, node});
    // One value to store and read back: the kind that decides which keys are allowed, the key, and
    // the value itself.
    struct Case
    {
        TweenType type;
        const char* key;
        Ref<managed::Object> value;
    };
    // Some keys repeat on purpose. For MoveTo, the place is given as a vector and as a transform,
    // and the waypoints as points, transforms or a path name, so the key alone can't decide the
    // type. The extent is a vector for MoveBy but a float for FadeTo, so the kind matters as well.
    const Case kCases[] = {
        {TweenType::MoveTo, P::kDuration, managed::Box(2.5f)},
        {TweenType::MoveTo, P::kEasing, managed::Box(Tweener::EaseType::BounceOut)},
        {TweenType::MoveTo, P::kRepeatMode, managed::Box(Tweener::LoopType::PingPong)},
        {TweenType::MoveTo, P::kFaceAlong, managed::Box(true)},
        {TweenType::MoveTo, P::kOnFinish, Ref<managed::Object>(Str("Opened"))},
        {TweenType::MoveTo, P::kOnFinishHost, Ref<managed::Object>(host)},
        {TweenType::MoveTo, P::kPlace, managed::Box(Vector3(1, 0, -1))},
        {TweenType::MoveTo, P::kPlace, Ref<managed::Object>(pivot)},
        {TweenType::MoveTo, P::kWaypoints, Ref<managed::Object>(points)},
        {TweenType::MoveTo, P::kWaypoints, Ref<managed::Object>(nodes)},
        {TweenType::MoveTo, P::kWaypoints, Ref<managed::Object>(Str("Intro"))},
        {TweenType::MoveBy, P::kExtent, managed::Box(Vector3(0, 3, 0))},
        {TweenType::MoveBy, P::kCoordSpace, managed::Box(VelmoEngine::Space::World)},
        {TweenType::FadeTo, P::kExtent, managed::Box(0.25f)},
        {TweenType::ColorTo, P::kTint, managed::Box(Color(1, 0.5f, 0, 1))},
    };
    for (const Case& c : kCases)
    {
        Ref<TweenerEvent> event = NewEvent();
        event->type = c.type;
        // The start delay goes in beside each value. When the tested value is a float too, such as
        // the duration 2.5, both land in the same array and mixed-up positions would show.
        event->set_Values(ValuesOf({{c.key, c.value}, {P::kStartDelay, managed::Box(1.0f)}}));
        event->values = nullptr;  // rebuilt from the arrays
        Ref<TweenerEvent::Values> read = event->get_Values();
        ASSERT_EQ(read->GetCount(), 2) << c.key;
        EXPECT_TRUE(managed::ObjectsEqual(read->Get(Str(P::kStartDelay)).Get(), managed::Box(1.0f).Get()));
        Ref<managed::Object> back;
        ASSERT_TRUE(read->TryGetValue(Str(c.key), back)) << c.key;
        // Arrays are rebuilt as new objects, so they are compared by class, length and elements;
        // other values are compared directly.
        if (auto* array = dynamic_cast<managed::ArrayBase*>(c.value.Get()))
        {
            auto* got = dynamic_cast<managed::ArrayBase*>(back.Get());
            ASSERT_NE(got, nullptr) << c.key;
            EXPECT_NE(got, array) << "a new array";
            // Tells an array of points from an array of transforms, which share the waypoints key.
            EXPECT_EQ(got->GetClass(), array->GetClass());
            ASSERT_EQ(got->GetLength(), array->GetLength());
            for (int32_t i = 0; i < array->GetLength(); ++i)
                EXPECT_TRUE(managed::ObjectsEqual(got->GetItemObject(i).Get(), array->GetItemObject(i).Get())) << i;
        }
        else
            EXPECT_TRUE(managed::ObjectsEqual(back.Get(), c.value.Get())) << c.key;
    }
}

// The arrays as written: each value at the end of its type's array, its position and marker beside its key.
TEST_F(TweenerEventTest, WrittenValuesGoToTheArraysOfTheirTypes)
{
    Ref<Transform> pivot = managed::New<Transform>();
    Bind(*pivot, 77);
    Ref<TweenerEvent> event = NewEvent();
    event->set_Values(ValuesOf({{P::kDuration, managed::Box(2.0f)},
                                {P::kPlace, Ref<managed::Object>(pivot)},
                                {P::kWaypoints, Ref<managed::Object>(Tweener::Vector3Array::Create({{1, 0, 0}, {2, 0, 0}}))},
                                {P::kStartDelay, managed::Box(0.5f)},
                                {P::kLeadFraction, managed::Box(0.1f)}}));
    ASSERT_EQ(event->keys->GetLength(), 5);
    EXPECT_EQ((*event->keys)[1]->ToUtf8(), P::kPlace);
    // Positions count within each type's array and not across the keys. The three floats are
    // duration, start delay and lead fraction, so they get 0, 1 and 2; the transform and the point
    // array are each the first of their type and get 0.
    const int32_t expectedIndexes[] = {0, 0, 0, 1, 2};
    // Only keys that accept more than one type need a marker: "T" for the transform under place
    // and "V" for the point array under waypoints. The float keys have null.
    const char* expectedMarkers[] = {nullptr, "T", "V", nullptr, nullptr};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ((*event->indexes)[i], expectedIndexes[i]) << i;
        const Ref<String>& marker = (*event->metadatas)[i];
        EXPECT_EQ(marker ? marker->ToUtf8() : "null", expectedMarkers[i] ? expectedMarkers[i] : "null") << i;
    }
    EXPECT_EQ(event->floats->GetLength(), 3);
    EXPECT_EQ((*event->floats)[2], 0.1f);
    EXPECT_EQ(event->transforms->GetLength(), 1);
    // Both come from the waypoints. Place was given as a transform, so it adds no vector.
    EXPECT_EQ(event->vector3s->GetLength(), 2);
    ASSERT_EQ(event->vector3Arrays->GetLength(), 1);
    // A nested array is stored as a list of positions into vector3s, not as the points themselves:
    // here 0 and 1.
    const Ref<Array<int32_t>>& positions = (*event->vector3Arrays)[0]->indexes;
    ASSERT_EQ(positions->GetLength(), 2);
    EXPECT_EQ((*positions)[1], 1);
    // Every array is written, the unused ones empty.
    EXPECT_EQ(event->ints->GetLength(), 0);
    EXPECT_EQ(event->colors->GetLength(), 0);
    EXPECT_EQ(event->transformArrays->GetLength(), 0);
}

// Reading stored arrays: a key the kind lacks and an index outside its array raise; a marker not listed adds
// nothing.
TEST_F(TweenerEventTest, StoredArraysOutOfStepRaiseOrAddNothing)
{
    Ref<TweenerEvent> event = NewEvent();
    // Builds a string array from literals; it serves for the markers and the stored strings as
    // well as for the keys.
    auto keys = [](std::initializer_list<const char*> names) {
        auto array = Array<Ref<String>>::Create(static_cast<int32_t>(names.size()));
        int32_t i = 0;
        for (const char* name : names)
            (*array)[i++] = Str(name);
        return array;
    };
    event->keys = keys({P::kDuration});
    // The floats array set next has one element, so 0 would be its only valid index.
    event->indexes = Array<int32_t>::Create({1});
    event->floats = Array<float>::Create({1.0f});
    EXPECT_EQ(Raised([&] { event->get_Values(); }).first, "System.IndexOutOfRangeException");

    // The values are reset before each case so that get_Values reads the arrays again.
    event->values = nullptr;
    // A missing array counts as an empty one: index 0 raises the out-of-range exception and not a
    // null reference error.
    event->floats = nullptr;
    event->indexes = Array<int32_t>::Create({0});
    EXPECT_EQ(Raised([&] { event->get_Values(); }).first, "System.IndexOutOfRangeException");

    // This time it is the key that is wrong: its type is looked up among the parameters of the
    // event's kind, and tint isn't one of MoveTo's.
    event->values = nullptr;
    event->keys = keys({P::kTint});  // not a MoveTo parameter
    EXPECT_EQ(Raised([&] { event->get_Values(); }).first, "System.Collections.Generic.KeyNotFoundException");

    event->values = nullptr;
    event->keys = keys({P::kPlace, P::kWaypoints, P::kDuration});
    event->indexes = Array<int32_t>::Create({0, 0, 0});
    // "P" under place and "X" under waypoints are not markers those keys know, so both are skipped
    // although a vector and a string lie ready at index 0. Duration needs no marker and is read
    // from floats, which leaves one value.
    event->metadatas = keys({"P", "X", ""});
    event->vector3s = Array<Vector3>::Create({{1, 1, 1}});
    event->floats = Array<float>::Create({3.0f});
    event->strings = keys({"intro"});
    Ref<TweenerEvent::Values> read = event->get_Values();
    EXPECT_EQ(read->GetCount(), 1);
    EXPECT_TRUE(read->ContainsKey(Str(P::kDuration)));
    // Built once: the arrays changing later change nothing until the values are set.
    event->keys = nullptr;
    // The same dictionary object comes back, although its keys array is gone.
    EXPECT_EQ(event->get_Values().Get(), read.Get());
}

// The check is made on writing, so a wrong value is refused before it can be stored under the key.
TEST_F(TweenerEventTest, AValueOfAnotherTypeThanItsKeysRaisesWhenWritten)
{
    Ref<TweenerEvent> event = NewEvent();
    // The boxed 2 is an int and the duration is a float; there is no conversion between number
    // types.
    EXPECT_EQ(Raised([&] { event->set_Values(ValuesOf({{P::kDuration, managed::Box(2)}})); }).first,
              "System.InvalidCastException");
    EXPECT_EQ(Raised([&] { event->set_Values(ValuesOf({{P::kOnFinish, managed::Box(2.0f)}})); }).first,
              "System.InvalidCastException");
    // Waypoints accept several types, but a single float is none of them.
    EXPECT_EQ(Raised([&] { event->set_Values(ValuesOf({{P::kWaypoints, managed::Box(2.0f)}})); }).first,
              "System.InvalidCastException");
}

// The launched table: the values, a path name under waypoints replaced by the registered path's points (null
// for a name not registered).
TEST_F(TweenerEventTest, APathNameBecomesTheRegisteredPathsPoints)
{
    Ref<Tween::TweenerPath> path = managed::New<Tween::TweenerPath>();
    path->pathName = Str("Intro");
    // Emptied first so that the path holds exactly the two points added below.
    path->nodes->Clear();
    path->nodes->Add(Vector3(0, 0, 0));
    path->nodes->Add(Vector3(10, 0, 0));
    // Called by hand, since no engine runs it here; it enters the path in the registry that SetUp
    // and TearDown reset.
    path->OnEnable();

    Ref<TweenerEvent> event = NewEvent("walk");
    // The path was registered as "Intro" and is asked for as "intro": the lookup ignores case,
    // unlike GetEvent.
    event->set_Values(ValuesOf({{P::kWaypoints, Ref<managed::Object>(Str("intro"))},
                                {P::kDuration, managed::Box(3.0f)}}));
    event->Play();
    ASSERT_EQ(LaunchedTweens().size(), 1u);
    // This reference points into the list of launches, which may move when another launch is
    // added, so it must not be used after the next Play.
    const Ref<managed::Hashtable>& table = LaunchedTweens()[0].table;
    auto* points = dynamic_cast<Tweener::Vector3Array*>(table->Get(LifeCycleTest::Key(P::kWaypoints)).Get());
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->GetLength(), 2);
    EXPECT_EQ((*points)[1].x, 10.0f);
    EXPECT_EQ(Tween::Table::Read<float>(table, P::kDuration), 3.0f);
    // The stored value stays the name.
    EXPECT_TRUE(Tween::Table::IsText(
        Ref<String>(dynamic_cast<String*>(event->get_Values()->Get(Str(P::kWaypoints)).Get())), "intro"));

    event->set_Values(ValuesOf({{P::kWaypoints, Ref<managed::Object>(Str("nowhere"))}}));
    event->Play();
    ASSERT_EQ(LaunchedTweens().size(), 2u);
    const Ref<managed::Hashtable>& second = LaunchedTweens()[1].table;
    // The key has to be present with a null value; checking the value alone might not tell that
    // from a key that was left out.
    EXPECT_TRUE(second->ContainsKey(LifeCycleTest::Key(P::kWaypoints)));
    EXPECT_EQ(second->Get(LifeCycleTest::Key(P::kWaypoints)).Get(), nullptr);
}

// Scripts and the serializer reach the component by its names; three fields are state of the running scene.
TEST_F(TweenerEventTest, ImageDeclaresTheComponentAndItsSerializedFields)
{
    const managed::Image* image = managed::Image::Find(Tween::kTweenImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* klass = image->FindClass("", "TweenerEvent");
    ASSERT_EQ(klass, managed::ClassOf<TweenerEvent>());
    EXPECT_EQ(klass->GetParent(), managed::ClassOf<VelmoEngine::MonoBehaviour>());
    const managed::Class* indexes = image->FindClass("", "ArrayIndexes");
    ASSERT_NE(indexes, nullptr);
    EXPECT_TRUE(indexes->IsSerializable());
    // Stored data is tied to these exact names, so renaming a field in the component breaks both
    // this list and what was saved under the old name.
    for (const char* stored : {"tweenName", "keys", "indexes", "metadatas", "ints", "floats", "bools", "strings",
                               "vector3s", "colors", "spaces", "easeTypes", "loopTypes", "gameObjects", "transforms",
                               "audioClips", "audioSources", "vector3Arrays", "transformArrays", "playAutomatically",
                               "delay", "type", "showIcon"})
    {
        const managed::Field* field = klass->FindField(stored);
        ASSERT_NE(field, nullptr) << stored;
        EXPECT_TRUE(field->IsPublic()) << stored;
    }
    // These three describe the current run: the rebuilt dictionary, the label of the last launch
    // and the stop mark. Storing them would carry the state of one run into the next.
    for (const char* state : {"values", "runningName", "stopped"})
    {
        const managed::Field* field = klass->FindField(state);
        ASSERT_NE(field, nullptr) << state;
        EXPECT_TRUE(field->GetFlags() & managed::kFieldNotSerialized) << state;
    }
    // Nested types are found under the outer class's name, a plus sign and their own name.
    EXPECT_EQ(klass->FindField("type")->GetTypeClass(), image->FindClass("", "TweenerEvent+TweenType"));
    EXPECT_EQ(managed::GetArrayElementClass(klass->FindField("easeTypes")->GetTypeClass()),
              image->FindClass("", "Tweener+EaseType"));
    // Methods are looked up by name and parameter count, so adding a parameter to one of these
    // makes the lookup fail.
    for (const char* method : {"Play", "Stop", "StartEvent", "get_Values"})
        EXPECT_NE(klass->FindMethod(method, 0, managed::kMethodInstanceOnly), nullptr) << method;
    EXPECT_NE(klass->FindMethod("GetEvent", 2, managed::kMethodStaticOnly), nullptr);
}

} // namespace

namespace {

TEST_F(TweenerEventTest, GizmosShowTheKitsIconAtTheObjectUnlessHidden)
{
    namespace ec = VelmoEngine::EngineCall;
    // Static because the engine-call handlers below capture nothing; emptied next, since it would
    // keep its icons if the test ran twice in one process.
    static std::vector<std::pair<VelmoEngine::Vector3, std::string>> s_Icons;
    s_Icons.clear();
    static Ref<Transform> s_Place;
    s_Place = managed::New<Transform>();
    // Any component asked for its transform gets s_Place, and any transform reports the position
    // (1, 2, 3), so the icon has to be drawn there.
    ec::RegisterEngineCall(ec::Component_InternalGetTransform,
                           [](managed::Object*) { return Ref<managed::Object>(s_Place); });
    ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position,
                           [](managed::Object*, VelmoEngine::Vector3* value) { *value = VelmoEngine::Vector3(1, 2, 3); });
    ec::RegisterEngineCall(ec::Gizmos_INTERNAL_CALL_DrawIcon,
                           [](const VelmoEngine::Vector3* center, const managed::String* name, bool) {
                               // The position and the name are copied, as the pointers are only
                               // known to be good during the call.
                               s_Icons.push_back({*center, name->ToUtf8()});
                           });
    Ref<TweenerEvent> event = NewEvent("icon");
    event->OnDrawGizmos();
    ASSERT_EQ(s_Icons.size(), 1u);
    EXPECT_EQ(s_Icons[0].first.x, 1.0f);
    EXPECT_EQ(s_Icons[0].first.z, 3.0f);
    EXPECT_EQ(s_Icons[0].second, TweenerEvent::kIconName);
    event->showIcon = false;
    event->OnDrawGizmos();
    // The count is unchanged, so the second call drew nothing.
    EXPECT_EQ(s_Icons.size(), 1u);
    // Drops the reference, which the static would otherwise hold after the test has ended.
    s_Place = nullptr;
}

} // namespace
