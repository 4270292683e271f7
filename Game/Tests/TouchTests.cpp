// The touch kit's pieces without the engine: the two coroutine objects (the sprite's one-second wait, the picker's
// delayed resume), the platform sets, and what the image declares for stored scenes.
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/TouchPicker.h"
#include "Game/Sprites/MeshSprites/TouchableSprite.h"
#include "Game/Sprites/MeshSprites/TweenEventButtons.h"
#include "Game/Sprites/SpriteStrings.h"

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Audio/AudioCalls.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Device/InputCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <string>
#include <vector>

namespace {

using Game::Tests::RaisedClass;
using managed::Ref;

// Adds nothing to its base; the separate type gives these tests their own suite name.
class TouchTest : public Game::Tests::SpritesTest
{
};

// Gives the seconds of a yielded WaitForSeconds. Null or an object of another type fails the cast
// and gives -1, which matches no duration the tests expect, so a wrong yield fails the comparison
// instead of crashing.
float TouchWaitedSeconds(const Ref<managed::Object>& yielded)
{
    auto* wait = dynamic_cast<VelmoEngine::WaitForSeconds*>(yielded.Get());
    return wait ? wait->m_Seconds : -1.0f;
}

// Steps the routine by hand through its whole life: state 0 before the first step, 1 while it
// waits, -1 once it has ended. No scheduler runs here, so the half second is only read from the
// yielded object and never waited for.
TEST_F(TouchTest, ResumeAfterDelayWaitsHalfASecondThenMakesThePickerReady)
{
    // The flag starts false so that the routine's own change to true can be seen.
    Ref<Game::TouchPicker> picker = managed::New<Game::TouchPicker>();
    picker->ready = false;
    Ref<managed::IEnumerator> routine = picker->ResumeAfterDelayRoutine();
    // The interface hides the state counter, so the test casts to the concrete routine class to
    // read it.
    auto* steps = dynamic_cast<Game::ResumeAfterDelayRoutine*>(routine.Get());
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->state, 0);
    EXPECT_FALSE(routine->Current()) << "not started";

    // The first step runs up to the yield: the wait becomes the current value and the picker is
    // still not ready.
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_FLOAT_EQ(TouchWaitedSeconds(routine->Current()), 0.5f);
    EXPECT_EQ(steps->state, 1);
    EXPECT_FALSE(picker->ready);

    // The second step does the work after the wait. It returns false although it set the flag,
    // because there is no further yield.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(picker->ready);
    EXPECT_EQ(steps->state, -1);
    // Finished: nothing more, and ready is not touched again.
    picker->ready = false;
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_FALSE(picker->ready);
}

// Runs the same checks on both routines: disposing in the middle of the wait ends them, and Reset
// raises the not-supported exception whatever state they are in.
TEST_F(TouchTest, ADisposedOrResetRoutine)
{
    struct Case
    {
        const char* name;
        // A factory and not a finished routine, because each case needs two: one to step and
        // dispose, and an untouched one for the first Reset check.
        std::function<Ref<managed::IEnumerator>()> make;
        float wait;
    };
    Ref<Game::TouchPicker> picker = managed::New<Game::TouchPicker>();
    const Case cases[] = {
        {"resume after delay", [&] { return picker->ResumeAfterDelayRoutine(); }, 0.5f},
        {"wait one second", [] { return managed::New<Game::TouchableSprite>()->WaitOneSecond(); }, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Disposed before the wait ends: the routine is over, the picker stays as it is.
        picker->ready = false;
        Ref<managed::IEnumerator> routine = c.make();
        // One step parks the routine at its wait, so the Dispose below falls between the yield and
        // the work that would follow it.
        ASSERT_TRUE(routine->MoveNext());
        EXPECT_FLOAT_EQ(TouchWaitedSeconds(routine->Current()), c.wait);
        // Dispose belongs to a different interface than MoveNext, so it is reached through a cast
        // of the same object. Without it the next MoveNext would resume after the wait and set the
        // picker's flag.
        dynamic_cast<managed::IDisposable*>(routine.Get())->Dispose();
        EXPECT_FALSE(routine->MoveNext());
        EXPECT_FALSE(picker->ready);
        // A reset is not supported, before or after a step.
        EXPECT_EQ(RaisedClass([&] { c.make()->Reset(); }), managed::ClassOf<managed::NotSupportedException>());
        // This routine has already been stepped and disposed, while the one in the check above had
        // not started.
        EXPECT_EQ(RaisedClass([&] { routine->Reset(); }), managed::ClassOf<managed::NotSupportedException>());
    }
    // The one-second wait yields once and ends without any other effect.
    Ref<managed::IEnumerator> wait = managed::New<Game::TouchableSprite>()->WaitOneSecond();
    EXPECT_TRUE(wait->MoveNext());
    EXPECT_FALSE(wait->MoveNext());
}

// Checks both platform predicates against one table: 0, 1, 2, 3, 5 and 7 count as mouse platforms,
// 8, 11 and 22 as touch platforms. The remaining rows probe gaps between those codes and the
// values -1 and 23 outside them, where both predicates must be false.
TEST_F(TouchTest, PlatformsByCode)
{
    struct Case
    {
        int32_t platform;
        bool mouse;
        bool touch;
    };
    const Case cases[] = {
        {0, true, false},  {1, true, false},  {2, true, false},  {3, true, false},   {5, true, false},
        {7, true, false},  {8, false, true},  {11, false, true}, {22, false, true},  {4, false, false},
        {6, false, false}, {9, false, false}, {13, false, false}, {-1, false, false}, {23, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(Game::TouchableSprite::IsMousePlatform(c.platform), c.mouse);
        EXPECT_EQ(Game::TouchableSprite::IsTouchPlatform(c.platform), c.touch);
    }
}

// A new sprite must own a separate record for each event. If two events shared one, setting a clip
// or target for the first would also change the second.
TEST_F(TouchTest, ANewSpriteHasSixEventRecordsAndNoState)
{
    Ref<Game::TouchableSprite> sprite = managed::New<Game::TouchableSprite>();
    // The name must be an empty string and not null; the check stops the test here because the
    // next line dereferences it.
    ASSERT_TRUE(sprite->stateName);
    EXPECT_EQ(sprite->stateName->GetLength(), 0u);
    EXPECT_EQ(sprite->pointerState, Game::TouchableSprite::Idle);
    EXPECT_FALSE(sprite->pressed);
    EXPECT_FALSE(sprite->started);
    std::vector<Game::TouchEvent*> records;
    for (int32_t i = 0; i < Game::TouchableSprite::kEventCount; ++i)
    {
        const Ref<Game::TouchEvent>& record =
            sprite->EventRecord(static_cast<Game::TouchableSprite::TouchEventKind>(i));
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->sendMessage);
        // Comparing each record with those already collected covers every pair, so no two kinds
        // can return the same object.
        for (Game::TouchEvent* other : records)
            EXPECT_NE(other, record.Get());
        records.push_back(record.Get());
    }
    // Ties the numeric event kinds to the named fields: 0 is hold, 4 is exit and 5 is drag.
    // Reordering the enum without the look-up would break these.
    EXPECT_EQ(records[0], sprite->hold.Get());
    EXPECT_EQ(records[4], sprite->exit.Get());
    EXPECT_EQ(records[5], sprite->drag.Get());
}

// What stored scenes name: the classes, and the stored fields of a touchable sprite and its event records.
TEST_F(TouchTest, TheImageDeclaresTheStoredFields)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* record =
        image->FindClass(Game::kSpritesNamespace, Game::SpriteStrings::kTouchEventClassName);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsSerializable());
    for (const char* field : {"target", "targetName", "texture", "clip", "sound", "sendMessage"})
    {
        // The look-up gives null for an undeclared name, so the test stops there before asking
        // whether the field is public.
        const managed::Field* found = record->FindField(field);
        ASSERT_NE(found, nullptr) << field;
        EXPECT_TRUE(found->IsPublic()) << field;
    }
    const managed::Class* sprite = managed::ClassOf<Game::TouchableSprite>();
    // Looking a class up by its name must give the same class object that the C++ type maps to,
    // not merely one of the same name.
    EXPECT_EQ(image->FindClass(Game::kSpritesNamespace, "TouchableSprite"), sprite);
    EXPECT_EQ(image->FindClass(Game::kSpritesNamespace, "TouchPicker"), managed::ClassOf<Game::TouchPicker>());
    EXPECT_EQ(image->FindClass(Game::kSpritesNamespace, "TweenEventButtons"),
              managed::ClassOf<Game::TweenEventButtons>());
    for (const char* field : {"hold", "up", "down", "hover", "exit", "drag", "stateName", "pressed"})
        EXPECT_NE(sprite->FindField(field), nullptr) << field;
    // The two coroutine classes must be found by name in the image as well; only their presence is
    // checked.
    EXPECT_NE(image->FindClass(Game::kSpritesNamespace, Game::SpriteStrings::kResumeAfterDelayClassName), nullptr);
    EXPECT_NE(image->FindClass(Game::kSpritesNamespace, Game::SpriteStrings::kWaitOneSecondClassName), nullptr);
}

} // namespace

// The clip and sound path against a recording fake engine (this build's engine has neither legacy animations nor
// native audio clips): a sprite on a touch platform whose Down and Hold both have clips starts both clips in the
// first frame of its press; the second clip's countdown replaces the first's, so only Hold completes.
namespace touchfake {

namespace ec = VelmoEngine::EngineCall;
using managed::String;
using VelmoEngine::Animation;
using VelmoEngine::AnimationClip;
using VelmoEngine::GameObject;

// What the fake engine remembers between calls: the objects it hands out, the animation calls in
// order, the sounds played, and the frame time the test sets.
struct Engine
{
    Ref<GameObject> gameObject;
    Ref<Animation> animation;  // none until added
    std::vector<std::string> calls;
    // Raw pointers are enough here because they are only compared for identity.
    std::vector<std::pair<managed::Object*, managed::Object*>> oneShots;  // source, clip
    float deltaTime = 0.0f;
};

// The registered lambdas capture nothing, so they reach the recorded state through this function.
// The object lives until the program ends, which is why the test assigns a fresh Engine before it
// starts.
Engine& Fake()
{
    static Engine s_Engine;
    return s_Engine;
}

// An engine object counts as alive when its instance id is not zero. Null and objects of other
// types fail the cast and count as dead.
bool Alive(managed::Object* object)
{
    auto* engineObject = dynamic_cast<VelmoEngine::Object*>(object);
    return engineObject && engineObject->m_InstanceID != 0;
}

// Makes an object with a non-zero id so that Alive accepts it. The id also serves as its identity
// in the fake: 11 and 12 select a clip's name and length.
template <class T>
Ref<T> Live(int32_t id)
{
    Ref<T> made = managed::New<T>();
    made->m_InstanceID = id;
    return made;
}

std::string Text(const String* text)
{
    return text ? text->ToUtf8() : std::string("null");
}

void Bind()
{
    // Two live objects are equal only when they are the same one, and two dead ones are always
    // equal. So an object with id 0 equals null, while a live one does not.
    ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal, [](managed::Object* a, managed::Object* b) {
        return Alive(a) && Alive(b) ? a == b : !Alive(a) && !Alive(b);
    });
    ec::RegisterEngineCall(ec::Object_get_name, [](managed::Object* self) -> Ref<String> {
        const int32_t id = dynamic_cast<VelmoEngine::Object*>(self)->m_InstanceID;
        return String::FromUtf8(id == 11 ? "open" : id == 12 ? "press" : "sprite");
    });
    // Platform 8 is one of the touch platforms in the table of PlatformsByCode, so the sprite
    // takes its touch path, here with no finger down.
    ec::RegisterEngineCall(ec::Application_get_platform, [] { return int32_t{8}; });
    ec::RegisterEngineCall(ec::Input_get_touchCount, [] { return int32_t{0}; });
    ec::RegisterEngineCall(ec::Time_get_deltaTime, [] { return Fake().deltaTime; });
    ec::RegisterEngineCall(ec::Component_InternalGetGameObject,
                           [](managed::Object*) -> Ref<managed::Object> { return Fake().gameObject; });
    // Null until AddComponent has stored an animation. The second clip therefore finds the
    // component that the first one caused to be added.
    ec::RegisterEngineCall(ec::GameObject_GetComponent, [](managed::Object*, managed::Object*) -> Ref<managed::Object> {
        return Fake().animation;
    });
    ec::RegisterEngineCall(ec::GameObject_Internal_AddComponentWithType,
                           [](managed::Object*, managed::Object*) -> Ref<managed::Object> {
                               Fake().calls.push_back("AddComponent");
                               Fake().animation = Live<Animation>(30);
                               return Fake().animation;
                           });
    // GetClip is the clip of the state of that name: no state, no clip.
    ec::RegisterEngineCall(ec::Animation_GetState, [](managed::Object*, const String* name) -> Ref<managed::Object> {
        // The answer is always null, so no clip ever appears to be attached and each one is added
        // before it plays.
        Fake().calls.push_back("GetClip " + Text(name));
        return nullptr;
    });
    ec::RegisterEngineCall(ec::Animation_AddClip,
                           [](managed::Object*, managed::Object*, const String* name, int32_t, int32_t, bool) {
                               Fake().calls.push_back("AddClip " + Text(name));
                           });
    ec::RegisterEngineCall(ec::Animation_Play, [](managed::Object*, const String* name, int32_t) {
        Fake().calls.push_back("Play " + Text(name));
        return true;
    });
    // The lengths differ, 0.25 s for clip 11 and 0.5 s for the other, so the countdown's value
    // tells which clip started it.
    ec::RegisterEngineCall(ec::AnimationClip_get_length, [](managed::Object* self) {
        return dynamic_cast<VelmoEngine::Object*>(self)->m_InstanceID == 11 ? 0.25f : 0.5f;
    });
}

} // namespace touchfake

TEST_F(TouchTest, ClipsOnDownAndHoldPlayBothAndOnlyHoldCompletes)
{
    using namespace touchfake;
    touchfake::Bind();
    // Drops whatever an earlier use recorded. It must come before the game object is set, since
    // the assignment replaces that as well.
    Fake() = Engine();
    Fake().gameObject = Live<VelmoEngine::GameObject>(20);
    // The scene's sound manager with its own source; the source's one-shots are recorded.
    using Sounds = Game::Singleton<Game::SoundManager>;
    // The singleton's statics are filled in by hand, so the sprite finds a manager without a
    // scene. They outlive the test and are cleared at its end.
    Sounds::holder = Live<VelmoEngine::GameObject>(30);
    Sounds::instance = Live<Game::SoundManager>(31);
    Sounds::instance->audioSource = Live<VelmoEngine::AudioSource>(32);
    ec::RegisterEngineCall(ec::AudioSource_PlayOneShot, [](managed::Object* source, managed::Object* clip, float) {
        Fake().oneShots.push_back({source, clip});
    });

    Ref<Game::TouchableSprite> sprite = Live<Game::TouchableSprite>(21);
    sprite->timer = Live<Game::CountdownTimer>(22);
    // Both events get a clip but only Hold gets a sound, so exactly one one-shot is expected.
    sprite->down->clip = Live<AnimationClip>(11);
    sprite->hold->clip = Live<AnimationClip>(12);
    Ref<VelmoEngine::AudioClip> click = Live<VelmoEngine::AudioClip>(13);
    sprite->hold->sound = click;
    sprite->Press();
    sprite->UpdatePointer();

    // The order shows Down's clip starting before Hold's, and the single AddComponent shows that
    // both use the same animation component.
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"AddComponent", "GetClip open", "AddClip open", "Play open",
                                                      "GetClip press", "AddClip press", "Play press"}));
    EXPECT_EQ(sprite->pointerState, Game::TouchableSprite::Holding);
    EXPECT_TRUE(sprite->started);
    ASSERT_EQ(Fake().oneShots.size(), 1u);
    EXPECT_EQ(Fake().oneShots[0].first, Sounds::instance->audioSource.Get());
    EXPECT_EQ(Fake().oneShots[0].second, click.Get());
    EXPECT_EQ(sprite->stateName->GetLength(), 0u) << "nothing completed yet";
    // The running countdown is Hold's clip (0.5 s), not Down's (0.25 s).
    EXPECT_FLOAT_EQ(sprite->timer->get_RemainingTime(), 0.5f);

    // A step of 0.3 s lies past Down's 0.25 s but short of Hold's 0.5 s, so a surviving Down
    // countdown would complete here. The second step brings the total to 0.6 s, past Hold's end.
    Fake().deltaTime = 0.3f;
    sprite->timer->Update();
    EXPECT_EQ(sprite->stateName->GetLength(), 0u) << "Down's completion was dropped";
    sprite->timer->Update();
    EXPECT_EQ(sprite->stateName->ToUtf8(), String::Utf16ToUtf8(Game::SpriteStrings::kTouchHoldKey));
    // Clears the statics so that later tests do not find this test's manager.
    Sounds::instance = nullptr;
    Sounds::holder = nullptr;
}
