// Touchable sprites and their touch pickers against the real engine, headless: an orthographic sprite camera found
// by its tag, pickers with their sprites as children (box colliders, a countdown timer each), made from code through
// the managed API. Touches go in as the shell feeds them, through the input manager, one frame at a time on a fake
// clock of 0.02 s; the mouse platforms are faked by the platform code scripts read. The screens' scripts are stood in
// for by a receiver on each picker's object that records the messages it gets.

#include "Game/Core/CountdownTimer.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"
#include "Game/Sprites/MeshSprites/TouchableSprite.h"
#include "Game/Sprites/MeshSprites/TweenEventButtons.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUIControlCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Runtime/Camera/Bindings/CameraScriptBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Physics/Bindings/PhysicsScriptBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Textures/Bindings/TexturesScriptBindings.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"
#include "Tween/Tweener.h"
#include "Tween/TweenerEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Game::TouchableSprite;
using Game::TouchPicker;
using managed::Array;
using managed::Ref;
using managed::String;
using VelmoEngine::Vector3;
namespace VE = VelmoEngine;
using builderscene::RunFrame;

// What the receivers heard: "<receiver object>: <method>(<argument object>)".
std::vector<std::string>& TouchHeard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

std::string TouchNameOf(VE::Object* object)
{
    if (VE::Object::op_Equality(object, nullptr))
        return "none";
    Ref<String> name = object->get_name();
    return name ? name->ToUtf8() : std::string();
}

#define TOUCH_RECEIVED(X)                                                                                          \
    X(Play_Down) X(Play_Hold) X(Play_Up) X(Play_Hover) X(Play_Exit) X(Play_Drag) X(Shop_Down) X(Shop_Hold)         \
    X(Shop_Up) X(Shop_Exit) X(Shop_Drag) X(Near_Down) X(Far_Down) X(Badge_Down) X(Badge_Hold)
#define TOUCH_METHOD_NAME(name) inline constexpr char kTouchMethod_##name[] = #name;
TOUCH_RECEIVED(TOUCH_METHOD_NAME)
#undef TOUCH_METHOD_NAME

// The screen script standing in: a method per button and event it listens to.
class TouchReceiver : public VE::MonoBehaviour
{
    VELMO_SCRIPT("", TouchReceiver, VE::MonoBehaviour)
    template <const char* Method>
    void Heard(Ref<VE::GameObject> target)
    {
        TouchHeard().push_back(TouchNameOf(get_gameObject().Get()) + ": " + Method + "(" + TouchNameOf(target.Get()) +
                               ")");
    }
    VELMO_METHOD_AS(Heard<kTouchMethod_Play_Down>, kTouchMethod_Play_Down)
    VELMO_METHOD_AS(Heard<kTouchMethod_Play_Hold>, kTouchMethod_Play_Hold)
    VELMO_METHOD_AS(Heard<kTouchMethod_Play_Up>, kTouchMethod_Play_Up)
    VELMO_METHOD_AS(Heard<kTouchMethod_Play_Hover>, kTouchMethod_Play_Hover)
    VELMO_METHOD_AS(Heard<kTouchMethod_Play_Exit>, kTouchMethod_Play_Exit)
    VELMO_METHOD_AS(Heard<kTouchMethod_Play_Drag>, kTouchMethod_Play_Drag)
    VELMO_METHOD_AS(Heard<kTouchMethod_Shop_Down>, kTouchMethod_Shop_Down)
    VELMO_METHOD_AS(Heard<kTouchMethod_Shop_Hold>, kTouchMethod_Shop_Hold)
    VELMO_METHOD_AS(Heard<kTouchMethod_Shop_Up>, kTouchMethod_Shop_Up)
    VELMO_METHOD_AS(Heard<kTouchMethod_Shop_Exit>, kTouchMethod_Shop_Exit)
    VELMO_METHOD_AS(Heard<kTouchMethod_Shop_Drag>, kTouchMethod_Shop_Drag)
    VELMO_METHOD_AS(Heard<kTouchMethod_Near_Down>, kTouchMethod_Near_Down)
    VELMO_METHOD_AS(Heard<kTouchMethod_Far_Down>, kTouchMethod_Far_Down)
    VELMO_METHOD_AS(Heard<kTouchMethod_Badge_Down>, kTouchMethod_Badge_Down)
    VELMO_METHOD_AS(Heard<kTouchMethod_Badge_Hold>, kTouchMethod_Badge_Hold)
};

monotest::ScriptImageRegistration s_TouchScripts("TouchSceneScripts", [](managed::Image& image) {
    managed::DeclareScriptClasses<TouchReceiver>(image);
});

// The tween kit's image, "Tween.dll", for the tween event buttons' events.
monotest::ScriptImageRegistration s_TouchTweenImage(Tween::kTweenImageName, [](managed::Image&) {
    Tween::RegisterTweenImage();
});

// The camera, physics and texture modules join the engine start of the scene tests.
struct TouchSceneClasses
{
    TouchSceneClasses()
    {
        scenetest::TestClassDeclarations().emplace(kCameraClassID, &DeclareCameraClasses);
        scenetest::TestClassDeclarations().emplace(kPhysicsManagerClassID, &DeclarePhysicsClasses);
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
    }
};
TouchSceneClasses s_TouchSceneClasses;

// The platform code scripts read; the engine's own unless a test sets one.
int32_t& TouchFakePlatform()
{
    static int32_t s_Platform = -1;
    return s_Platform;
}

int32_t TouchPlatform()
{
    return TouchFakePlatform() >= 0 ? TouchFakePlatform() : GetRuntimePlatform();
}

constexpr float kTouchOrthoSize = 5.0f;
constexpr float kTouchScreenWidth = 640.0f;
constexpr float kTouchScreenHeight = 480.0f;
// Pixels per world unit: the camera shows 10 units of height on 480 pixels.
constexpr float kTouchPixelsPerUnit = kTouchScreenHeight / (2.0f * kTouchOrthoSize);

// The screen point of a world point (x, y) seen by the sprite camera at the origin.
VE::Vector2 TouchScreenPoint(float x, float y)
{
    return VE::Vector2(kTouchScreenWidth / 2 + x * kTouchPixelsPerUnit,
                       kTouchScreenHeight / 2 + y * kTouchPixelsPerUnit);
}

struct Finger
{
    float x;  // world units
    float y;
    SInt32 phase;
    SInt32 id = 0;
};

class TouchSceneTest : public builderscene::SceneTest
{
protected:
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        if (StringToTag("MainCamera") < 0)
            RegisterDefaultTagsAndLayers();
        const std::string tag = String::Utf16ToUtf8(Game::SpriteStrings::kSpriteCameraTag);
        if (StringToTag(tag.c_str()) < 0)
            RegisterTag(kFirstUserTag, tag.c_str());
        static const bool s_Bound = [] {
            RegisterCameraScriptBindings();
            RegisterTexturesScriptBindings();
            return true;
        }();
        (void)s_Bound;
        RegisterPhysicsScriptBindings();
        // The physics kit for this test, with the manager's settings.
        if (GetPhysicsSDK() == nullptr)
            InitializePhysics();
        GetPhysicsManager().Reset();
        GetPhysicsManager().PostLoad(0);
        // The screen and the cameras' window, as the shell sets both.
        GetScreenManager().SetScreenSize(kTouchScreenWidth, kTouchScreenHeight);
        if (CameraManager* cameras = GetCameraManagerPtr())
            cameras->SetWindowRect(Rectf(0.0f, 0.0f, kTouchScreenWidth, kTouchScreenHeight));
        namespace ec = VE::EngineCall;
        ec::RegisterEngineCall(ec::Application_get_platform, &TouchPlatform);
        TouchFakePlatform() = -1;
        TouchHeard().clear();
        Lift();
        MakeCamera();
        m_Target = Make("Target");
    }
    void TearDown() override
    {
        Lift();
        TouchFakePlatform() = -1;
        for (Ref<VE::GameObject>& made : m_Made)
            if (VE::Object::op_Implicit(made.Get()))
                VE::Object::DestroyImmediate(Ref<VE::Object>(made));
        m_Made.clear();
        builderscene::SceneTest::TearDown();
        // The kit and its bindings stay: the other scene tests of this program use them too.
        TouchHeard().clear();
    }

    Ref<VE::GameObject> Make(const char* name)
    {
        Ref<VE::GameObject> made = VE::GameObject::Create(String::FromUtf8(name));
        m_Made.push_back(made);
        return made;
    }

    template <class T>
    Ref<T> AddScript(const Ref<VE::GameObject>& holder)
    {
        Ref<T> script = VE::As<T>(holder->AddComponent(managed::TypeOf<T>()));
        EXPECT_TRUE(script);
        if (script)
            if (auto* native = static_cast<::MonoBehaviour*>(static_cast<VE::Object*>(script.Get())->m_CachedPtr))
                if (native->GetScript() != nullptr)
                    KeepForTearDown(native->GetScript()->GetInstanceID());
        return script;
    }

    void MakeCamera()
    {
        Ref<VE::GameObject> holder = Make("Sprite Camera");
        holder->set_tag(String::FromUtf16(Game::SpriteStrings::kSpriteCameraTag));
        Ref<VE::Camera> camera = VE::As<VE::Camera>(holder->AddComponent(managed::TypeOf<VE::Camera>()));
        ASSERT_TRUE(camera);
        // The managed camera has no orthographic setter: the engine's own.
        m_Camera = static_cast<::Camera*>(static_cast<VE::Object*>(camera.Get())->m_CachedPtr);
        m_Camera->SetOrthographic(true);
        camera->set_orthographicSize(kTouchOrthoSize);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(100.0f);
    }

    // A picker on a new group object, with a receiver; its Update runs before the sprites'.
    Ref<TouchPicker> MakePicker(const char* name, SInt32 executionOrder = -10)
    {
        Ref<VE::GameObject> holder = Make(name);
        holder->SetActive(false);
        Ref<TouchPicker> picker = AddScript<TouchPicker>(holder);
        if (auto* native = static_cast<::MonoBehaviour*>(static_cast<VE::Object*>(picker.Get())->m_CachedPtr))
            if (native->GetScript() != nullptr)
                native->GetScript()->SetExecutionOrder(executionOrder);
        AddScript<TouchReceiver>(holder);
        holder->SetActive(true);
        return picker;
    }

    // A touchable sprite of the picker's group at (x, y, z), a unit box; every event sends its message with the
    // object "Target".
    Ref<TouchableSprite> MakeSprite(const char* name, const Ref<TouchPicker>& picker, float x, float y, float z,
                                    bool withTimer = true)
    {
        Ref<VE::GameObject> holder = Make(name);
        holder->SetActive(false);
        holder->get_transform()->set_parent(picker->get_transform());
        holder->get_transform()->set_position(Vector3(x, y, z));
        holder->AddComponent(managed::TypeOf<VE::BoxCollider>());
        if (withTimer)
            AddScript<Game::CountdownTimer>(holder);
        Ref<TouchableSprite> sprite = AddScript<TouchableSprite>(holder);
        for (int32_t i = 0; i < TouchableSprite::kEventCount; ++i)
        {
            const Ref<Game::TouchEvent>& record = sprite->EventRecord(static_cast<TouchableSprite::TouchEventKind>(i));
            record->sendMessage = true;
            record->targetName = String::FromUtf8("Target");
        }
        holder->SetActive(true);
        return sprite;
    }

    static void Touch(std::initializer_list<Finger> fingers)
    {
        std::vector<::Touch> touches;
        for (const Finger& finger : fingers)
        {
            ::Touch touch;
            touch.fingerId = finger.id;
            const VE::Vector2 point = TouchScreenPoint(finger.x, finger.y);
            touch.position = Vector2f(point.x, point.y);
            touch.phase = finger.phase;
            touches.push_back(touch);
        }
        GetInputManager().SetTouches(touches);
    }
    static void Lift() { GetInputManager().SetTouches({}); }

    static void Mouse(float x, float y, bool button)
    {
        const VE::Vector2 point = TouchScreenPoint(x, y);
        GetInputManager().SetMousePosition(Vector2f(point.x, point.y));
        GetInputManager().SetKeyState(kMouseButton0KeyCode, button);
    }

    // One frame of 0.02 s; the input of this frame is then over (presses and releases, not the touches).
    static void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            GetTimeManager().ResyncNextFrame();
            RunFrame();
            GetInputManager().InputEndFrame();
        }
    }

    // The messages heard since the last call.
    static std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        heard.swap(TouchHeard());
        return heard;
    }

    std::vector<Ref<VE::GameObject>> m_Made;
    Ref<VE::GameObject> m_Target;
    ::Camera* m_Camera = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(TouchSceneTest, TapRaisesDownHoldAndUpOnceAndThePickerIsReadyAgain)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    ASSERT_NE(m_Camera, nullptr);
    m_Camera->SetTransparencySortMode(0);
    Frame();
    ASSERT_TRUE(Heard().empty()) << log.Console();
    // Started: the sprite camera sorts orthographically, nothing picked.
    EXPECT_EQ(m_Camera->GetTransparencySortMode(), TouchPicker::kOrthographicSortMode);
    EXPECT_TRUE(menu->ready);

    Touch({{0, 0, kTouchBegan}});
    Frame();
    // Picked and handled in the same frame: the picker runs first.
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)"})) << log.Console();
    EXPECT_FALSE(menu->ready);
    EXPECT_EQ(TouchNameOf(menu->pickedObject.Get()), "Play");
    EXPECT_TRUE(play->pressed);
    EXPECT_EQ(play->pointerState, TouchableSprite::Holding);

    Touch({{0, 0, kTouchStationary}});
    Frame(3);
    EXPECT_TRUE(Heard().empty());

    Touch({{0, 0, kTouchEnded}});
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Up(Target)"}));
    EXPECT_TRUE(menu->ready);
    EXPECT_FALSE(play->pressed);
    EXPECT_EQ(play->pointerState, TouchableSprite::Idle);
    EXPECT_EQ(TouchNameOf(menu->pickedObject.Get()), "Play");  // kept until the next pick

    Lift();
    Frame(3);
    EXPECT_TRUE(Heard().empty()) << "the ended touch is not picked again";

    // The next tap presses it again.
    Touch({{0.2f, -0.2f, kTouchBegan}});
    Frame();
    Touch({{0.2f, -0.2f, kTouchEnded}});
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)", "Menu: Play_Up(Target)"}));
    EXPECT_EQ(log.Console(), "") << "no warning or error on the way";
}

TEST_F(TouchSceneTest, AFingerSlidingOffOrOntoAnotherSprite)
{
    struct Case
    {
        const char* name;
        float toX;  // where the finger moves
        Lines heard;          // from the move on, over three frames
        const char* pressed;  // the sprite pressed afterwards, or "none"
        bool ready;
        const char* picked;
    };
    const Case cases[] = {
        {"off onto empty space", 0, {"Menu: Play_Exit(Target)"}, "none", true, "Play"},
        {"onto another sprite", 3,
         {"Menu: Play_Exit(Target)", "Menu: Shop_Down(Target)", "Menu: Shop_Hold(Target)"}, "Shop", false, "Shop"},
        {"within the sprite", 0.3f, {"Menu: Play_Drag(Target)"}, "Play", false, "Play"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Ref<TouchPicker> menu = MakePicker("Menu");
        Ref<TouchableSprite> shop = MakeSprite("Shop", menu, 3, 0, 5);
        Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
        Frame();
        Touch({{0, 0, kTouchBegan}});
        Frame();
        ASSERT_EQ(Heard().size(), 2u) << log.Console();

        const float toY = c.toX == 0 ? 3.0f : 0.0f;  // "off": straight up into empty space
        Touch({{c.toX, toY, kTouchMoved}});
        Frame();
        Touch({{c.toX, toY, kTouchStationary}});
        Frame(2);
        EXPECT_EQ(Heard(), c.heard) << log.Console();
        const std::string pressed = play->pressed ? "Play" : shop->pressed ? "Shop" : "none";
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(menu->ready, c.ready);
        EXPECT_EQ(TouchNameOf(menu->pickedObject.Get()), c.picked);

        // Lifting: an Up only where the press went on.
        Touch({{c.toX, toY, kTouchEnded}});
        Frame();
        Lift();
        Frame();
        const Lines lifted = Heard();
        if (std::string(c.pressed) == "none")
            EXPECT_TRUE(lifted.empty());
        else
            EXPECT_EQ(lifted, (Lines{std::string("Menu: ") + c.pressed + "_Up(Target)"}));
        EXPECT_TRUE(menu->ready);
        for (Ref<VE::GameObject>& made : m_Made)
            if (made.Get() != m_Target.Get() && TouchNameOf(made.Get()) != "Sprite Camera")
                VE::Object::DestroyImmediate(Ref<VE::Object>(made));
    }
}

TEST_F(TouchSceneTest, TwoFingersPickTheFirstAndAReleaseWaitsForBothToLift)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Ref<TouchableSprite> shop = MakeSprite("Shop", menu, 3, 0, 5);
    Frame();
    Touch({{3, 0, kTouchBegan, 1}, {0, 0, kTouchBegan, 0}});
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Shop_Down(Target)", "Menu: Shop_Hold(Target)"})) << log.Console();
    EXPECT_FALSE(play->pressed);

    menu->Release();
    EXPECT_FALSE(shop->pressed);
    EXPECT_FALSE(VE::Object::op_Implicit(menu->pickedObject.Get()));
    EXPECT_TRUE(menu->waitingForRelease);
    // One finger lifted: still waiting, and the other finger, moved onto a sprite, picks nothing.
    Touch({{0, 0, kTouchMoved, 0}});
    Frame(2);
    EXPECT_TRUE(menu->waitingForRelease);
    EXPECT_FALSE(menu->ready);
    EXPECT_FALSE(play->pressed);
    Lift();
    Frame();
    EXPECT_FALSE(menu->waitingForRelease);
    EXPECT_TRUE(menu->ready);
    EXPECT_TRUE(Heard().empty());

    // Ready: a finger dragged onto a sprite presses it (phases are not checked).
    Touch({{0, 0, kTouchMoved}});
    Frame();
    EXPECT_TRUE(play->pressed);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(TouchSceneTest, HidingTheHeldSpriteEndsTheHold)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    Touch({{0, 0, kTouchBegan}});
    Frame();
    ASSERT_TRUE(play->pressed) << log.Console();
    Heard();

    play->get_gameObject()->SetActive(false);
    Touch({{0, 0, kTouchStationary}});
    Frame();
    EXPECT_FALSE(play->pressed);
    EXPECT_EQ(play->pointerState, TouchableSprite::Idle);
    EXPECT_FALSE(VE::Object::op_Implicit(menu->pickedObject.Get()));
    EXPECT_TRUE(menu->waitingForRelease);
    Frame(2);
    EXPECT_FALSE(menu->ready) << "waits for the finger to lift";
    Lift();
    Frame();
    EXPECT_TRUE(menu->ready);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(TouchSceneTest, TheNearestSpriteIsPickedAndAnotherGroupsSpriteHidesThisGroups)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> far = MakeSprite("Far", menu, 0, 0, 5);
    Ref<TouchableSprite> nearSprite = MakeSprite("Near", menu, 0.2f, 0, 2);
    Ref<TouchPicker> hud = MakePicker("Hud");
    Ref<TouchableSprite> badge = MakeSprite("Badge", hud, 3.2f, 0, 1);
    Ref<TouchableSprite> shop = MakeSprite("Shop", menu, 3, 0, 5);
    Frame();

    // z 2 against z 5.
    Touch({{0.1f, 0, kTouchBegan}});
    Frame();
    EXPECT_TRUE(nearSprite->pressed);
    EXPECT_FALSE(far->pressed);
    EXPECT_EQ(TouchNameOf(menu->pickedObject.Get()), "Near");
    EXPECT_TRUE(hud->ready) << "the hud's picker found only the menu's sprites";
    Touch({{0.1f, 0, kTouchEnded}});
    Frame();
    Lift();
    Frame();
    Heard();

    // The hud's badge (z 1) lies in front of the menu's shop (z 5): the menu's picker picks nothing there.
    Touch({{3.1f, 0, kTouchBegan}});
    Frame();
    EXPECT_FALSE(shop->pressed);
    EXPECT_TRUE(menu->ready);
    EXPECT_TRUE(badge->pressed);
    EXPECT_FALSE(hud->ready);
    EXPECT_EQ(Heard(), (Lines{"Hud: Badge_Down(Target)", "Hud: Badge_Hold(Target)"})) << log.Console();
}

TEST_F(TouchSceneTest, ResumeAfterDelayMakesASuspendedPickerReadyHalfASecondLater)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    Touch({{0, 0, kTouchBegan}});
    Frame();
    ASSERT_TRUE(play->pressed);
    Heard();

    menu->Suspend();
    EXPECT_FALSE(play->pressed);
    EXPECT_FALSE(menu->ready);
    EXPECT_FALSE(menu->waitingForRelease);
    // A finger stays on the screen, off the sprites.
    Touch({{0, 4, kTouchStationary}});
    menu->ResumeAfterDelay();
    Frame(20);  // 0.4 s
    EXPECT_FALSE(menu->ready);
    Frame(10);  // 0.6 s
    EXPECT_TRUE(menu->ready) << log.Console();
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// Why the picker runs first: run after the sprites, it picks a tap's ended touch again in the frame the sprite
// let it go, and the press sticks until the next tap anywhere ends it.
TEST_F(TouchSceneTest, ThePickerRunsBeforeTheSprites)
{
    struct Case
    {
        const char* name;
        SInt32 order;
        Lines tap;        // heard over the tap's two frames and the frame after
        bool stuck;       // the sprite still pressed after the finger lifted
        Lines nextTap;    // a tap on empty space afterwards
    };
    const Case cases[] = {
        {"before", -10, {"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)", "Menu: Play_Up(Target)"}, false, {}},
        {"after", 10,
         {"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)", "Menu: Play_Up(Target)", "Menu: Play_Down(Target)",
          "Menu: Play_Hold(Target)"},
         true, {"Menu: Play_Up(Target)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Ref<TouchPicker> menu = MakePicker("Menu", c.order);
        Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
        Frame();
        Touch({{0, 0, kTouchBegan}});
        Frame();
        Touch({{0, 0, kTouchEnded}});
        Frame();
        Lift();
        Frame(2);
        EXPECT_EQ(Heard(), c.tap) << log.Console();
        EXPECT_EQ(play->pressed, c.stuck);
        Touch({{-4, 4, kTouchBegan}});
        Frame();
        Touch({{-4, 4, kTouchEnded}});
        Frame();
        Lift();
        Frame();
        EXPECT_EQ(Heard(), c.nextTap);
        for (Ref<VE::GameObject>& made : m_Made)
            if (made.Get() != m_Target.Get() && TouchNameOf(made.Get()) != "Sprite Camera")
                VE::Object::DestroyImmediate(Ref<VE::Object>(made));
    }
}

// A cancelled touch leaves the press on; a later touch's end raises its Up. A finger back on the sprite after
// sliding off presses it again.
TEST_F(TouchSceneTest, ACancelledTouchAndAFingerComingBack)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    Touch({{0, 0, kTouchBegan}});
    Frame();
    Touch({{0, 0, kTouchCancelled}});
    Frame();
    Lift();
    Frame(2);
    EXPECT_TRUE(play->pressed);
    EXPECT_FALSE(menu->ready);
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)"}));
    Touch({{-4, 4, kTouchEnded}});
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Up(Target)"}));
    EXPECT_FALSE(play->pressed);
    EXPECT_TRUE(menu->ready);
    Lift();
    Frame();

    // Slid off, then back on while still touching: picked again, and the moving finger drags in that same frame.
    Touch({{0, 0, kTouchBegan}});
    Frame();
    Touch({{0, 3, kTouchMoved}});
    Frame();
    Touch({{0, 0, kTouchMoved}});
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)", "Menu: Play_Exit(Target)",
                              "Menu: Play_Down(Target)", "Menu: Play_Hold(Target)", "Menu: Play_Drag(Target)"}))
        << log.Console();
    EXPECT_TRUE(play->pressed);
}

// The ignore-raycast layer is never picked; a held sprite whose component has gone is only forgotten.
TEST_F(TouchSceneTest, IgnoredLayerAndAGoneSprite)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> hidden = MakeSprite("Shop", menu, 3, 0, 5);
    hidden->get_gameObject()->set_layer(2);
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    Touch({{3, 0, kTouchBegan}});
    Frame();
    EXPECT_FALSE(hidden->pressed);
    EXPECT_TRUE(menu->ready);
    Lift();
    Frame();

    Touch({{0, 0, kTouchBegan}});
    Frame();
    ASSERT_TRUE(play->pressed);
    Heard();
    Ref<VE::GameObject> holder = play->get_gameObject();
    VE::Object::DestroyImmediate(Ref<VE::Object>(play));
    menu->Release();
    EXPECT_FALSE(VE::Object::op_Implicit(menu->pickedObject.Get()));
    EXPECT_TRUE(menu->waitingForRelease);
    EXPECT_TRUE(VE::Object::op_Implicit(holder.Get()));
    Lift();
    Frame();
    EXPECT_TRUE(menu->ready);
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// Without the tagged camera nothing is picked; the picker looks for it again on each pick.
TEST_F(TouchSceneTest, NoSpriteCameraPicksNothingUntilOneComes)
{
    LogCapture log;
    for (Ref<VE::GameObject>& made : m_Made)
        if (TouchNameOf(made.Get()) == "Sprite Camera")
            VE::Object::DestroyImmediate(Ref<VE::Object>(made));
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    Touch({{0, 0, kTouchBegan}});
    Frame(2);
    EXPECT_FALSE(play->pressed);
    EXPECT_TRUE(menu->ready);
    MakeCamera();
    Frame();
    EXPECT_TRUE(play->pressed);
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)"}));
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// A screen as content stores it: the picker's script asset ordered before the sprites', the button's up event as a
// stored record. A tap sends its message once.
const char* const kTouchScreenScene = R"({"objects": [
  {"class": "MonoScript", "id": 1, "fields": {"m_Name": "TouchPicker", "m_ClassName": "TouchPicker",
    "m_Namespace": "Game", "m_AssemblyName": "Sprites.dll", "m_ExecutionOrder": -10}},
  {"class": "MonoScript", "id": 2, "fields": {"m_Name": "TouchableSprite", "m_ClassName": "TouchableSprite",
    "m_Namespace": "Game", "m_AssemblyName": "Sprites.dll"}},
  {"class": "MonoScript", "id": 3, "fields": {"m_Name": "CountdownTimer", "m_ClassName": "CountdownTimer",
    "m_Namespace": "Game", "m_AssemblyName": "Sprites.dll"}},
  {"class": "MonoScript", "id": 4, "fields": {"m_Name": "TouchReceiver", "m_ClassName": "TouchReceiver",
    "m_Namespace": "", "m_AssemblyName": "TouchSceneScripts.dll"}},
  {"class": "GameObject", "id": 10, "fields": {"m_Name": "Screen Camera", "m_Tag": 20000, "m_IsActive": true,
    "m_Component": [[4, 11], [20, 12]]}},
  {"class": "Transform", "id": 11, "fields": {"m_GameObject": 10}},
  {"class": "Camera", "id": 12, "fields": {"m_GameObject": 10, "m_Enabled": 1, "near clip plane": 0.3,
    "far clip plane": 100, "orthographic": true, "orthographic size": 5}},
  {"class": "GameObject", "id": 20, "fields": {"m_Name": "Menu", "m_IsActive": true,
    "m_Component": [[4, 21], [114, 22], [114, 23]]}},
  {"class": "Transform", "id": 21, "fields": {"m_GameObject": 20, "m_Children": [31]}},
  {"class": "MonoBehaviour", "id": 22, "fields": {"m_GameObject": 20, "m_Enabled": 1, "m_Script": 1}},
  {"class": "MonoBehaviour", "id": 23, "fields": {"m_GameObject": 20, "m_Enabled": 1, "m_Script": 4}},
  {"class": "GameObject", "id": 30, "fields": {"m_Name": "Play", "m_IsActive": true,
    "m_Component": [[4, 31], [65, 32], [114, 33], [114, 34]]}},
  {"class": "Transform", "id": 31, "fields": {"m_GameObject": 30, "m_Father": 21,
    "m_LocalPosition": {"x": 0, "y": 0, "z": 5}}},
  {"class": "BoxCollider", "id": 32, "fields": {"m_GameObject": 30, "m_Enabled": 1,
    "m_Size": {"x": 2, "y": 1, "z": 0.1}}},
  {"class": "MonoBehaviour", "id": 33, "fields": {"m_GameObject": 30, "m_Enabled": 1, "m_Script": 3}},
  {"class": "MonoBehaviour", "id": 34, "fields": {"m_GameObject": 30, "m_Enabled": 1, "m_Script": 2,
    "up": {"targetName": "Target", "sendMessage": true}}},
  {"class": "GameObject", "id": 40, "fields": {"m_Name": "Target", "m_IsActive": true, "m_Component": [[4, 41]]}},
  {"class": "Transform", "id": 41, "fields": {"m_GameObject": 40}}
]})";

TEST_F(TouchSceneTest, AStoredScreenSendsItsButtonsMessageOnce)
{
    LogCapture log;
    // The scene brings its own camera.
    for (Ref<VE::GameObject>& made : m_Made)
        if (TouchNameOf(made.Get()) == "Sprite Camera")
            VE::Object::DestroyImmediate(Ref<VE::Object>(made));
    ASSERT_EQ(StringToTag(String::Utf16ToUtf8(Game::SpriteStrings::kSpriteCameraTag).c_str()),
              static_cast<int>(kFirstUserTag));
    LoadScene(kTouchScreenScene, "touch-screen.level");
    Ref<VE::GameObject> button = VE::GameObject::Find(String::FromUtf8("Play"));
    ASSERT_TRUE(button) << log.Console();
    Ref<TouchableSprite> play = button->GetComponent<TouchableSprite>();
    ASSERT_TRUE(play) << log.Console();
    ASSERT_TRUE(play->up);
    EXPECT_TRUE(play->up->sendMessage);
    Frame();
    Touch({{0.8f, 0.3f, kTouchBegan}});
    Frame();
    Touch({{0.8f, 0.3f, kTouchEnded}});
    Frame();
    Lift();
    Frame(2);
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Up(Target)"})) << log.Console();
    EXPECT_FALSE(play->pressed);
    Ref<TouchPicker> menu = VE::GameObject::Find(String::FromUtf8("Menu"))->GetComponent<TouchPicker>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->ready);
}

// The state textures wait half a second on the sprite's one countdown: the Hold texture's wait replaces the Down
// texture's, so only Hold's message comes; the reset brings the normal texture back.
TEST_F(TouchSceneTest, StateTexturesShareTheCountdown)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Ref<VE::Texture2D> normal = VE::Texture2D::Create(2, 2);
    Ref<VE::Texture2D> downTexture = VE::Texture2D::Create(2, 2);
    Ref<VE::Texture2D> holdTexture = VE::Texture2D::Create(2, 2);
    play->down->texture = downTexture;
    play->hold->texture = holdTexture;
    play->normalTexture = normal;
    Frame();
    Touch({{0, 0, kTouchBegan}});
    Frame();
    EXPECT_EQ(play->texture.Get(), holdTexture.Get());
    EXPECT_EQ(play->stateName->ToUtf8(), String::Utf16ToUtf8(Game::SpriteStrings::kTouchHoldKey));
    EXPECT_TRUE(Heard().empty());
    Touch({{0, 0, kTouchStationary}});
    Frame(30);
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Hold(Target)"})) << log.Console();

    menu->Release();
    EXPECT_EQ(play->texture.Get(), normal.Get());
    for (Ref<VE::Texture2D>* made : {&normal, &downTexture, &holdTexture})
        VE::Object::DestroyImmediate(Ref<VE::Object>(*made));
}

// Without a countdown timer: one warning at start-up, and a state texture's message comes at once.
TEST_F(TouchSceneTest, WithoutATimerEventsCompleteAtOnce)
{
    LogCapture log;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5, false);
    Ref<VE::Texture2D> upTexture = VE::Texture2D::Create(2, 2);
    play->up->texture = upTexture;
    Frame(2);
    const std::string warning = std::string(Game::SpriteStrings::kTouchNoTimerWarning) + "Play";
    EXPECT_TRUE(log.Contains(warning.c_str())) << log.Console();
    Touch({{0, 0, kTouchBegan}});
    Frame();
    Touch({{0, 0, kTouchEnded}});
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)", "Menu: Play_Hold(Target)", "Menu: Play_Up(Target)"}));
    EXPECT_EQ(play->texture.Get(), upTexture.Get());
    const std::string console = log.Console();
    EXPECT_EQ(console.find(warning), console.rfind(warning)) << "said once";
    VE::Object::DestroyImmediate(Ref<VE::Object>(upTexture));
}

// The mouse platforms, faked: the sprite follows the mouse once pressed.
TEST_F(TouchSceneTest, TheMouseHoversHoldsDragsAndReleases)
{
    LogCapture log;
    TouchFakePlatform() = 0;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    struct Step
    {
        const char* name;
        float x;
        bool button;
        Lines heard;
        int32_t state;
    };
    const Step steps[] = {
        {"pressed", 0, false, {"Menu: Play_Down(Target)"}, TouchableSprite::Armed},
        {"over, button down", 0, true, {"Menu: Play_Hover(Target)", "Menu: Play_Hold(Target)"},
         TouchableSprite::Holding},
        {"held still", 0, true, {}, TouchableSprite::Holding},
        {"moved one pixel", 1 / kTouchPixelsPerUnit, true, {"Menu: Play_Drag(Target)"}, TouchableSprite::Holding},
        {"away from where the hold began", 1 / kTouchPixelsPerUnit, true, {"Menu: Play_Drag(Target)"},
         TouchableSprite::Holding},
        {"released over it", 0, false, {"Menu: Play_Up(Target)"}, TouchableSprite::Armed},
        {"hovering", 0, false, {"Menu: Play_Hover(Target)"}, TouchableSprite::Armed},
        // Off every sprite with the button down: Exit, then Hold; the press has ended, so the state stays idle.
        {"off with the button down", 0, true, {"Menu: Play_Exit(Target)", "Menu: Play_Hold(Target)"},
         TouchableSprite::Idle},
        {"no longer pressed", 0, true, {}, TouchableSprite::Idle},
    };
    play->Press();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        Mouse(step.x, std::string(step.name) == "off with the button down" ? 4.0f : 0.0f, step.button);
        Frame();
        EXPECT_EQ(Heard(), step.heard) << log.Console();
        EXPECT_EQ(play->pointerState, step.state);
    }
    EXPECT_FALSE(play->pressed);
    EXPECT_TRUE(menu->ready);
    // Pressed again, it starts with Down.
    Mouse(0, 0, false);
    play->Press();
    Frame();
    EXPECT_EQ(Heard(), (Lines{"Menu: Play_Down(Target)"}));
}

TEST_F(TouchSceneTest, OnAnotherPlatformAPressedSpriteDoesNothing)
{
    TouchFakePlatform() = 13;
    Ref<TouchPicker> menu = MakePicker("Menu");
    Ref<TouchableSprite> play = MakeSprite("Play", menu, 0, 0, 5);
    Frame();
    play->Press();
    Mouse(0, 0, true);
    Touch({{0, 0, kTouchEnded}});
    Frame(3);
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(play->pressed);
    EXPECT_EQ(play->pointerState, TouchableSprite::Idle);
}

// The layout button, faked: the labels asked in order, and the one that is clicked.
struct TweenButtonsGui
{
    std::vector<std::string> asked;
    std::string clicked;
};

TweenButtonsGui& ButtonsGui()
{
    static TweenButtonsGui s_Gui;
    return s_Gui;
}

// GUI.Button's engine call under the layout buttons: their content's label.
bool FakeButton(const VE::Rect*, managed::Object* content, intptr_t)
{
    auto* label = dynamic_cast<VE::GUIContent*>(content);
    const std::string text = label && label->m_Text ? label->m_Text->ToUtf8() : std::string();
    ButtonsGui().asked.push_back(text);
    return text == ButtonsGui().clicked;
}

// The GUI the layout buttons run in, faked: a pass in progress, a skin whose button style has no native record
// (nothing reads it) and a current event already used, for which the layout hands out placeholder rectangles
// without entries of a layout event.
void FakeLayoutButtonsGui()
{
    namespace ec = VE::EngineCall;
    ec::RegisterEngineCall(ec::GUIUtility_Internal_GetGUIDepth, []() { return int32_t(1); });
    ec::RegisterEngineCall(ec::Event_get_type, [](managed::Object*) { return int32_t(VE::EventType::used); });
    ec::RegisterEngineCall(ec::GUI_INTERNAL_CALL_DoButton, &FakeButton);
    VE::Event::SetCurrent(managed::New<VE::Event>());
    VE::GUI::s_Skin = managed::New<VE::GUISkin>();
    VE::GUI::s_Skin->m_button = managed::New<VE::GUIStyle>();
}

std::vector<std::string>& LaunchedTweens()
{
    static std::vector<std::string> s_Launched;
    return s_Launched;
}

// The MoveTo slot: records the launch's label, launches nothing.
void RecordTweenLaunch(Ref<VE::GameObject> target, Ref<managed::Hashtable> table)
{
    LaunchedTweens().push_back(TouchNameOf(target.Get()));
}

class TweenButtonsSceneTest : public TouchSceneTest
{
protected:
    void SetUp() override
    {
        TouchSceneTest::SetUp();
        FakeLayoutButtonsGui();
        ButtonsGui() = TweenButtonsGui();
        LaunchedTweens().clear();
        Tween::TweenerEvent::Operations()[static_cast<size_t>(Tween::TweenerEvent::TweenType::MoveTo)] =
            &RecordTweenLaunch;
    }
    void TearDown() override
    {
        Tween::TweenerEvent::Operations() = Tween::TweenerEvent::KitOperations();
        VE::Event::SetCurrent(nullptr);
        VE::GUI::s_Skin = nullptr;
        TouchSceneTest::TearDown();
        Tween::Tweener::tweenList->Clear();
    }

    // A tween event named name on target, started only by a script.
    Ref<Tween::TweenerEvent> AddEvent(const Ref<VE::GameObject>& target, std::u16string_view name)
    {
        Ref<Tween::TweenerEvent> event = AddScript<Tween::TweenerEvent>(target);
        event->tweenName = String::FromUtf16(name);
        event->type = Tween::TweenerEvent::TweenType::MoveTo;
        event->playAutomatically = false;
        return event;
    }
};

std::string U8(std::u16string_view text)
{
    return String::Utf16ToUtf8(text);
}

TEST_F(TweenButtonsSceneTest, EachButtonPlaysOrStopsItsEventOnce)
{
    namespace S = Game::SpriteStrings;
    const std::vector<std::string> labels = {U8(S::kTweenButtonsPlayFirst), U8(S::kTweenButtonsStopFirst),
                                             U8(S::kTweenButtonsPlaySecond), U8(S::kTweenButtonsStopSecond)};
    struct Case
    {
        std::string clicked;  // none: no button clicked in this GUI event
        Lines launched;       // in the frame after
        bool firstStopped;
        bool secondStopped;
    };
    const Case cases[] = {
        {"", {}, false, false},
        {labels[0], {"Mover"}, false, false},
        {labels[1], {}, true, false},
        {labels[2], {"Mover"}, false, false},
        {labels[3], {}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clicked);
        LogCapture log;
        Ref<VE::GameObject> mover = Make("Mover");
        Ref<Tween::TweenerEvent> first = AddEvent(mover, S::kTweenButtonsFirstEvent);
        Ref<Tween::TweenerEvent> second = AddEvent(mover, S::kTweenButtonsSecondEvent);
        Ref<VE::GameObject> panel = Make("Panel");
        Ref<Game::TweenEventButtons> buttons = AddScript<Game::TweenEventButtons>(panel);
        buttons->target = mover;
        Frame();
        ButtonsGui() = TweenButtonsGui{{}, c.clicked};
        LaunchedTweens().clear();
        buttons->OnGUI();
        EXPECT_EQ(ButtonsGui().asked, labels);
        Frame();
        EXPECT_EQ(LaunchedTweens(), c.launched) << log.Console();
        EXPECT_EQ(first->stopped, c.firstStopped);
        EXPECT_EQ(second->stopped, c.secondStopped);
        // A later GUI event without a click does nothing more.
        ButtonsGui().clicked.clear();
        buttons->OnGUI();
        Frame();
        EXPECT_EQ(LaunchedTweens(), c.launched);
        for (Ref<VE::GameObject>* made : {&mover, &panel})
            VE::Object::DestroyImmediate(Ref<VE::Object>(*made));
    }
}

// A target without the second event: its button's click raises the tween kit's error, and the buttons after it
// are not laid out in that GUI event.
TEST_F(TweenButtonsSceneTest, AMissingEventEndsTheGuiEvent)
{
    namespace S = Game::SpriteStrings;
    Ref<VE::GameObject> mover = Make("Mover");
    AddEvent(mover, S::kTweenButtonsFirstEvent);
    Ref<Game::TweenEventButtons> buttons = AddScript<Game::TweenEventButtons>(Make("Panel"));
    buttons->target = mover;
    Frame();
    ButtonsGui() = TweenButtonsGui{{}, U8(S::kTweenButtonsPlaySecond)};
    const monotest::Raised raised = monotest::RaisedBy([&] { buttons->OnGUI(); });
    EXPECT_EQ(raised.first, "ArgumentException");
    EXPECT_EQ(ButtonsGui().asked, (Lines{U8(S::kTweenButtonsPlayFirst), U8(S::kTweenButtonsStopFirst),
                                         U8(S::kTweenButtonsPlaySecond)}));
    Frame();
    EXPECT_TRUE(LaunchedTweens().empty());
}

} // namespace
