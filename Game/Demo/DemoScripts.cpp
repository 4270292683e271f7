#include "Game/Demo/DemoScripts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Physics/Collision.h"
#include "ScriptApi/Physics/Collision2D.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Physics/Physics2D.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/ScriptApiImage.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
DemoScriptStats s_Stats;
// The main camera clears to the level's colour; no main camera, nothing to set.
void SetClearColor(float r, float g, float b)
{
    if (Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main())
        camera->set_backgroundColor(VelmoEngine::Color(r, g, b));
    else
        Debug::LogError("no main camera to clear to the level's colour"_s);
}

// Lives 20 frames, then destroys its own game object.
class Creep : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Creep, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Update()
    {
        ++s_Stats.updates;
        if (++m_Frames == 20)
            Destroy(Ref<VelmoEngine::Object>(get_gameObject()));
    }
    void OnDestroy() { ++s_Stats.destroyed; }
    int m_Frames = 0;
};

// Start is a coroutine: four creeps, a quarter of a second apart.
class Spawner : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Spawner, MonoBehaviour)
    Ref<IEnumerator> Start()
    {
        for (int i = 0; i < 4; ++i)
        {
            co_yield WaitForSeconds::Create(0.25f);
            const std::string name = "Creep " + std::to_string(i);
            Ref<GameObject> creep = GameObject::Create(Str(name));
            creep->AddComponent<Creep>();
            ++s_Stats.spawned;
            Debug::Log("Spawned " + name);
        }
    }
};

// Throws once in its fifth Update: the exception is logged with its managed
// stack trace and the frame goes on.
class Faulty : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Faulty, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Update()
    {
        if (++m_Frames != 5)
            return;
        ++s_Stats.exceptions;
        managed::Throw(managed::CreateException(managed::ClassOf<managed::InvalidOperationException>(),
                                                "the demo's deliberate failure"));
    }
    int m_Frames = 0;
};
std::string Text(const VelmoEngine::Vector3& value)
{
    return value.ToString()->ToUtf8();
}

// On the tower (turret below it, barrel below that): turns the tower, raises the barrel and hangs a flag on it
// through the managed Transform, and logs where things ended up.
class TowerRig : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerRig, MonoBehaviour)
    void Start()
    {
        using VelmoEngine::Transform;
        using VelmoEngine::Vector3;
        Ref<Transform> tower = get_transform();
        tower->Rotate(0, 90, 0);
        tower->Translate(Vector3{0, 0, 1}, VelmoEngine::Space::World);
        Ref<Transform> barrel = tower->GetChild(0)->GetChild(0);
        Debug::Log("Tower turned to " + Text(tower->get_eulerAngles()) + " at " + Text(tower->get_position()) +
                   "; barrel at " + Text(barrel->get_position()) + ", facing " + Text(barrel->get_forward()));

        barrel->set_forward(Vector3{1, 1, 0});
        Ref<Transform> flag = GameObject::Create("Flag"_s)->get_transform();
        flag->set_parent(barrel);
        flag->set_localPosition(Vector3{0, 0.5f, 0});
        Debug::Log("Barrel raised to " + Text(barrel->get_eulerAngles()) + ", muzzle at " +
                   Text(barrel->TransformPoint(0, 0, 1)) + "; flag at " + Text(flag->get_position()) +
                   ", the barrel's children: " + std::to_string(barrel->get_childCount()));
    }
};
// Kept across level loads: loads level 1 in its 120th frame and asks to quit
// 30 frames into it.
class Director : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Director, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Start() { DontDestroyOnLoad(Ref<VelmoEngine::Object>(get_gameObject())); }
    void Update()
    {
        ++m_Frames;
        if (m_Frames == 120)
        {
            Debug::Log("Loading level 1"_s);
            VelmoEngine::Application::LoadLevel(1);
        }
        else if (m_Frames == 150)
        {
            Debug::Log("Level " + std::to_string(VelmoEngine::Application::get_loadedLevel()) + " (" +
                       VelmoEngine::Application::get_loadedLevelName()->ToUtf8() + ") played 30 frames; quitting");
            VelmoEngine::Application::Quit();
        }
    }
    int m_Frames = 0;
};

// Level 0's starter, kept across the level load: counts the runs in a
// preference, asks for 60 frames per second and loads level 1 after 30 frames.
class Starter : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Starter, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Start()
    {
        DontDestroyOnLoad(Ref<VelmoEngine::Object>(get_gameObject()));
        using VelmoEngine::PlayerPrefs;
        const int32_t runs = PlayerPrefs::GetInt("Demo.Runs"_s, 0) + 1;
        PlayerPrefs::SetInt("Demo.Runs"_s, runs);
        Debug::Log("Demo run " + std::to_string(runs));
        VelmoEngine::Application::set_targetFrameRate(60);
        SetClearColor(0.0f, 0.0f, 1.0f);
        Debug::Log("Level 0 started; target frame rate " +
                   std::to_string(VelmoEngine::Application::get_targetFrameRate()));
    }
    void Update()
    {
        if (++m_Frames == 30)
        {
            Debug::Log("Loading level 1 after 30 frames"_s);
            VelmoEngine::Application::LoadLevel(1);
        }
    }
    void OnApplicationPause(bool paused) { Debug::Log(std::string("Starter: OnApplicationPause ") + (paused ? "true" : "false")); }
    int m_Frames = 0;
};

// Level 1's watcher: logs the life-cycle messages the shell sends (the
// plug-in messages to "SGUI_Menu" and "GameManager" reach it by its object's
// name) and the level's start.
class Watcher : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Watcher, MonoBehaviour)
    VELMO_FIELDS(0, m_Keyboard, m_Keyboards)
    VELMO_METHODS(ApplicationWillGoBackground, ApplicationBackFromBackground, iOSMemoryWarningReceiver)
    void Start()
    {
        SetClearColor(0.0f, 1.0f, 0.0f);
        Debug::Log("Level " + std::to_string(VelmoEngine::Application::get_loadedLevel()) + " (" +
                   VelmoEngine::Application::get_loadedLevelName()->ToUtf8() + ") started: " + Name());
    }
    // The touches of the frame and the on-screen keyboard, from the object
    // named "SGUI_Menu" only (one log per touch).
    void Update()
    {
        if (Name() != "SGUI_Menu")
            return;
        WatchKeyboard();
        using VelmoEngine::Input;
        for (int32_t i = 0; i < Input::get_touchCount(); ++i)
        {
            const VelmoEngine::Touch touch = Input::GetTouch(i);
            const VelmoEngine::Vector2 position = touch.get_position();
            Debug::Log("Touch " + std::to_string(touch.get_fingerId()) + " phase " +
                       std::to_string(int(touch.get_phase())) + " at (" + std::to_string(int(position.x)) + ", " +
                       std::to_string(int(position.y)) + ") taps " + std::to_string(touch.get_tapCount()));
        }
    }
    // Two keyboards one after the other: what each ended with (done or cancelled) is logged.
    void WatchKeyboard()
    {
        using VelmoEngine::TouchScreenKeyboard;
        if (m_Keyboard == nullptr && m_Keyboards < 2)
        {
            ++m_Keyboards;
            m_Keyboard = TouchScreenKeyboard::Open("name "_s + m_Keyboards,
                                                   VelmoEngine::TouchScreenKeyboardType::Default, false, false, false);
            Debug::Log("Keyboard " + std::to_string(m_Keyboards) + " opened");
        }
        else if (m_Keyboard != nullptr && m_Keyboard->get_done())
        {
            Debug::Log("Keyboard " + std::to_string(m_Keyboards) + (m_Keyboard->get_wasCanceled() ? " cancelled: " : " done: ") +
                       m_Keyboard->get_text()->ToUtf8());
            m_Keyboard = nullptr;
        }
    }
    void OnApplicationPause(bool paused) { Debug::Log(Name() + ": OnApplicationPause " + (paused ? "true" : "false")); }
    void OnApplicationFocus(bool focused) { Debug::Log(Name() + ": OnApplicationFocus " + (focused ? "true" : "false")); }
    void ApplicationWillGoBackground(Ref<String>) { Debug::Log(Name() + ": ApplicationWillGoBackground"); }
    void ApplicationBackFromBackground(Ref<String>) { Debug::Log(Name() + ": ApplicationBackFromBackground"); }
    void iOSMemoryWarningReceiver(Ref<String>) { Debug::Log(Name() + ": iOSMemoryWarningReceiver"); }
    std::string Name() { return get_gameObject()->get_name()->ToUtf8(); }
    Ref<VelmoEngine::TouchScreenKeyboard> m_Keyboard;
    int m_Keyboards = 0;
};

std::string NameOf(const Ref<VelmoEngine::Component>& component)
{
    return component ? component->get_gameObject()->get_name()->ToUtf8() : std::string("nothing");
}

std::string Text(const VelmoEngine::Vector2& value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%.2f, %.2f)", value.x, value.y);
    return text;
}

// On the 2D scene's falling objects: logs the 2D collision and trigger
// messages they receive (of the stays, the first of each kind only).
class Body2DLogger : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Body2DLogger, MonoBehaviour)
    VELMO_FIELDS(0, m_CollisionStayed, m_TriggerStayed)
    void OnCollisionEnter2D(Ref<VelmoEngine::Collision2D> collision) { LogCollision("OnCollisionEnter2D", collision); }
    void OnCollisionStay2D(Ref<VelmoEngine::Collision2D> collision)
    {
        if (!m_CollisionStayed)
            LogCollision("OnCollisionStay2D (first)", collision);
        m_CollisionStayed = true;
    }
    void OnCollisionExit2D(Ref<VelmoEngine::Collision2D> collision) { LogCollision("OnCollisionExit2D", collision); }
    void OnTriggerEnter2D(Ref<VelmoEngine::Collider2D> other) { LogTrigger("OnTriggerEnter2D", other); }
    void OnTriggerStay2D(Ref<VelmoEngine::Collider2D> other)
    {
        if (!m_TriggerStayed)
            LogTrigger("OnTriggerStay2D (first)", other);
        m_TriggerStayed = true;
    }
    void OnTriggerExit2D(Ref<VelmoEngine::Collider2D> other) { LogTrigger("OnTriggerExit2D", other); }

    void LogCollision(const char* message, const Ref<VelmoEngine::Collision2D>& collision)
    {
        std::string text = NameOf(get_gameObject()->get_transform()) + ": " + message + " with " +
                           NameOf(collision->get_collider()) + (collision->get_rigidbody() ? " (a body)" : " (static)") +
                           ", relative velocity " + Text(collision->get_relativeVelocity());
        Ref<managed::Array<VelmoEngine::ContactPoint2D>> contacts = collision->get_contacts();
        if (contacts && contacts->GetLength() > 0)
            text += ", normal " + Text((*contacts)[0].get_normal());
        Debug::Log(text);
    }
    void LogTrigger(const char* message, const Ref<VelmoEngine::Collider2D>& other)
    {
        Debug::Log(NameOf(get_gameObject()->get_transform()) + ": " + message + " " + NameOf(other));
    }
    bool m_CollisionStayed = false;
    bool m_TriggerStayed = false;
};

// Two seconds into the 2D scene: a slanted camera ray through the landed
// crates (one at z 0, one at z 1), the colliders it picks logged front to back.
class Picker2D : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Picker2D, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Update()
    {
        if (++m_Frames != 120)
            return;
        using VelmoEngine::Vector3;
        const VelmoEngine::Ray ray(Vector3{-21.0f, 0.5f, -10.0f}, Vector3{2.0f, 0.0f, 1.0f});
        Ref<managed::Array<VelmoEngine::RaycastHit2D>> hits = managed::Array<VelmoEngine::RaycastHit2D>::Create(4);
        const int32_t count = VelmoEngine::Physics2D::GetRayIntersectionNonAlloc(
            ray, hits, std::numeric_limits<float>::infinity(), VelmoEngine::Physics2D::kDefaultRaycastLayers);
        std::string text = "Pick front to back: " + std::to_string(count) + " hit(s)";
        for (int32_t i = 0; i < count; ++i)
        {
            const VelmoEngine::RaycastHit2D& hit = (*hits)[i];
            text += (i == 0 ? ": " : ", ") + NameOf(hit.get_collider()) + " at " + Text(hit.m_Point);
        }
        Debug::Log(text);
    }
    int m_Frames = 0;
};
std::string Text1(const VelmoEngine::Vector3& value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f, %.1f)", value.x, value.y, value.z);
    return text;
}

// On the 3D scene's boxes: logs the collision messages they receive.
class BoxLogger : public MonoBehaviour
{
    VELMO_SCRIPT("Game", BoxLogger, MonoBehaviour)
    void OnCollisionEnter(Ref<VelmoEngine::Collision> collision) { Log("OnCollisionEnter", collision); }
    void OnCollisionExit(Ref<VelmoEngine::Collision> collision) { Log("OnCollisionExit", collision); }

    void Log(const char* message, const Ref<VelmoEngine::Collision>& collision)
    {
        std::string text = NameOf(get_gameObject()->get_transform()) + ": " + message + " with " +
                           NameOf(collision->get_collider()) + (collision->get_rigidbody() ? " (a body)" : " (static)");
        Ref<managed::Array<VelmoEngine::ContactPoint>> contacts = collision->get_contacts();
        if (contacts && contacts->GetLength() > 0)
            text += ", " + std::to_string(contacts->GetLength()) + " contact(s), normal " +
                    Text1((*contacts)[0].get_normal());
        Debug::Log(text);
    }
};

// A second and a half into the 3D scene: a ray along the row of landed boxes
// picks them all (Physics.RaycastAll, logged nearest first); then the middle
// box is lifted off the plane as a kinematic body.
class Picker3D : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Picker3D, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Update()
    {
        if (++m_Frames != 90)
            return;
        using VelmoEngine::Vector3;
        const VelmoEngine::Ray ray(Vector3{-10.0f, 0.25f, 20.0f}, Vector3{1.0f, 0.0f, 0.0f});
        Ref<managed::Array<VelmoEngine::RaycastHit>> hits =
            VelmoEngine::Physics::RaycastAll(ray, 20.0f, VelmoEngine::Physics::kDefaultRaycastLayers);
        std::vector<VelmoEngine::RaycastHit> sorted;
        for (int32_t i = 0; i < hits->GetLength(); ++i)
            sorted.push_back((*hits)[i]);
        std::sort(sorted.begin(), sorted.end(),
                  [](const VelmoEngine::RaycastHit& a, const VelmoEngine::RaycastHit& b) {
                      return a.get_distance() < b.get_distance();
                  });
        std::string text = "3D pick along the row: " + std::to_string(sorted.size()) + " hit(s)";
        Ref<VelmoEngine::Rigidbody> middle;
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            text += (i == 0 ? ": " : ", ") + NameOf(sorted[i].get_collider()) + " at " + Text1(sorted[i].get_point());
            if (i == 1)
                middle = sorted[i].get_rigidbody();
        }
        Debug::Log(text);
        if (middle)
        {
            Debug::Log("Lifting " + NameOf(middle) + " off the plane");
            middle->set_isKinematic(true);
            middle->MovePosition(VelmoEngine::Vector3::op_Addition(middle->get_transform()->get_position(),
                                                                   Vector3{0.0f, 2.0f, 0.0f}));
        }
    }
    int m_Frames = 0;
};

std::string Text(const VelmoEngine::Color& c)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return text;
}

// Level 0's texture check: logs two pixels of the builder-made texture
// "quadrants" (a resource), writes it as PNG to the documents folder, asks
// for a screenshot at twice the screen's size, and downloads the written file
// as a WWW texture.
class TextureShot : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TextureShot, MonoBehaviour)
    Ref<IEnumerator> Start()
    {
        using VelmoEngine::Texture2D;
        Ref<Texture2D> texture = VelmoEngine::As<Texture2D>(VelmoEngine::Resources::Load("quadrants"_s));
        if (!texture)
        {
            Debug::LogError("TextureShot: no texture \"quadrants\" in the resources");
            co_return;
        }
        const int32_t width = texture->get_width(), height = texture->get_height();
        Debug::Log("Texture quadrants " + std::to_string(width) + "x" + std::to_string(height) + ": pixel (0, 0) " +
                   Text(texture->GetPixel(0, 0)) + ", pixel (" + std::to_string(width - 1) + ", " +
                   std::to_string(height - 1) + ") " + Text(texture->GetPixel(width - 1, height - 1)));
        Ref<managed::Array<uint8_t>> png = texture->EncodeToPNG();
        const std::string path = VelmoEngine::Application::get_persistentDataPath()->ToUtf8() + "/quadrants.png";
        std::ofstream file(path, std::ios::binary);
        const bool written = png && file.write(reinterpret_cast<const char*>(png->begin()), png->GetLength());
        file.close(); // before the download below reads it
        if (written && file)
            Debug::Log("Texture quadrants written: quadrants.png, " + std::to_string(png->GetLength()) + " bytes");
        else
            Debug::LogError("TextureShot: could not write " + path);
        VelmoEngine::Application::CaptureScreenshot("shot.png"_s, 2);
        Debug::Log("Screenshot requested: shot.png at super size 2"_s);

        // The written file comes back as a download's texture.
        Ref<VelmoEngine::WWW> download = VelmoEngine::WWW::Create("file://"_s + path);
        co_yield download;
        Ref<Texture2D> downloaded = download->get_texture();
        if (downloaded)
            Debug::Log("Downloaded texture quadrants.png: " + std::to_string(downloaded->get_width()) + "x" +
                       std::to_string(downloaded->get_height()));
        else
            Debug::LogError("TextureShot: the download gave no texture");
    }
};
// Level 0's mesh from code: a tent of five vertices and four triangles (4 x 2
// x 2 units) built with the Mesh API; logs its counts and the bounds the
// engine computed.
class MeshBuilder : public MonoBehaviour
{
    VELMO_SCRIPT("Game", MeshBuilder, MonoBehaviour)
    void Start()
    {
        using VelmoEngine::Vector3;
        Ref<VelmoEngine::Mesh> mesh = VelmoEngine::Mesh::Create();
        mesh->set_vertices(managed::Array<Vector3>::Create(
            {Vector3(-2, 0, -1), Vector3(2, 0, -1), Vector3(2, 0, 1), Vector3(-2, 0, 1), Vector3(0, 2, 0)}));
        mesh->set_triangles(managed::Array<int32_t>::Create({0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0}));
        mesh->RecalculateNormals();
        Debug::Log("Mesh from a script: " + std::to_string(mesh->get_vertexCount()) + " vertices, " +
                   std::to_string(mesh->get_triangles()->GetLength() / 3) + " triangles, bounds " +
                   mesh->get_bounds().ToString()->ToUtf8());
        VelmoEngine::Object::Destroy(mesh);
    }
};

// Turns its object about the vertical, a degree a frame.
class Turner : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Turner, MonoBehaviour)
    void Update() { get_transform()->Rotate(0, 1, 0); }
};

// On level 0's tower: goes where the "MoveTo" message says (the patrol's waypoints).
class TowerMover : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerMover, MonoBehaviour)
    VELMO_METHODS(MoveTo)
    void MoveTo(VelmoEngine::Vector3 to) { get_transform()->set_position(to); }
};

// Level 0's patrol, in its first Update once the Stage has built the tower: sends the tower to each waypoint of
// its table (boxed vectors by name), reads the tower's position back through the declared property found by name,
// and lists the tower's children by enumerating its Transform. The last waypoint is where the tower started, and
// all of it happens within one frame, so no rendered frame sees the tower elsewhere.
class Patrol : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Patrol, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames, m_Done)
    static constexpr int kFramesToFindTheTower = 10;
    void Update()
    {
        if (m_Done)
            return;
        Ref<GameObject> tower = GameObject::Find("Tower"_s);
        if (!tower)
        {
            if (++m_Frames == kFramesToFindTheTower)
            {
                Debug::LogError("Patrol: no \"Tower\" after " + std::to_string(kFramesToFindTheTower) + " frames");
                m_Done = true;
            }
            return;
        }
        m_Done = true;
        Walk(tower->get_transform());
        ListChildren(tower->get_transform());
    }

    void Walk(const Ref<VelmoEngine::Transform>& tower)
    {
        using VelmoEngine::Vector3;
        // Iterating a table has no set order: the route is the list of names.
        static constexpr const char* kRoute[] = {"A", "B", "Home"};
        Ref<managed::Hashtable> waypoints = managed::New<managed::Hashtable>();
        waypoints->Set("A"_s, Box(Vector3{0, 1, 2}));
        waypoints->Set("B"_s, Box(Vector3{0, 1, 4}));
        waypoints->Set("Home"_s, Box(tower->get_position()));

        const managed::Property* position = managed::ClassOf<VelmoEngine::Transform>()->FindProperty("position");
        const managed::Method* getter = position ? position->GetGetter() : nullptr;
        if (!getter)
        {
            Debug::LogError("Patrol: Transform declares no \"position\" getter"_s);
            return;
        }
        for (const char* name : kRoute)
        {
            Ref<managed::Object> waypoint = waypoints->Get(Str(name));
            const std::optional<Vector3> target = Unbox<Vector3>(waypoint);
            if (!target)
            {
                Debug::LogError(std::string("Patrol: waypoint ") + name + " is no boxed Vector3");
                continue;
            }
            tower->SendMessage("MoveTo"_s, waypoint);

            Vector3 reached{};
            managed::Value result = managed::Value::Record(&reached, managed::ClassOf<Vector3>());
            Ref<managed::Exception> exception;
            if (!getter->Invoke(tower.Get(), {}, &result, &exception))
            {
                Debug::LogError("Patrol: reading the tower's position failed" +
                                (exception && exception->GetMessage() ? ": " + exception->GetMessage()->ToUtf8()
                                                                       : std::string()));
                return;
            }
            const std::string text = std::string("Patrol: waypoint ") + name + " " + Text(*target);
            if (Vector3::op_Equality(reached, *target))
                Debug::Log(text + " reached, tower at " + Text(reached) + " by name");
            else
                Debug::LogError(text + " missed, tower at " + Text(reached) + " by name");
        }
    }

    void ListChildren(const Ref<VelmoEngine::Transform>& tower)
    {
        Ref<managed::IEnumerable> children = tower;
        Ref<managed::IEnumerator> it = children->GetEnumerator();
        std::string names;
        while (it->MoveNext())
        {
            Ref<VelmoEngine::Transform> child = managed::As<VelmoEngine::Transform>(it->Current());
            names += (names.empty() ? "" : ", ") + (child ? child->get_gameObject()->get_name()->ToUtf8()
                                                          : std::string("(not a Transform)"));
        }
        Debug::Log("Patrol: the tower's children: " + (names.empty() ? std::string("none") : names));
    }
    int m_Frames = 0;
    bool m_Done = false;
};

// Level 0's stage: the ground plane and the turning tower, built from the
// built-in primitives and given the lit materials of the resources (the level
// file cannot describe mesh renderers).
class Stage : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Stage, MonoBehaviour)
    static constexpr int32_t kQuadPrimitive = 5; // the engine's quad; the script enum stops at the plane
    static constexpr int32_t kScreenLayer = 8;
    void Start()
    {
        using VelmoEngine::PrimitiveType;
        using VelmoEngine::Vector3;
        Place(PrimitiveType::Plane, "Ground Plane", "ground", Vector3{0, 0, 5}, Vector3{3, 1, 3});
        Ref<VelmoEngine::GameObject> tower =
            Place(PrimitiveType::Cube, "Tower", "tower", Vector3{-2, 1, 2}, Vector3{1, 2, 1});
        tower->AddComponent<Turner>();
        tower->AddComponent<TowerMover>();
        // An empty mark at the top of the tower, where its shots will leave; it draws nothing.
        Ref<VelmoEngine::Transform> muzzle = GameObject::Create("Muzzle"_s)->get_transform();
        muzzle->set_parent(tower->get_transform());
        muzzle->set_localPosition(Vector3{0, 0.5f, 0});
        // The top camera's image, on a screen of its own layer (the top camera leaves that layer out).
        Ref<VelmoEngine::GameObject> screen = Place(PrimitiveType(kQuadPrimitive), "Top View Screen", "top view",
                                                    Vector3{-3.6f, 8.8f, 5}, Vector3{3, 3, 1});
        screen->set_layer(kScreenLayer);
        Debug::Log("Stage built: ground, tower and the top view's screen"_s);
    }
    Ref<VelmoEngine::GameObject> Place(VelmoEngine::PrimitiveType type, const char* name, const char* material,
                                       VelmoEngine::Vector3 position, VelmoEngine::Vector3 scale)
    {
        Ref<VelmoEngine::GameObject> object = VelmoEngine::GameObject::CreatePrimitive(type);
        object->set_name(Str(name));
        Ref<VelmoEngine::Transform> transform = object->get_transform();
        transform->set_position(position);
        transform->set_localScale(scale);
        if (Ref<VelmoEngine::Material> shared = VelmoEngine::Resources::Load<VelmoEngine::Material>(Str(material)))
            VelmoEngine::As<VelmoEngine::Renderer>(object->get_renderer())->set_sharedMaterial(shared);
        else
            Debug::LogError(std::string("Stage: no material \"") + material + "\" in the resources");
        return object;
    }
};

// Level 1's overlay: a yellow square on the overlay layer, which only the
// orthographic overlay camera draws (over the main camera's image).
class Overlay : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Overlay, MonoBehaviour)
    static constexpr int32_t kQuadPrimitive = 5;
    static constexpr int32_t kOverlayLayer = 9;
    void Start()
    {
        Ref<VelmoEngine::Shader> shader = VelmoEngine::Shader::Find("Demo/TextureBlend"_s);
        if (!shader)
        {
            Debug::LogError("Overlay: no shader \"Demo/TextureBlend\""_s);
            return;
        }
        Ref<VelmoEngine::GameObject> square =
            VelmoEngine::GameObject::CreatePrimitive(VelmoEngine::PrimitiveType(kQuadPrimitive));
        square->set_name("Overlay Square"_s);
        square->set_layer(kOverlayLayer);
        square->get_transform()->set_position(VelmoEngine::Vector3{102.5f, 4, 5});
        Ref<VelmoEngine::Material> material = VelmoEngine::Material::Create(shader);
        material->set_color(VelmoEngine::Color(1, 1, 0));
        VelmoEngine::As<VelmoEngine::Renderer>(square->get_renderer())->set_sharedMaterial(material);
        Debug::Log("Overlay square on layer " + std::to_string(square->get_layer()));
    }
};

// Level 1's doors: a touch that begins with `taps` taps loads `level` (the shell's script gives a touch its taps).
// The scene has two: 7 taps to level 2 ("Text"), 5 taps to level 3 ("Sprites").
class TextDoor : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TextDoor, MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, taps, level, levelName)

public:
    int32_t taps = 7;
    int32_t level = 2;
    Ref<String> levelName = "Text"_s;

private:
    void Update()
    {
        using VelmoEngine::Input;
        for (int32_t i = 0; i < Input::get_touchCount(); ++i)
        {
            const VelmoEngine::Touch touch = Input::GetTouch(i);
            if (touch.get_tapCount() == taps && touch.get_phase() == VelmoEngine::TouchPhase::Began)
            {
                Debug::Log("Loading level " + std::to_string(level) + " (" + Utf8(levelName) + ")");
                VelmoEngine::Application::LoadLevel(level);
                return;
            }
        }
    }
};

// Level 2's text objects: a mesh renderer for the object's text mesh (the
// level file cannot describe one), with the resources' material named as the
// object in lower case.
class TextStage : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TextStage, MonoBehaviour)
    void Start()
    {
        Ref<VelmoEngine::GameObject> object = get_gameObject();
        std::string material = object->get_name()->ToUtf8();
        for (char& c : material)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        Ref<VelmoEngine::MeshRenderer> renderer = object->AddComponent<VelmoEngine::MeshRenderer>();
        Ref<VelmoEngine::Material> shared = VelmoEngine::Resources::Load<VelmoEngine::Material>(Str(material));
        if (!renderer || !shared)
        {
            Debug::LogError("TextStage: no renderer or no material \"" + material + "\" for " + object->get_name()->ToUtf8());
            return;
        }
        renderer->set_sharedMaterial(shared);
        Debug::Log("Text stage: " + object->get_name()->ToUtf8() + " drawn with \"" + material + "\"");
    }
};
} // namespace

void RegisterDemoScriptsImage()
{
    static const bool registered = [] {
        VelmoEngine::RegisterEngineApiImage();
        managed::DeclareScriptClasses<Creep, Spawner, Faulty, TowerRig, Director, Starter, Watcher, Body2DLogger, Picker2D, BoxLogger, Picker3D, TextureShot, MeshBuilder, Turner, TowerMover, Patrol, Stage, Overlay, TextDoor, TextStage>(managed::Image::Register(kDemoScriptsImageName));
        DeclareTweenShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareSpriteShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareSoundShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareAnimationShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareWalker(managed::Image::Register(kDemoScriptsImageName));
        DeclareUiDemo(managed::Image::Register(kDemoScriptsImageName));
        DeclareMarkupDemo(managed::Image::Register(kDemoScriptsImageName));
        DeclareScoreDemo(managed::Image::Register(kDemoScriptsImageName));
        DeclareGuiWindowDemo(managed::Image::Register(kDemoScriptsImageName));
        DeclareAnimatorShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareParticleProbe(managed::Image::Register(kDemoScriptsImageName));
        DeclareCircleMover(managed::Image::Register(kDemoScriptsImageName));
        DeclareLevelDriver(managed::Image::Register(kDemoScriptsImageName));
        DeclareLanguageShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareBoardShow(managed::Image::Register(kDemoScriptsImageName));
        DeclareCombatPlayer(managed::Image::Register(kDemoScriptsImageName));
        return true;
    }();
    (void)registered;
}

const DemoScriptStats& GetDemoScriptStats()
{
    return s_Stats;
}

} // namespace Game
