// The bridge's script-callable engine methods, called by name as managed code calls them.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/ResourcesCalls.h"

using namespace twinstest;
namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
// Calls the engine-call rows with managed handles, as script code would, and checks the native
// objects behind them, with some round trips through the managed API itself. A typical test makes
// a native GameObject with Make, takes its scripting object as a twin, calls a binding on the twin
// and looks at either side. Raised turns an exception into "Class: message" text, empty when
// nothing is thrown. Objects that a test gets by other ways than Make are handed to Track. The
// binding hooks outlast a test, so TearDown clears them.
class ScriptBindingsTest : public TwinsTest
{
protected:
    // A hooks object is a local of the test that sets it, so its registration is dropped before
    // the base class tears down and before the next test runs.
    void TearDown() override
    {
        SetScriptBindingHooks(nullptr);
        TwinsTest::TearDown();
    }
    static Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }
    // A null string shows as "<null>", so it cannot pass for an empty one in a comparison.
    static std::string Utf8(const Ref<managed::String>& text) { return text.Get() ? text->ToUtf8() : "<null>"; }
};

TEST_F(ScriptBindingsTest, EveryBindingOfTheManagedSideIsRegistered)
{
    // Names are spelled as the managed side looks them up: full class name, two colons, method,
    // with .ctor for a constructor.
    const char* names[] = {
        "VelmoEngine.Object::CompareBaseObjectsInternal", "VelmoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
        "VelmoEngine.Object::ToString", "VelmoEngine.Component::InternalGetTransform",
        "VelmoEngine.Component::get_particleSystem", "VelmoEngine.GameObject::Internal_CreateGameObject",
        "VelmoEngine.GameObject::get_particleEmitter", "VelmoEngine.GameObject::get_transform",
        "VelmoEngine.GameObject::StopAnimation", "VelmoEngine.Resources::Load", "VelmoEngine.Coroutine::ReleaseCoroutine",
        "VelmoEngine.MonoBehaviour::.ctor", "VelmoEngine.MonoBehaviour::StartCoroutine_Auto",
        "VelmoEngine.Behaviour::set_enabled", "VelmoEngine.Debug::Internal_Log",
        "VelmoEngine.VelmoLogWriter::WriteStringToVelmoLog",
        "VelmoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
        "VelmoEngine.ScriptableObject::Internal_CreateScriptableObject",
    };
    for (const char* name : names)
        EXPECT_TRUE(managed::IsInternalCallRegistered(name)) << name;
}

// The engine's registration goes through the rows: a binding of another signature does not compile.
static_assert(EC::RegistrableFor<EC::GameObject_get_layer, +[](managed::Object*) -> int32_t { return 0; }>);
// The next three must be refused: an extra float parameter, a float result where an int is due,
// and an int where the name's string belongs.
static_assert(!EC::RegistrableFor<EC::GameObject_get_layer, +[](managed::Object*, float) -> int32_t { return 0; }>);
static_assert(!EC::RegistrableFor<EC::GameObject_get_layer, +[](managed::Object*) -> float { return 0; }>);
static_assert(!EC::RegistrableFor<EC::Object_set_name, +[](managed::Object*, int32_t) {}>);

TEST_F(ScriptBindingsTest, EveryRowOfTheCallTablesIsRegisteredWithItsSignature)
{
    const std::span<const EC::CallRow> rows = EC::GetEngineCallRows();
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // entries that do not match.
    EXPECT_EQ(EC::FindUnmatchedRegistrations(rows), std::vector<std::string>());
    // GameObject.SampleAnimation, Animation (35), AnimationState (3), AnimationClip (14), AnimationEvent (17),
    // AnimationInfo (1), Animator StringToHash and AnimationCurve (14 of 16), the animation module's; Animator (4), the
    // animator module's; Event (29), GUI (35),
    // GUIUtility (20), GUIClip (6), GUISettings (1), GUILayoutUtility (2), GUIStyle (36), GUIStyleState (4),
    // RectOffset (14), UserAuthorizationDialog (1), GUITexture (6), GUIText (4), GUILayer (1), Graphics (1) and TextGenerator (10),
    // the GUI module's; AudioSource (17), AudioClip (9), AudioHighPassFilter (1) and AudioEchoFilter (1), the audio
    // module's; NavMeshAgent (9), the navigation module's; ParticleSystem (20) and ParticleEmitter (2), the particle
    // module's; NotificationServices (2), the shell's; Physics (3),
    // Rigidbody (4), Collider (7), BoxCollider (5),
    // Collider2D get_attachedRigidbody and Physics2D GetRayIntersectionNonAlloc, the physics modules';
    // Texture (4), Texture2D (8) and RenderTexture (2), the texture module's; Material (14) and Shader (2), the
    // shader module's; Mesh (45), MeshFilter (4), Renderer (8) and SkinnedMeshRenderer (15), the mesh module's;
    // Camera (30), Light (4) and GeometryUtility (1), the camera module's; Font (11) and TextMesh (2), the font
    // module's;
    // Application (44) and WWW (8), the player's; AssetBundle and AssetBundleCreateRequest (4), the bundles'; the shell's
    // Display (5), SystemInfo (8), iPhone (1), Handheld (1), TouchScreenKeyboard (8), iPhoneKeyboard (1) and
    // LocalNotification (4).
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const EC::CallRow& row) { return row.boundLater; }), 576);
    // Rows of two tables, and the one the fake engine alone used to register.
    for (const char* name : {"VelmoEngine.Object::CompareBaseObjectsInternal",
                             "VelmoEngine.ScriptableObject::CreateInstanceFromType",
                             "VelmoEngine.Application::SetLogCallbackDefined"})
    {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const EC::CallRow& r) { return std::string_view(r.name) == name; });
        // An ASSERT, because the row is dereferenced next.
        ASSERT_NE(row, rows.end()) << name;
        EXPECT_FALSE(row->boundLater) << name;
    }
    // The constructor row's name.
    EXPECT_STREQ(EC::MonoBehaviour_ctor.GetName(), "VelmoEngine.MonoBehaviour::.ctor");
}

TEST_F(ScriptBindingsTest, ScriptLogCallbackReceivesTheEngineLog)
{
    // Filled through a reference held by the callback, so the callback must be taken off before
    // this goes out of scope.
    std::vector<std::string> received;
    auto callback = VelmoEngine::Application::LogCallback::FromCallable(
        [&](Ref<managed::String> message, Ref<managed::String>, VelmoEngine::LogType type) {
            received.push_back(Utf8(message) + "|" + std::to_string(static_cast<int>(type)));
        });
    VelmoEngine::Application::RegisterLogCallback(callback);
    WarningString("to the script");
    // Registering null takes the callback off; the warning that follows must not reach it.
    VelmoEngine::Application::RegisterLogCallback(nullptr);
    WarningString("not any more");
    // Just one entry: the first warning, with its log type written as the number 2.
    EXPECT_EQ(received, (std::vector<std::string>{"to the script|2"}));
}

TEST_F(ScriptBindingsTest, GameObjectMadeFromScriptWithoutNameIsNewGameObjectWithATransform)
{
    // New runs no managed constructor, so the handle starts without a native object and the
    // binding has to connect one.
    Ref<VelmoEngine::GameObject> handle = managed::New<VelmoEngine::GameObject>();
    EC::GameObject_Internal_CreateGameObject(handle.Get(), nullptr);
    GameObject* gameObject = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(handle.Get()));
    ASSERT_NE(gameObject, nullptr);
    Track(gameObject);
    EXPECT_STREQ(gameObject->GetName(), "New Game Object");
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    // Class ID 4 is the transform, made together with the object and its only component.
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(0), 4);
    // The link runs both ways: the handle leads to the native object, and the native object leads
    // back to this same handle, not to a second one.
    EXPECT_EQ(gameObject->GetCachedScriptingObject(), handle.Get());
    EXPECT_TRUE(gameObject->IsActive());

    Ref<VelmoEngine::GameObject> named = managed::New<VelmoEngine::GameObject>();
    EC::GameObject_Internal_CreateGameObject(named.Get(), Text("Named").Get());
    Track(GetCachedPtrFromScriptingObject(named.Get()));
    EXPECT_EQ(Utf8(EC::Object_get_name(named.Get())), "Named");
}

TEST_F(ScriptBindingsTest, DestroyedReceiverRaisesAndDestroyedArgumentArrivesAsNull)
{
    GameObject& gameObject = Make("Gone");
    // Made before the destroy, while there is still a native object to make it from, and held by a
    // Ref for the calls that follow.
    Ref<managed::Object> twin(GetOrCreateScriptingObject(&gameObject));
    DestroyObjectChecked(&gameObject);

    // A receiver whose native object is gone raises with an empty message.
    EXPECT_EQ(Raised([&] { EC::Object_get_name(twin.Get()); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { EC::GameObject_get_activeSelf(twin.Get()); }), "System.NullReferenceException: ");
    // An ordinary argument: null on, no exception.
    EXPECT_EQ(Raised([&] {
                  EC::Object_DestroyImmediate(twin.Get(), false);
                  EC::Object_Destroy(nullptr, 0.0f);
                  EC::Object_DontDestroyOnLoad(nullptr);
              }),
              "");
    // ToString is an exception to the receiver rule: it answers the text "null" instead of
    // raising. The comparison likewise treats the destroyed object as equal to null.
    EXPECT_EQ(Utf8(EC::Object_ToString(twin.Get())), "null");
    EXPECT_TRUE(EC::Object_CompareBaseObjectsInternal(twin.Get(), nullptr));
}

TEST_F(ScriptBindingsTest, HandleWithInstanceIDZeroConvertsToNullEvenWithAPointer)
{
    GameObject& gameObject = Make("Real");
    Ref<VelmoEngine::GameObject> forged = managed::New<VelmoEngine::GameObject>();
    // Only the pointer is set and the instance ID stays 0. The ID decides, so even a pointer to a
    // live object does not make this handle valid.
    forged->m_CachedPtr = &gameObject;
    EXPECT_EQ(Raised([&] { EC::Object_get_name(forged.Get()); }), "System.NullReferenceException: ");
}

TEST_F(ScriptBindingsTest, HandleWithIDButNoPointerResolvesThroughTheRegistry)
{
    GameObject& gameObject = Make("ByID");
    Ref<VelmoEngine::GameObject> handle = managed::New<VelmoEngine::GameObject>();
    // Only the ID is set and the cached pointer stays null, so the binding has to look the object
    // up by its ID.
    handle->m_InstanceID = gameObject.GetInstanceID();
    EXPECT_EQ(Utf8(EC::Object_get_name(handle.Get())), "ByID");
    // The class test applies: a game object is no component.
    EXPECT_EQ(Raised([&] {
                  EC::Component_InternalGetGameObject(handle.Get());
              }),
              "System.NullReferenceException: ");
}

TEST_F(ScriptBindingsTest, NamesHideFlagsAndToString)
{
    GameObject& gameObject = Make("Before");
    ScriptingObjectPtr twin = GetOrCreateScriptingObject(&gameObject);
    EC::Object_set_name(twin, Text("After").Get());
    EXPECT_STREQ(gameObject.GetName(), "After");
    // A null name is stored as an empty one and does not raise.
    EC::Object_set_name(twin, nullptr);
    EXPECT_STREQ(gameObject.GetName(), "");
    EC::Object_set_name(twin, Text("Named").Get());
    EXPECT_EQ(Utf8(EC::Object_ToString(twin)), "Named (VelmoEngine.GameObject)");
    // 0x12 has the bits 0x10 and 0x02 set, and only 0x02 is read back: 0x10 does not survive the
    // round trip.
    EC::Object_set_hideFlags(twin, 0x12);
    EXPECT_EQ(EC::Object_get_hideFlags(twin), 2);
}

TEST_F(ScriptBindingsTest, ComponentNeedsItsGameObject)
{
    // Makes a bare transform, class ID 4, with no GameObject around it.
    Object* loose = ProduceObject(4, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(loose, nullptr);
    Track(loose);
    ScriptingObjectPtr twin = GetOrCreateScriptingObject(loose);
    EXPECT_EQ(Raised([&] {
                  EC::Component_InternalGetTransform(twin);
              }),
              "VelmoEngine.VelmoException: The component is not attached to any game object!");
    // Asking a loose component for its game object answers null, while asking for its transform
    // raises.
    EXPECT_EQ(EC::Component_InternalGetGameObject(twin).Get(), nullptr);

    GameObject& gameObject = Make("Owner");
    ScriptingObjectPtr transform = GetOrCreateScriptingObject(gameObject.GetTransformComponent());
    EXPECT_EQ(EC::Component_InternalGetGameObject(transform).Get(), GetOrCreateScriptingObject(&gameObject));
    // The transform of a transform is itself, so the same handle must come back.
    EXPECT_EQ(EC::Component_InternalGetTransform(transform).Get(), transform);
    // A shortcut for a class this build does not have answers null.
    EXPECT_EQ(EC::Component_get_rigidbody(transform).Get(), nullptr);
}

TEST_F(ScriptBindingsTest, ComponentSendMessageGoesToItsGameObject)
{
    GameObject& gameObject = Make("Messaged");
    // The 5 turns up again in the recorded call "ping5", which ties the call to this script.
    MonoBehaviour* script = AddScript(gameObject, "TwinsReceiver", 5);
    // Sent through the component, but delivered by the game object to its scripts.
    EC::Component_SendMessage(script->GetInstance(), Text("OnPing").Get(), nullptr, 0);
    // No script here handles Missing, so this send must leave the recorded calls as they were.
    EC::GameObject_SendMessage(GetOrCreateScriptingObject(&gameObject), Text("Missing").Get(), nullptr, 1);
    EXPECT_EQ(JoinedCalls(), "ping5");
}

TEST_F(ScriptBindingsTest, StaticFlagAndActivity)
{
    GameObject& gameObject = Make("Flags");
    ScriptingObjectPtr twin = GetOrCreateScriptingObject(&gameObject);
    // The setter takes the value without raising, but the getter still answers false afterwards.
    EC::GameObject_set_isStatic(twin, true);
    EXPECT_FALSE(EC::GameObject_get_isStatic(twin));
    EC::GameObject_SetActive(twin, false);
    EXPECT_FALSE(EC::GameObject_get_activeSelf(twin));
    // active and activeSelf must agree after the change.
    EXPECT_FALSE(EC::GameObject_get_active(twin));
    EC::GameObject_set_active(twin, true);
    EXPECT_TRUE(EC::GameObject_get_activeInHierarchy(twin));
    LogCapture capture;
    EC::GameObject_set_layer(twin, 3);
    // 32 is the first number past the range 0..31: it is logged and refused, and the layer stays
    // 3.
    EC::GameObject_set_layer(twin, 32);
    EXPECT_EQ(EC::GameObject_get_layer(twin), 3);
    EXPECT_TRUE(capture.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
}

TEST_F(ScriptBindingsTest, TagsByName)
{
    // A tag manager made from code has no built-in names yet.
    if (StringToTag("Player") < 0)
        RegisterDefaultTagsAndLayers();
    GameObject& gameObject = Make("Tagged");
    ScriptingObjectPtr twin = GetOrCreateScriptingObject(&gameObject);
    EXPECT_EQ(Raised([&] { EC::GameObject_set_tag(twin, Text("Nope").Get()); }),
              "VelmoEngine.VelmoException: Tag: Nope is not defined!");
    // The refused name must leave the tag as it was.
    EXPECT_EQ(Utf8(EC::GameObject_get_tag(twin)), "Untagged");
    EC::GameObject_set_tag(twin, Text("Player").Get());
    EXPECT_TRUE(EC::GameObject_CompareTag(twin, Text("Player").Get()));
    EXPECT_EQ(EC::GameObject_FindGameObjectWithTag(Text("Player").Get())
                  .Get(),
              twin);
    // A defined tag nobody carries: an empty array, not null.
    Ref<managed::Object> none = EC::GameObject_FindGameObjectsWithTag(Text("Finish").Get());
    // Checked first, because a null array would mean something else than an empty one and is
    // passed to Elements next.
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_TRUE(Elements(none).empty());
    Ref<managed::Object> players = EC::GameObject_FindGameObjectsWithTag(Text("Player").Get());
    EXPECT_EQ(Elements(players), std::vector<managed::Object*>{twin});
    // Sets the number on the native object, past the check by name, so the object carries a tag
    // that has no name. Reading it through the binding then raises.
    gameObject.SetTag(12345);
    EXPECT_EQ(Raised([&] { EC::GameObject_get_tag(twin); }),
              "VelmoEngine.VelmoException: GameObject has undefined tag!");
}

TEST_F(ScriptBindingsTest, FindByPath)
{
    GameObject& root = Make("TwinsFindRoot");
    GameObject& child = Make("Leaf", &root);
    EXPECT_EQ(EC::GameObject_Find(Text("TwinsFindRoot/Leaf").Get()).Get(), GetOrCreateScriptingObject(&child));
    // A leading slash ties the path to the top level, and Leaf is a child, so nothing is found.
    EXPECT_EQ(EC::GameObject_Find(Text("/Leaf").Get()).Get(), nullptr);
    // A null path finds nothing and does not raise.
    EXPECT_EQ(EC::GameObject_Find(nullptr).Get(), nullptr);
}

TEST_F(ScriptBindingsTest, TransformHierarchyAccess)
{
    GameObject& root = Make("HierarchyRoot");
    GameObject& child = Make("HierarchyChild", &root);
    ScriptingObjectPtr rootTransform = GetOrCreateScriptingObject(root.GetTransformComponent());
    ScriptingObjectPtr childTransform = GetOrCreateScriptingObject(child.GetTransformComponent());
    EXPECT_EQ(EC::Transform_get_childCount(rootTransform), 1);
    // The same handle is expected, not merely an equal one: a native object keeps one scripting
    // object.
    EXPECT_EQ(EC::Transform_GetChild(rootTransform, 0).Get(), childTransform);
    EXPECT_EQ(EC::Transform_get_parent(childTransform).Get(), rootTransform);
    EXPECT_EQ(EC::Transform_get_parent(rootTransform).Get(), nullptr);
    // With one child only index 0 is valid, so these are its nearest neighbours on either side.
    for (int32_t index : {-1, 1})
        EXPECT_EQ(Raised([&] { EC::Transform_GetChild(rootTransform, index); }),
                  "VelmoEngine.VelmoException: Transform child out of bounds");
}

TEST_F(ScriptBindingsTest, ManagedApiReachesTheEngineThroughTheBindings)
{
    // The managed side's own members, end to end: new GameObject, AddComponent<T>, GetComponent<T>, name, Destroy.
    Ref<VelmoEngine::GameObject> handle = VelmoEngine::GameObject::Create(Text("Managed"));
    ASSERT_TRUE(handle);
    Track(GetCachedPtrFromScriptingObject(handle.Get()));
    Ref<TwinsOther> added = handle->AddComponent<TwinsOther>();
    ASSERT_TRUE(added);
    // The component found must be the very object that AddComponent returned.
    EXPECT_EQ(handle->GetComponent<TwinsOther>().Get(), added.Get());
    EXPECT_EQ(Utf8(handle->get_name()), "Managed");
    VelmoEngine::Object::DestroyImmediate(handle);
    EXPECT_FALSE(handle);
    // This Ref was not passed to DestroyImmediate, yet it tests false: the component went with its
    // game object, and a Ref to a destroyed engine object counts as false.
    EXPECT_FALSE(added);
}

TEST_F(ScriptBindingsTest, AddComponentLogsRefusalsAndReturnsNull)
{
    GameObject& gameObject = Make("Adding");
    ScriptingObjectPtr twin = GetOrCreateScriptingObject(&gameObject);
    LogCapture capture;
    EXPECT_EQ(EC::GameObject_AddComponent(twin, Text("NoSuchClass").Get())
                  .Get(),
              nullptr);
    // An unknown class name gives one plain log entry, not an error and not an exception. An
    // ASSERT, because the first entry is read next.
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeLog);
    // A managed class without an engine class of its name.
    capture.Clear();
    EXPECT_EQ(EC::GameObject_Internal_AddComponentWithType(twin, TypeOf<VelmoEngine::Component>())
                  .Get(),
              nullptr);
    EXPECT_EQ(capture.Count(), 1u);
    // Still only the transform: neither refused call may have added anything.
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
    // A script class gets its script asset made first.
    Ref<managed::Object> added = EC::GameObject_Internal_AddComponentWithType(twin, TypeOf(ScriptClass("TwinsOther")));
    // The cast shows that the script instance itself is returned, not some general component
    // handle.
    EXPECT_NE(dynamic_cast<TwinsOther*>(added.Get()), nullptr);
}

TEST_F(ScriptBindingsTest, CoroutinesOnlyFromScriptComponents)
{
    GameObject& gameObject = Make("NoScript");
    ScriptingObjectPtr transform = GetOrCreateScriptingObject(gameObject.GetTransformComponent());
    // A transform is a component but not a script, so it is refused before the method name
    // matters.
    EXPECT_EQ(Raised([&] {
                  EC::MonoBehaviour_StartCoroutine(transform, Text("Run").Get(), nullptr);
              }),
              "System.ArgumentException: Coroutines can only be started from a MonoBehaviour");
    MonoBehaviour* script = AddScript(gameObject, "TwinsOther");
    // A null argument raises with the message "(null)", unlike a destroyed receiver, whose message
    // is empty.
    EXPECT_EQ(Raised([&] {
                  EC::MonoBehaviour_StartCoroutine(script->GetInstance(), nullptr, nullptr);
              }),
              "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] {
                  EC::MonoBehaviour_StartCoroutine_Auto(script->GetInstance(), nullptr);
              }),
              "System.NullReferenceException: (null)");
    // A managed constructor does nothing; a name nobody uses stops nothing.
    EC::MonoBehaviour_ctor(script->GetInstance());
    EC::MonoBehaviour_StopCoroutine(script->GetInstance(), Text("Unknown").Get());
    // Off through the Behaviour call on a script instance, then read back through its getter.
    EC::Behaviour_set_enabled(script->GetInstance(), false);
    EXPECT_FALSE(EC::Behaviour_get_enabled(script->GetInstance()));
}

// The render pass's one call: false while the script is disabled or its own object's flag is off (a parent's is
// not asked), nothing written then; else the transform's matrix, when a place is given.
TEST_F(ScriptBindingsTest, DrawnQueryAnswersEnabledAndOwnFlagThenTheMatrix)
{
    GameObject& parent = Make("Parent");
    GameObject& gameObject = Make("Drawn", &parent);
    Transform& transform = *static_cast<Transform*>(gameObject.GetTransformComponent());
    // Three different coordinates, so that the matrix is neither the identity nor the filler value
    // below.
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    MonoBehaviour* script = AddScript(gameObject, "TwinsOther");
    // Held by a Ref because the last check still uses the handle after the script has been
    // destroyed.
    const Ref<managed::Object> twin(script->GetInstance());
    managed::Object* self = twin.Get();
    VelmoEngine::Matrix4x4 unset;  // a value no row may leave
    unset.m00 = unset.m11 = unset.m22 = unset.m33 = 7.0f;
    unset.m03 = 9.0f;
    // The columns are enabled, own flag, parent's flag and expected answer. In the last row only
    // the parent is off, and the script still counts as drawn.
    struct Row { bool enabled, active, parentActive, drawn; } rows[] = {
        {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.enabled << row.active << row.parentActive);
        script->SetEnabled(row.enabled);
        parent.SetActive(row.parentActive ? 1 : 0);
        gameObject.SetActive(row.active ? 1 : 0);
        // Reset for each row, so that a write made together with a false answer would show.
        VelmoEngine::Matrix4x4 matrix = unset;
        EXPECT_EQ(EC::Behaviour_INTERNAL_GetDrawnAndLocalToWorld(self, &matrix), row.drawn);
        const Matrix4x4f world = transform.GetLocalToWorldMatrix();
        // Compares bytes: with the transform's matrix when drawn, else with the untouched filler.
        // This needs the managed and native matrices to have the same layout.
        EXPECT_EQ(std::memcmp(&matrix, row.drawn ? static_cast<const void*>(&world) : &unset, sizeof matrix), 0);
        // The place for the matrix is optional, and leaving it out must not change the answer.
        EXPECT_EQ(EC::Behaviour_INTERNAL_GetDrawnAndLocalToWorld(self, nullptr), row.drawn);
    }
    // Makes sure the loop compared real data: the x of 1 set above must be in the world matrix.
    EXPECT_EQ(transform.GetLocalToWorldMatrix().GetPosition().x, 1.0f);
    DestroyObjectChecked(script);
    // The two failures are compared with each other, so the call must treat a destroyed script
    // just as get_enabled does.
    EXPECT_EQ(Raised([&] { EC::Behaviour_INTERNAL_GetDrawnAndLocalToWorld(self, nullptr); }),
              Raised([&] { EC::Behaviour_get_enabled(self); }));
}

// A fake resource registry: lower-case path -> instance IDs in order.
std::vector<std::pair<std::string, SInt32>>& Resources()
{
    // A function-local static shared by the tests that fill it and by FakeResources, which reads
    // it. Its entries stay until cleared.
    static std::vector<std::pair<std::string, SInt32>> entries;
    return entries;
}
// Answers with the IDs whose path matches exactly, in list order; one path may have several
// entries. Since the match is exact, a mixed-case request finds something only if the binding
// lowers the path before it asks.
struct FakeResources final : ScriptBindingHooks
{
    void FindResourcesAtPath(const char* path, dynamic_array<SInt32>& out) override
    {
        for (auto& [entryPath, id] : Resources())
            if (entryPath == path)
                out.push_back(id);
    }
};

TEST_F(ScriptBindingsTest, ResourcesLoadPicksTheRequestedTypeOrNothing)
{
    GameObject& prefab = Make("Prefab");
    MonoBehaviour* script = AddScript(prefab, "TwinsOther");
    GameObject& plain = Make("Plain");
    // items/sword has two entries with a transform first, so asking for a GameObject must pass
    // over the first match of the path and take the second.
    Resources() = {{"items/sword", plain.GetTransformComponent()->GetInstanceID()},
                   {"items/sword", prefab.GetInstanceID()},
                   {"items/other", plain.GetInstanceID()},
                   {"items/shield", plain.GetTransformComponent()->GetInstanceID()}};
    FakeResources hooks;
    SetScriptBindingHooks(&hooks);
    auto load = [](const char* path, ScriptingObjectPtr type) {
        return EC::Resources_Load(Text(path).Get(), type).Get();
    };

    // Case of ASCII letters does not matter.
    EXPECT_EQ(load("Items/Sword", TypeOf<VelmoEngine::GameObject>()), GetOrCreateScriptingObject(&prefab));
    // A prefab path with one of its components' types gives that component.
    EXPECT_EQ(load("items/sword", TypeOf(ScriptClass("TwinsOther"))), script->GetInstance());
    // Nothing of the type: null, not the entry of another type.
    EXPECT_EQ(load("items/shield", TypeOf<VelmoEngine::GameObject>()), nullptr);
    // The path exists, but the object has no component of this type, so the answer is null.
    EXPECT_EQ(load("items/other", TypeOf(ScriptClass("TwinsData"))), nullptr);
    // The entry is the game object and the type asked for is a component, so the object's own
    // transform is given.
    EXPECT_EQ(load("items/other", TypeOf<VelmoEngine::Transform>()), GetOrCreateScriptingObject(plain.GetTransformComponent()));
    EXPECT_EQ(load("nowhere", TypeOf<VelmoEngine::GameObject>()), nullptr);
    // A null type raises even though the path exists.
    EXPECT_EQ(Raised([&] { load("items/sword", nullptr); }), "System.NullReferenceException: (null)");
    // The managed form with only a path asks for Object's type: the first engine object there, of any type.
    EXPECT_EQ(VelmoEngine::Resources::Load(Text("items/shield")).Get(),
              GetOrCreateScriptingObject(plain.GetTransformComponent()));
    EXPECT_EQ(VelmoEngine::Resources::Load(Text("Items/Other")).Get(), GetOrCreateScriptingObject(&plain));
    // The list is static and would otherwise carry the IDs of this test's objects into later
    // tests.
    Resources().clear();
}

TEST_F(ScriptBindingsTest, UnloadAssetIgnoresNullAndGoneObjects)
{
    Object* asset = ProduceObject(49, 0, kMemBaseObject, kCreateObjectDefault); // a text asset
    ASSERT_NE(asset, nullptr);
    Track(asset);
    Ref<managed::Object> twin(GetOrCreateScriptingObject(asset));
    // Read while the asset is alive, because its pointer must not be used after the unload.
    const SInt32 id = asset->GetInstanceID();
    EC::Resources_UnloadAsset(nullptr);
    EC::Resources_UnloadAsset(twin.Get());
    // The ID no longer leads to an object, so the asset was destroyed and not just let go.
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The handle now stands for a destroyed asset, which is ignored here where other calls would
    // raise for their receiver.
    EC::Resources_UnloadAsset(twin.Get());
}

TEST_F(ScriptBindingsTest, ScriptLogLevelsAndTheLogWriter)
{
    LogCapture capture;
    // Levels 0, 1 and 2 map to log, warning and error. 5 has no meaning of its own and comes out
    // as an error.
    struct Case
    {
        int32_t level;
        LogType type;
    } cases[] = {{0, kLogTypeLog}, {1, kLogTypeWarning}, {2, kLogTypeError}, {5, kLogTypeError}};
    for (const Case& c : cases)
    {
        // Cleared for each level, so that one entry and its type belong to this call alone.
        capture.Clear();
        EC::Debug_Internal_Log(c.level, Text("hello").Get(), nullptr);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].type, c.type) << c.level;
        EXPECT_TRUE(capture.Contains("VelmoEngineDebug Line: 49"));
    }
    capture.Clear();
    // A null message still makes one log entry.
    EC::Debug_Internal_Log(0, nullptr, nullptr);
    EXPECT_EQ(capture.Entries().size(), 1u);
    capture.Clear();
    // The percent signs must come out unchanged, which they would not if the text were used as a
    // format string.
    EC::VelmoLogWriter_WriteStringToVelmoLog(Text("100% %s done\n").Get());
    EC::VelmoLogWriter_WriteStringToVelmoLog(nullptr);
    // The text appears once and as given: the null write added nothing, and no line break was
    // added.
    EXPECT_EQ(capture.Console(), "100% %s done\n");
    // The writer goes to the console only and makes no log entry.
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FALSE(EC::Debug_get_isDebugBuild());
}

TEST_F(ScriptBindingsTest, UnhandledExceptionOffTheMainThreadReturns)
{
    bool returned = false;
    // A plain std::thread, so the handler runs off the main thread. If it ended the process or
    // threw, the check below would not be reached.
    std::thread worker([&] {
        EC::UnhandledExceptionHandler_NativeUnhandledExceptionHandler();
        returned = true;
    });
    // The join comes before returned is read, so the flag needs no lock of its own.
    worker.join();
    EXPECT_TRUE(returned);
}

TEST_F(ScriptBindingsTest, CloneThroughTheBinding)
{
    GameObject& original = Make("Original");
    Ref<managed::Object> clone =
        EC::Object_Internal_CloneSingle(GetOrCreateScriptingObject(&original));
    Object* native = GetCachedPtrFromScriptingObject(clone.Get());
    ASSERT_NE(native, nullptr);
    // A clone is a new object that Make knows nothing of, so it is tracked separately.
    Track(native);
    EXPECT_STREQ(native->GetName(), "Original(Clone)");
    // Cloning null gives null and does not raise.
    EXPECT_EQ(EC::Object_Internal_CloneSingle(nullptr).Get(), nullptr);

    // Passed by address, as this call takes pointers to the position and the rotation. The
    // original is left at its own place, so 1, 2, 3 can only come from this argument.
    const VelmoEngine::Vector3 position{1.0f, 2.0f, 3.0f};
    const VelmoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Ref<managed::Object> placed =
        EC::Object_INTERNAL_CALL_Internal_InstantiateSingle(GetOrCreateScriptingObject(&original), &position, &rotation);
    GameObject* placedObject = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(placed.Get()));
    ASSERT_NE(placedObject, nullptr);
    Track(placedObject);
    const Vector3f at = static_cast<Transform*>(placedObject->GetTransformComponent())->GetPosition();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
}
} // namespace
