/*
 * Exercises adding components to a game object: through AddComponent with its rules, through
 * AddComponentInternal without them, and by name. Each test starts from a new object called "Test"
 * that holds one Transform, and compares the class IDs in index order, so the order of creation is
 * checked along with the result. Refusals go through ExpectRefused, which compares the exact text
 * and proves that nothing was left behind. The script tests extend the same fixture with a fake
 * bridge, where a class must be made first and then given a script before it can be added as a
 * component.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Tests/StandInComponents.h"
#include "Runtime/Scene/Transform.h"

namespace
{
using scenetest::FakeScript;
using scenetest::FakeScriptClass;
using scenetest::FakeScriptingBridge;
using scenetest::ToScriptingClass;

static scenetest::SceneTestClass<Transform> s_Transform;

// Lists the class IDs in component index order, so one comparison covers the count, the kinds and
// the order. An object without components gives an empty vector.
std::vector<int> ClassesOf(const GameObject& go)
{
    std::vector<int> classes;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        classes.push_back(go.GetComponentClassIDAtIndex(i));
    return classes;
}

// Owns one game object per test. TearDown deletes only that one, so a test that creates another
// object has to delete it itself.
class AddComponentTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        scenetest::SceneTest::SetUp();
        // The component names form a list ended by null; with the null alone, the object starts
        // with no components at all.
        m_GameObject = CreateGameObject("Test", "Transform", nullptr);
        ASSERT_NE(m_GameObject, nullptr);
    }
    void TearDown() override { scenetest::DeleteGameObjectForTest(m_GameObject); }

    // Expects a refusal with exactly this text, leaving everything unchanged.
    void ExpectRefused(int classID, const std::string& expected, ScriptingClassPtr scriptClass = nullptr)
    {
        // Both snapshots must be taken before the call. The class list shows whether the object
        // changed, while the live count also catches a component that was created during the
        // attempt but never attached.
        const std::vector<int> before = ClassesOf(*m_GameObject);
        const int live = scenetest::CountLiveComponents();
        EngineString error;
        EXPECT_EQ(AddComponent(*m_GameObject, classID, scriptClass, &error), nullptr);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(ClassesOf(*m_GameObject), before);
        EXPECT_EQ(scenetest::CountLiveComponents(), live);
    }

    GameObject* m_GameObject = nullptr;
};

// A TextMesh needs a MeshRenderer. AddComponent creates the missing one itself and places it
// ahead, giving Transform, MeshRenderer, TextMesh, yet returns the TextMesh that was asked for.
TEST_F(AddComponentTest, TextMeshCreatesItsMeshRendererFirst)
{
    EngineString error;
    Component* textMesh = AddComponent(*m_GameObject, TextMesh::kClassID, nullptr, &error);
    // The error text is streamed into the failure message, so an unexpected refusal tells its
    // reason.
    ASSERT_NE(textMesh, nullptr) << error;
    EXPECT_EQ(textMesh->GetClassID(), TextMesh::kClassID);
    EXPECT_EQ(ClassesOf(*m_GameObject),
              (std::vector<int>{Transform::kClassID, MeshRenderer::kClassID, TextMesh::kClassID}));
    EXPECT_EQ(textMesh->GetGameObject(), m_GameObject);
}

TEST_F(AddComponentTest, HingeJointCreatesItsRigidbodyFirst)
{
    ASSERT_NE(AddComponent(*m_GameObject, HingeJoint::kClassID, nullptr, nullptr), nullptr);
    EXPECT_EQ(ClassesOf(*m_GameObject),
              (std::vector<int>{Transform::kClassID, Rigidbody::kClassID, HingeJoint::kClassID}));
}

// Here even the Transform is missing: the component list goes from empty to Transform,
// MeshRenderer in one call.
TEST_F(AddComponentTest, RequirementsAreCreatedOnAGameObjectWithoutTransform)
{
    GameObject* bare = CreateGameObject("Bare", nullptr);
    ASSERT_NE(AddComponent(*bare, MeshRenderer::kClassID, nullptr, nullptr), nullptr);
    EXPECT_EQ(ClassesOf(*bare), (std::vector<int>{Transform::kClassID, MeshRenderer::kClassID}));
    scenetest::DeleteGameObjectForTest(bare);
}

// The text names the class asked for and the component in its way. The unchanged class list also
// proves that the Rigidbody a HingeJoint normally brings along was not left on the object.
TEST_F(AddComponentTest, HingeJointBesideRigidbody2DIsRefusedNamingIt)
{
    ASSERT_NE(AddComponent(*m_GameObject, Rigidbody2D::kClassID, nullptr, nullptr), nullptr);
    ExpectRefused(HingeJoint::kClassID,
                  "Can't add component 'HingeJoint' to Test because it conflicts with the existing 'Rigidbody2D' derived component!");
}

// Whether a class may repeat depends on the class: a second Rigidbody is refused, while two
// BoxColliders can sit on the same object.
TEST_F(AddComponentTest, SecondRigidbodyIsRefusedSecondBoxColliderAccepted)
{
    ASSERT_NE(AddComponent(*m_GameObject, Rigidbody::kClassID, nullptr, nullptr), nullptr);
    ExpectRefused(Rigidbody::kClassID,
                  "Can't add component 'Rigidbody' to Test because such a component is already added to the game object!");

    ASSERT_NE(AddComponent(*m_GameObject, BoxCollider::kClassID, nullptr, nullptr), nullptr);
    ASSERT_NE(AddComponent(*m_GameObject, BoxCollider::kClassID, nullptr, nullptr), nullptr);
    // The count of 2 shows that the second call made a new collider and did not hand back the
    // first.
    EXPECT_EQ(m_GameObject->CountDerivedComponents(BoxCollider::kClassID), 2);
}

TEST_F(AddComponentTest, AbstractClassesAreRefused)
{
    ExpectRefused(Collider::kClassID,
                  "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead.");
}

// The filter's requirement can be met by either of two classes, so AddComponent does not choose
// one; it refuses and lists both. Once an AudioSource is present, the same call succeeds.
TEST_F(AddComponentTest, AbstractRequirementListsItsConcreteClasses)
{
    ExpectRefused(AudioLowPassFilter::kClassID,
                  "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'Test' first.");
    ASSERT_NE(AddComponent(*m_GameObject, AudioSource::kClassID, nullptr, nullptr), nullptr);
    EXPECT_NE(AddComponent(*m_GameObject, AudioLowPassFilter::kClassID, nullptr, nullptr), nullptr);
}

TEST_F(AddComponentTest, NonComponentClassesAreRefused)
{
    ExpectRefused(GameObject::kClassID, "Can't add component because 'GameObject' is not derived from Component.");
    // An ID that belongs to no class is refused with the same text as a known non-component class,
    // with an empty name between the quotes.
    ExpectRefused(-1, "Can't add component because '' is not derived from Component.");
    ExpectRefused(Texture2D::kClassID, "Can't add component because 'Texture2D' is not derived from Component.");
}

TEST_F(AddComponentTest, GeneratedPrefabIsRefused)
{
    // The refusal is provoked by the persistent flag together with this hide flag value. Both are
    // put back at the end, so TearDown deletes an ordinary object.
    m_GameObject->SetIsPersistent(true);
    m_GameObject->SetHideFlags(8);
    ExpectRefused(Rigidbody::kClassID,
                  "Can't add component 'Rigidbody' to Test because the game object is a generated prefab and can only be modified through an AssetPostprocessor.");
    m_GameObject->SetHideFlags(0);
    m_GameObject->SetIsPersistent(false);
}

TEST_F(AddComponentTest, WithoutErrorTextRefusalsAreSilent)
{
    ASSERT_NE(AddComponent(*m_GameObject, Rigidbody2D::kClassID, nullptr, nullptr), nullptr);
    // The capture starts after the successful add, so it covers just the four refusals: a
    // conflict, an abstract class, an unmet requirement and a duplicate. With a null error
    // pointer, the null result is the only sign of failure.
    LogCapture log;
    EXPECT_EQ(AddComponent(*m_GameObject, HingeJoint::kClassID, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddComponent(*m_GameObject, Collider::kClassID, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddComponent(*m_GameObject, AudioLowPassFilter::kClassID, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddComponent(*m_GameObject, Rigidbody2D::kClassID, nullptr, nullptr), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// This check also holds in AddComponentInternal, which skips the other rules. Both entry points
// give the same text and create nothing, so the Transform remains the only component.
TEST_F(AddComponentTest, GameObjectBeingDestroyedGetsNoComponent)
{
    m_GameObject->WillDestroyGameObject();
    const int live = scenetest::CountLiveComponents();
    EngineString error;
    EXPECT_EQ(AddComponent(*m_GameObject, Rigidbody::kClassID, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody' to Test because the game object is being destroyed.");
    // Without this, the second comparison could pass on the text left by the first call.
    error.clear();
    EXPECT_EQ(AddComponentInternal(*m_GameObject, Rigidbody::kClassID, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody' to Test because the game object is being destroyed.");
    EXPECT_EQ(scenetest::CountLiveComponents(), live);
    EXPECT_EQ(m_GameObject->GetComponentCount(), 1);
}

TEST_F(AddComponentTest, AddComponentInternalSkipsTheRules)
{
    // A Rigidbody beside a Rigidbody2D, refused by AddComponent, is created here.
    ASSERT_NE(AddComponentInternal(*m_GameObject, Rigidbody2D::kClassID, nullptr, nullptr, nullptr), nullptr);
    // The checks are skipped but the attachment is not: the new body must still point back to its
    // game object.
    Component* body = AddComponentInternal(*m_GameObject, Rigidbody::kClassID, nullptr, nullptr, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetGameObject(), m_GameObject);

    EngineString error;
    // Two limits remain without the rules: an abstract class cannot be produced, and the class
    // must derive from Component. The text for the abstract class differs from the one
    // AddComponent gives, so callers see which path refused.
    EXPECT_EQ(AddComponentInternal(*m_GameObject, Collider::kClassID, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because the component 'Collider' can't be produced.");
    EXPECT_EQ(AddComponentInternal(*m_GameObject, Texture2D::kClassID, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Texture2D' is not derived from Component.");
}

// The engine prefix is optional and does not appear in the refusal texts: "VelmoEngine.GameObject"
// is reported as 'GameObject'. The error string is reused without clearing, so the exact
// comparisons also show that each failure replaces the old text and does not append to it.
TEST_F(AddComponentTest, ByNameAcceptsTheEnginePrefixAndReportsUnknownNames)
{
    Component* body = AddComponentByName(*m_GameObject, "VelmoEngine.Rigidbody", nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetClassID(), Rigidbody::kClassID);
    EXPECT_NE(AddComponentByName(*m_GameObject, "BoxCollider", nullptr), nullptr);

    EngineString error;
    EXPECT_EQ(AddComponentByName(*m_GameObject, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(*m_GameObject, "VelmoEngine.GameObject", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");
    // A null name is handled like an unknown one and shows up as an empty name in the text.
    EXPECT_EQ(AddComponentByName(*m_GameObject, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class '' doesn't exist!");
    // The name resolves here, so the refusal comes from the rules: the first call of this test
    // already added a Rigidbody.
    EXPECT_EQ(AddComponentByName(*m_GameObject, "Rigidbody", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody' to Test because such a component is already added to the game object!");
}

// The names are handled in order up to the closing null. The unknown name and the repeated
// Rigidbody each log one error, which makes two, and SphereCollider is still added after them.
TEST_F(AddComponentTest, ByNamesLogsEachFailureAndGoesOn)
{
    LogCapture log;
    AddComponentsByName(*m_GameObject, "Rigidbody", "NoSuchThing", "Rigidbody", "SphereCollider", nullptr);
    EXPECT_EQ(ClassesOf(*m_GameObject),
              (std::vector<int>{Transform::kClassID, Rigidbody::kClassID, SphereCollider::kClassID}));
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    EXPECT_TRUE(log.Contains("such a component is already added"));
}

// The object has no components, so the consistency check has to supply the Transform, and exactly
// one. The captured log is not read: the test fixes the outcome, not the messages.
TEST_F(AddComponentTest, TransformRepairGoesThroughTheAddHook)
{
    GameObject* bare = CreateGameObject("Bare", nullptr);
    LogCapture log;
    bare->CheckConsistency();
    EXPECT_EQ(ClassesOf(*bare), (std::vector<int>{Transform::kClassID}));
    scenetest::DeleteGameObjectForTest(bare);
}

// --- Script components, through the fake bridge -----------------------------------

class AddScriptComponentTest : public AddComponentTest
{
protected:
    // The base SetUp runs first because it creates the game object. The two engine classes get
    // names and namespaces as well as class ID mappings, since a required class can also be
    // recognised by its name.
    void SetUp() override
    {
        AddComponentTest::SetUp();
        m_MonoBehaviourClass.name = "MonoBehaviour";
        m_MonoBehaviourClass.nameSpace = "VelmoEngine";
        m_RigidbodyClass.name = "Rigidbody";
        m_RigidbodyClass.nameSpace = "VelmoEngine";
        m_Bridge.MapClassID(MonoBehaviour::kClassID, m_MonoBehaviourClass);
        m_Bridge.MapClassID(Rigidbody::kClassID, m_RigidbodyClass);
    }

    // Makes a class that derives directly from MonoBehaviour. Tests that need a deeper hierarchy
    // replace the base afterwards. The class has no script until MakeScript registers one.
    FakeScriptClass& MakeClass(const char* name, const char* nameSpace = "Game")
    {
        m_Classes.emplace_back(new FakeScriptClass);
        FakeScriptClass& klass = *m_Classes.back();
        klass.name = name;
        klass.nameSpace = nameSpace;
        klass.base = &m_MonoBehaviourClass;
        return klass;
    }
    // Registers a script for the class with the bridge. The class name serves the lookup by name,
    // while the name ending in ".cs" is the one quoted in refusals: class "Bad" is reported as
    // "Bad.cs".
    FakeScript& MakeScript(FakeScriptClass& klass, int status = kScriptStatusBehaviour)
    {
        m_Scripts.emplace_back(new FakeScript);
        FakeScript& script = *m_Scripts.back();
        script.klass = &klass;
        script.status = status;
        script.className = klass.name;
        script.name = klass.name + ".cs";
        m_Bridge.AddScript(script);
        return script;
    }
    // The cast is unchecked, so the index must be that of a script component; index 0 holds the
    // Transform in these tests.
    ScriptingClassPtr ClassOfComponent(int index)
    {
        return static_cast<MonoBehaviour*>(m_GameObject->GetComponentPtrAtIndex(index))->scriptClass;
    }

    FakeScriptingBridge m_Bridge;
    FakeScriptClass m_MonoBehaviourClass;
    FakeScriptClass m_RigidbodyClass;
    // Classes and scripts are held by pointer because tests keep references to them while more are
    // added; stored by value, they would move when the vector grows. As fixture members they also
    // outlive TearDown, so the script components are deleted while the classes they point to still
    // exist.
    std::vector<std::unique_ptr<FakeScriptClass>> m_Classes;
    std::vector<std::unique_ptr<FakeScript>> m_Scripts;
};

// The caller passes only the class. The component must end up with both that class and the script
// registered for it.
TEST_F(AddScriptComponentTest, ScriptComponentGetsItsScript)
{
    FakeScriptClass& player = MakeClass("Player");
    FakeScript& script = MakeScript(player);
    Component* added = AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&player), nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->script, scenetest::ToMonoScript(&script));
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->scriptClass, ToScriptingClass(&player));
}

TEST_F(AddScriptComponentTest, ScriptStatusesAreRefusedWithTheirMessages)
{
    struct Case
    {
        int status;
        bool editor;
        const char* expected;
    };
    // The first two rows fix the order of the checks: a name mismatch is reported even when the
    // editor flag is set, and the editor text wins over the one about deriving from MonoBehaviour
    // that status 2 would otherwise suggest. Statuses 1 and -2 share that last text.
    const Case cases[] = {
        {-3, true, "Can't add script behaviour Bad.cs. The scripts file name does not match the name of the class defined in the script!"},
        {2, true, "Can't add script behaviour Bad.cs because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
        {-5, false, "Can't add script behaviour Bad.cs. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour Bad.cs. The script class can't be abstract!"},
        {-1, false, "Script Bad.cs has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {-6, false, "Can't add script behaviour Bad.cs. Generic MonoBehaviours are not supported!"},
        {1, false, "Can't add script behaviour Bad.cs. The script needs to derive from MonoBehaviour!"},
        {-2, false, "Can't add script behaviour Bad.cs. The script needs to derive from MonoBehaviour!"},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own class and script, though all are called "Bad"; the class pointer
        // passed to AddComponent tells them apart. One game object serves all rows because a
        // refusal leaves it unchanged.
        FakeScriptClass& bad = MakeClass("Bad");
        FakeScript& script = MakeScript(bad, c.status);
        script.editorScript = c.editor;
        // Adds the status to any failure message, since all rows fail in the same helper.
        SCOPED_TRACE(c.status);
        ExpectRefused(MonoBehaviour::kClassID, c.expected, ToScriptingClass(&bad));
    }
    // The editor flag alone does not refuse a script of status 0.
    FakeScriptClass& editorOnly = MakeClass("EditorOnly");
    MakeScript(editorOnly).editorScript = true;
    EXPECT_NE(AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&editorOnly), nullptr), nullptr);
}

TEST_F(AddScriptComponentTest, DisallowMultipleComponentLooksAtDerivedScripts)
{
    FakeScriptClass& unit = MakeClass("Unit");
    unit.disallowMultiple = true;
    FakeScriptClass& tower = MakeClass("Tower");
    // Replaces the base set by MakeClass, so the chain becomes Tower, Unit, MonoBehaviour. Only
    // Unit carries the flag, and Tower is bound by it through its base.
    tower.base = &unit;
    FakeScriptClass& other = MakeClass("Other");
    MakeScript(unit);
    MakeScript(tower);
    MakeScript(other);

    ASSERT_NE(AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&tower), nullptr), nullptr);
    EXPECT_NE(AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&other), nullptr), nullptr);
    // No plain Unit is present; the Tower on the object counts as one because it derives from
    // Unit. In both refusals the second name is the class that carries the flag, so a second Tower
    // is told that a 'Unit' is already there.
    ExpectRefused(MonoBehaviour::kClassID,
                  "Can't add 'Unit' to Test because a 'Unit' is already added to the game object!",
                  ToScriptingClass(&unit));
    ExpectRefused(MonoBehaviour::kClassID,
                  "Can't add 'Tower' to Test because a 'Unit' is already added to the game object!",
                  ToScriptingClass(&tower));
}

TEST_F(AddScriptComponentTest, RequiredEngineComponentsAndScriptsAreAddedFirst)
{
    FakeScriptClass& helper = MakeClass("Helper");
    FakeScriptClass& unscripted = MakeClass("Unscripted");  // no script registered: skipped
    FakeScriptClass& turret = MakeClass("Turret");
    // The list mixes the cases: a null entry is passed over, the engine class becomes a Rigidbody,
    // the class without a script is skipped, and Helper is added as a script component.
    turret.required = {nullptr, &m_RigidbodyClass, &unscripted, &helper};
    MakeScript(helper);
    MakeScript(turret);

    Component* added = AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&turret), nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ClassesOf(*m_GameObject), (std::vector<int>{Transform::kClassID, Rigidbody::kClassID,
                                                            MonoBehaviour::kClassID, MonoBehaviour::kClassID}));
    // Requirements come in list order and the requested script last: Transform 0, Rigidbody 1,
    // Helper 2, Turret 3. The class IDs alone cannot tell the two scripts apart, so their managed
    // classes are compared too.
    EXPECT_EQ(ClassOfComponent(2), ToScriptingClass(&helper));
    EXPECT_EQ(ClassOfComponent(3), ToScriptingClass(&turret));
    EXPECT_EQ(added, m_GameObject->GetComponentPtrAtIndex(3));
}

TEST_F(AddScriptComponentTest, RequiredComponentsAlreadyPresentAreNotAddedAgain)
{
    FakeScriptClass& turret = MakeClass("Turret");
    turret.required = {&m_RigidbodyClass};
    MakeScript(turret);
    ASSERT_NE(AddComponent(*m_GameObject, Rigidbody::kClassID, nullptr, nullptr), nullptr);
    // A second Rigidbody would be refused; the present one satisfies the attribute.
    ASSERT_NE(AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&turret), nullptr), nullptr);
    EXPECT_EQ(ClassesOf(*m_GameObject),
              (std::vector<int>{Transform::kClassID, Rigidbody::kClassID, MonoBehaviour::kClassID}));
}

TEST_F(AddScriptComponentTest, RequiredComponentsThatConflictRefuseTheWholeChain)
{
    // This class is not mapped to a class ID in the bridge, so it can be recognised only by its
    // name and namespace. It may live on the stack because the refusal leaves no component that
    // points to it.
    FakeScriptClass rigidbody2DClass;
    rigidbody2DClass.name = "Rigidbody2D";
    rigidbody2DClass.nameSpace = "velmoengine";  // the namespace compares without case
    FakeScriptClass& mixed = MakeClass("Mixed");
    mixed.required = {&m_RigidbodyClass, &rigidbody2DClass};
    MakeScript(mixed);
    // Neither body is on the object beforehand; the conflict lies between two requirements of the
    // same script, so the text does not say "existing". The Rigidbody, first in the list, must not
    // stay behind either.
    ExpectRefused(MonoBehaviour::kClassID,
                  "Can't add component 'Rigidbody2D' to Test because it conflicts with the 'Rigidbody' derived component!",
                  ToScriptingClass(&mixed));
}

// Following the requirements blindly would never end: A needs B, which needs A again. The script
// already being added has to count as present, which leaves two components, with B at index 1
// ahead of A.
TEST_F(AddScriptComponentTest, ScriptsRequiringEachOtherAreEachAddedOnce)
{
    FakeScriptClass& a = MakeClass("A");
    FakeScriptClass& b = MakeClass("B");
    a.required = {&b};
    b.required = {&a};
    MakeScript(a);
    MakeScript(b);
    ASSERT_NE(AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&a), nullptr), nullptr);
    EXPECT_EQ(m_GameObject->CountDerivedComponents(MonoBehaviour::kClassID), 2);
    EXPECT_EQ(ClassOfComponent(1), ToScriptingClass(&b));
}

TEST_F(AddScriptComponentTest, AScriptThatDestroysItselfGivesNull)
{
    FakeScriptClass& suicidal = MakeClass("Suicidal");
    MakeScript(suicidal);
    // The callback stands in for an Awake that destroys its own component while the script is
    // being set. It detaches the component before deleting it, so the object's list never holds a
    // pointer to a deleted component.
    m_Bridge.onScriptSet = [](MonoBehaviour& behaviour) {
        GameObject* go = behaviour.GetGameObject();
        go->RemoveComponentAtIndex(go->GetComponentIndex(&behaviour));
        DeleteObject(&behaviour);
    };
    // AddComponent has to notice that the component is gone and answer null, as the pointer it
    // created no longer refers to anything.
    EXPECT_EQ(AddComponent(*m_GameObject, MonoBehaviour::kClassID, ToScriptingClass(&suicidal), nullptr), nullptr);
    EXPECT_EQ(ClassesOf(*m_GameObject), (std::vector<int>{Transform::kClassID}));
}

TEST_F(AddScriptComponentTest, ByNameFindsScriptsByClassName)
{
    FakeScriptClass& player = MakeClass("Player");
    MakeScript(player);
    // The lookup uses the class name "Player", not the script's own name "Player.cs".
    Component* added = AddComponentByName(*m_GameObject, "Player", nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->scriptClass, ToScriptingClass(&player));
    // A script component matches its own class and the base of that class. The Transform compared
    // with a null class must give false, so null never counts as a match.
    EXPECT_TRUE(ComponentIsOfScriptingClass(*added, ToScriptingClass(&player)));
    EXPECT_TRUE(ComponentIsOfScriptingClass(*added, ToScriptingClass(&m_MonoBehaviourClass)));
    EXPECT_TRUE(ComponentIsOfScriptingClass(*m_GameObject->GetComponentPtrAtIndex(0), nullptr) == false);
}

// Uses the plain fixture, which sets up no fake bridge, so the default lookup finds no script. The
// refusal then reads the same as for a class that does not exist.
TEST_F(AddComponentTest, WithoutABridgeNoScriptIsFoundByName)
{
    EngineString error;
    EXPECT_EQ(AddComponentByName(*m_GameObject, "Player", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Player' doesn't exist!");
}
} // namespace
