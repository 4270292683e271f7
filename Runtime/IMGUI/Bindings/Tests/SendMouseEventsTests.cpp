// The scene's mouse messages over the real scene, cameras, screen elements and both physics worlds: the engine
// calls SendMouseEvents.DoSendMouseEvents as the player loop does, and probe scripts log the messages they get.
#include "Runtime/IMGUI/Bindings/Tests/SceneElementsTestSupport.h"

#include <functional>
#include <string>
#include <vector>
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/GUI/SendMouseEvents.h"

namespace sendmouseeventstests
{
std::vector<std::string> s_Log;

// Logs "<game object> <message>" for every message it receives.
class SceneMouseProbe : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", SceneMouseProbe, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnMousePress, OnMouseHold, OnMouseRelease, OnMouseClick, OnMouseArrive, OnMouseHover, OnMouseLeave)
    void OnMousePress() { Note("OnMousePress"); }
    void OnMouseHold() { Note("OnMouseHold"); }
    void OnMouseRelease() { Note("OnMouseRelease"); }
    void OnMouseClick() { Note("OnMouseClick"); }
    void OnMouseArrive() { Note("OnMouseArrive"); }
    void OnMouseHover() { Note("OnMouseHover"); }
    void OnMouseLeave() { Note("OnMouseLeave"); }
    void Note(const char* message) { s_Log.push_back(get_gameObject()->get_name()->ToUtf8() + " " + message); }
};
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<SceneMouseProbe>(image);
});

// The main camera at the origin looks along +z at the fixture's 400 x 300 window.
const Vector2f kCenter(200.0f, 150.0f);
const Vector2f kNothing(380.0f, 280.0f);
const Vector2f kBadge(40.0f, 30.0f);  // the badge's 32-pixel square is centred at (0.1, 0.1) of the window
const Vector2f kCorner(20.0f, 15.0f);
// Pixels per unit at distance 1 for the cameras' 60 degree field of view: 150 / tan(30 degrees).
constexpr float kFocal = 259.8076f;

enum class Button
{
    kUp,
    kDown, // pressed this frame
    kHeld,
};

class SendMouseEventsTest : public sceneelementstest::SceneElementsTest
{
protected:
    void SetUp() override
    {
        SceneElementsTest::SetUp();
        GetInputManager().SetKeyState(kMouseButton0KeyCode, false);
        GetInputManager().InputEndFrame();
        VelmoEngine::SendMouseEvents::ReleaseStatics();
    }
    void TearDown() override
    {
        VelmoEngine::SendMouseEvents::ReleaseStatics();
        s_Log.clear();
        GetInputManager().SetKeyState(kMouseButton0KeyCode, false);
        GetInputManager().InputEndFrame();
        SceneElementsTest::TearDown();
    }

public:
    GameObject& MakeProbed(const char* name, const Vector3f& position, int layer = 0, Transform* parent = nullptr)
    {
        GameObject& go = MakeGameObject(name, position, Quaternionf::identity(), parent, layer);
        EngineString error;
        Component* probe = ::AddComponent(go, MonoBehaviour::kClassID,
                                          ToScriptingClass(monotest::FindScriptClass("SceneMouseProbe")), &error);
        EXPECT_NE(probe, nullptr) << error;
        return go;
    }
    BoxCollider& MakeBox(const char* name, const Vector3f& position, int layer = 0, Transform* parent = nullptr)
    {
        return AddComponent<BoxCollider>(MakeProbed(name, position, layer, parent));
    }
    BoxCollider2D& MakeBox2D(const char* name, const Vector3f& position)
    {
        BoxCollider2D& box = AddComponent<BoxCollider2D>(MakeProbed(name, position));
        box.SetSize(Vector2f(1.0f, 1.0f));
        return box;
    }
    // One frame's share of the player loop: the input as the shell leaves it, the engine's call with its flags
    // (mouse used; cameras drawing into textures skipped), the end of the input frame.
    static void RunMouseFrame(const Vector2f& pointer, Button button, bool mouseUsed)
    {
        InputManager& input = GetInputManager();
        input.SetMousePosition(pointer);
        if (button == Button::kDown)
            input.SetKeyState(kMouseButton0KeyCode, false);
        input.SetKeyState(kMouseButton0KeyCode, button != Button::kUp);
        ScriptingInvocation invocation(GetScriptingManagerPtr()->GetCommonClasses().doSendMouseEvents);
        invocation.arguments.AddInt(mouseUsed ? 1 : 0);
        invocation.arguments.AddInt(1);
        invocation.Invoke();
        input.InputEndFrame();
    }

    Rigidbody* m_Body = nullptr;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : ", ") + line;
    return text;
}

struct Frame
{
    Vector2f pointer;
    Button button;
    bool mouseUsed;
    const char* expected; // the messages of the frame, in order
    std::function<void(SendMouseEventsTest&)> before = {};
};

struct Case
{
    const char* name;
    std::function<void(SendMouseEventsTest&)> world;
    std::vector<Frame> frames;
};

const Quaternionf kLookBack(0.0f, 1.0f, 0.0f, 0.0f);                    // along -z
const Quaternionf kLookSideways(0.0f, 0.70710678f, 0.0f, 0.70710678f); // along +x

// The main camera with a cube in the middle of its picture and another to the left of it.
void CubesWorld(SendMouseEventsTest& t)
{
    t.MakeCamera("Main", Quaternionf::identity(), 0.0f, 1);
    t.MakeBox("Cube", Vector3f(0.0f, 0.0f, 10.0f));
    t.MakeBox("Left", Vector3f(-3.0f, 0.0f, 10.0f));
}

// The main camera sees the cube and, in the 2D world, a square in front of it; a second camera looking back
// (drawn later: depth 1) sees nothing at the pointer, or the object behind when there is one.
std::function<void(SendMouseEventsTest&)> TwoCameras(int laterClearFlags, bool behind = false)
{
    return [=](SendMouseEventsTest& t) {
        t.MakeCamera("Main", Quaternionf::identity(), 0.0f, 1);
        t.MakeCamera("Back", kLookBack, 1.0f, laterClearFlags);
        t.MakeBox("Cube", Vector3f(0.0f, 0.0f, 10.0f));
        t.MakeBox2D("Square", Vector3f(0.0f, 0.0f, 8.0f));
        if (behind)
            t.MakeBox("Behind", Vector3f(0.0f, 0.0f, -10.0f));
    };
}

const char* const kBothFound = "Cube OnMouseArrive, Cube OnMouseHover, Square OnMouseArrive, Square OnMouseHover";

TEST_F(SendMouseEventsTest, MessagesFollowThePointerTheButtonAndTheCameras)
{
    const Vector2f left(200.0f - 3.0f / 10.0f * kFocal, 150.0f);
    const Case cases[] = {
        {"press, click and release over two frames",
         &CubesWorld,
         {{kCenter, Button::kDown, false, "Cube OnMousePress, Cube OnMouseArrive, Cube OnMouseHover"},
          {kCenter, Button::kUp, false, "Cube OnMouseClick, Cube OnMouseRelease, Cube OnMouseHover"},
          {kNothing, Button::kUp, false, "Cube OnMouseLeave"}}},
        {"release over another object",
         &CubesWorld,
         {{kCenter, Button::kDown, false, "Cube OnMousePress, Cube OnMouseArrive, Cube OnMouseHover"},
          {left, Button::kHeld, false, "Cube OnMouseHold, Cube OnMouseLeave, Left OnMouseArrive, Left OnMouseHover"},
          {left, Button::kUp, false, "Cube OnMouseRelease, Left OnMouseHover"}}},
        {"the mouse used: the held target still holds, is released and left once",
         &CubesWorld,
         {{kCenter, Button::kDown, false, "Cube OnMousePress, Cube OnMouseArrive, Cube OnMouseHover"},
          {kCenter, Button::kHeld, true, "Cube OnMouseHold, Cube OnMouseLeave"},
          {kCenter, Button::kUp, true, "Cube OnMouseRelease"},
          {kCenter, Button::kUp, true, ""}}},
        {"layer 2 is never hit, whatever the masks",
         [](SendMouseEventsTest& t) {
             CubesWorld(t);
             t.MakeBox("Shield", Vector3f(0.0f, 0.0f, 5.0f), 2);
         },
         {{kCenter, Button::kUp, false, "Cube OnMouseArrive, Cube OnMouseHover"}}},
        {"a ray with z about 0 goes on past the far plane",
         [](SendMouseEventsTest& t) {
             t.MakeCamera("Main", kLookSideways, 0.0f, 1).SetFar(100.0f);
             t.MakeBox("Distant", Vector3f(2000.0f, 0.0f, 0.0f));
         },
         {{kCenter, Button::kUp, false, "Distant OnMouseArrive, Distant OnMouseHover"}}},
        {"a later camera clearing with flags 1 erases the earlier hits", TwoCameras(1), {{kCenter, Button::kUp, false, ""}}},
        {"a later camera clearing with flags 2 erases them", TwoCameras(2), {{kCenter, Button::kUp, false, ""}}},
        {"a later camera with flags 3 keeps them", TwoCameras(3), {{kCenter, Button::kUp, false, kBothFound}}},
        {"a later camera with flags 4 keeps them", TwoCameras(4), {{kCenter, Button::kUp, false, kBothFound}}},
        {"the later camera's hit wins",
         TwoCameras(4, true),
         {{kCenter, Button::kUp, false, "Behind OnMouseArrive, Behind OnMouseHover, Square OnMouseArrive, "
                                        "Square OnMouseHover"}}},
        {"the rigid body's game object, then the collider's once the body is dead",
         [](SendMouseEventsTest& t) {
             t.MakeCamera("Main", Quaternionf::identity(), 0.0f, 1);
             GameObject& body = t.MakeProbed("Body", Vector3f(0.0f, 0.0f, 10.0f));
             t.m_Body = &t.AddComponent<Rigidbody>(body);
             t.m_Body->SetUseGravity(false);
             t.MakeBox("Part", Vector3f(0.0f, 0.0f, 10.0f), 0, &SendMouseEventsTest::TransformOf(body));
         },
         {{kCenter, Button::kUp, false, "Body OnMouseArrive, Body OnMouseHover"},
          {kCenter, Button::kUp, false, "Body OnMouseLeave, Part OnMouseArrive, Part OnMouseHover",
           [](SendMouseEventsTest& t) { DestroyObjectChecked(t.m_Body); }}}},
        {"a screen element on the camera's GUI layer, kept by a later camera without one",
         [](SendMouseEventsTest& t) {
             Camera& main = t.MakeCamera("Main", Quaternionf::identity(), 0.0f, 1);
             GUILayer& layer = t.AddComponent<GUILayer>(*main.GetGameObject());
             t.MakeCamera("Back", kLookBack, 1.0f, 1);
             t.MakeGUITexture(t.MakeProbed("Badge", Vector3f(0.1f, 0.1f, 0.0f)), Rectf(-16.0f, -16.0f, 32.0f, 32.0f));
             layer.Render(); // the hit test sees the elements of the last render
         },
         {{kBadge, Button::kDown, false, "Badge OnMousePress, Badge OnMouseArrive, Badge OnMouseHover"},
          {kBadge, Button::kUp, false, "Badge OnMouseClick, Badge OnMouseRelease, Badge OnMouseHover"}}},
        {"a later camera drawing into a texture is skipped",
         [](SendMouseEventsTest& t) {
             t.MakeCamera("Main", Quaternionf::identity(), 0.0f, 1);
             Camera& target = t.MakeCamera("Target", kLookBack, 1.0f, 1);
             RenderTexture& texture = t.MakeObject<RenderTexture>();
             texture.SetWidth(64);
             texture.SetHeight(32);
             target.SetTargetTexture(&texture);
             // Under the pointer, inside the texture camera's rectangle too.
             t.MakeBox("Corner", Vector3f((kCorner.x - 200.0f) / kFocal * 10.0f, (kCorner.y - 150.0f) / kFocal * 10.0f,
                                          10.0f));
         },
         {{kCorner, Button::kUp, false, "Corner OnMouseArrive, Corner OnMouseHover"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.world(*this);
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            SCOPED_TRACE("frame " + std::to_string(i));
            const Frame& frame = c.frames[i];
            if (frame.before)
                frame.before(*this);
            s_Log.clear();
            RunMouseFrame(frame.pointer, frame.button, frame.mouseUsed);
            EXPECT_EQ(Joined(s_Log), frame.expected);
        }
        // Each case starts from an empty scene and no earlier hits.
        DestroyObjects();
        VelmoEngine::SendMouseEvents::ReleaseStatics();
    }
}

} // namespace sendmouseeventstests
