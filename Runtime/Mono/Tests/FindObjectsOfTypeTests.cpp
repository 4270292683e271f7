// Object search by managed type: order, filters, exact class matches and component searches.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include <algorithm>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/MonoManager.h"
#include "Platform/Managed/Collections.h"
#include "ScriptApi/Core/ChildComponentQuery.h"
#include "ScriptApi/Core/GameObject.h"

using namespace twinstest;

namespace
{
// Gives the tests search helpers that look only at the objects a test names, so anything else in a
// result does not disturb them.
class FindObjectsOfTypeTest : public TwinsTest
{
protected:
    // The positions of the twins of objects in a search result (-1: missing).
    static std::vector<int> PositionsOf(const managed::Ref<managed::Object>& array, std::initializer_list<Object*> objects)
    {
        std::vector<managed::Object*> elements = Elements(array);
        std::vector<int> positions;
        for (Object* object : objects)
        {
            // Results hold managed objects, so each native object is looked up by its twin. The
            // answers keep the order of the objects passed in, not that of the array.
            auto it = std::find(elements.begin(), elements.end(), object->GetCachedScriptingObject());
            positions.push_back(it == elements.end() ? -1 : static_cast<int>(it - elements.begin()));
        }
        return positions;
    }
    // As the tests below use it, mode 1 is the scene search, which leaves out inactive and hidden
    // objects, and mode 2 is the full search, which keeps them.
    static managed::Ref<managed::Object> Find(managed::Class* klass, int mode)
    {
        return FindAllObjectsOfType(TypeOf(klass), mode);
    }
};

TEST_F(FindObjectsOfTypeTest, NewestRunTimeObjectComesFirst)
{
    GameObject& older = Make("Older");
    GameObject& newer = Make("Newer");
    // The twins are made oldest first as well, so neither creation order matches the order
    // expected from the search.
    GetOrCreateScriptingObject(&older);
    GetOrCreateScriptingObject(&newer);
    std::vector<int> positions = PositionsOf(Find(managed::ClassOf<VelmoEngine::GameObject>(), 1), {&newer, &older});
    // Both have to be found before their order means anything: a missing newer object would give
    // -1 and pass the comparison below.
    ASSERT_NE(positions[0], -1);
    ASSERT_NE(positions[1], -1);
    EXPECT_LT(positions[0], positions[1]);
}

TEST_F(FindObjectsOfTypeTest, SceneSearchSkipsInactiveAndHiddenObjectsThatTheFullSearchKeeps)
{
    GameObject& active = Make("Active");
    GameObject& inactive = Make("Inactive");
    inactive.SetActive(0);
    GameObject& hidden = Make("Hidden");
    // The object stays active, so the hide flag alone has to keep it out of the scene search.
    hidden.SetHideFlags(4);
    for (GameObject* g : {&active, &inactive, &hidden})
        GetOrCreateScriptingObject(g);

    managed::Class* gameObjectClass = managed::ClassOf<VelmoEngine::GameObject>();
    std::vector<int> scene = PositionsOf(Find(gameObjectClass, 1), {&active, &inactive, &hidden});
    EXPECT_NE(scene[0], -1);
    EXPECT_EQ(scene[1], -1);
    EXPECT_EQ(scene[2], -1);
    // The same three objects again, which shows that the two absences above come from the mode and
    // not from missing twins.
    std::vector<int> all = PositionsOf(Find(gameObjectClass, 2), {&active, &inactive, &hidden});
    EXPECT_NE(all[0], -1);
    EXPECT_NE(all[1], -1);
    EXPECT_NE(all[2], -1);
}

TEST_F(FindObjectsOfTypeTest, ScriptSearchMatchesTheScriptClassAndKeepsScriptableObjects)
{
    GameObject& onActive = Make("ScriptActive");
    GameObject& onInactive = Make("ScriptInactive");
    MonoBehaviour* base = AddScript(onActive, "TwinsReceiver");
    MonoBehaviour* derived = AddScript(onActive, "TwinsDerivedReceiver");
    MonoBehaviour* other = AddScript(onActive, "TwinsOther");
    MonoBehaviour* hiddenByParent = AddScript(onInactive, "TwinsReceiver");
    // The script itself is left alone; it drops out of the scene search through the active flag of
    // its game object.
    onInactive.SetActive(0);
    ScriptingObjectPtr data =
        VelmoEngine::EngineCall::ScriptableObject_CreateInstanceFromType(TypeOf(ScriptClass("TwinsData"))).Get();
    ASSERT_NE(data, nullptr);
    Object* dataNative = GetCachedPtrFromScriptingObject(data);
    Track(dataNative);

    // The positions follow the list: base, derived, other, hiddenByParent. A search for a class
    // also finds scripts derived from it, but neither an unrelated script nor one on an inactive
    // object.
    std::vector<int> bases =
        PositionsOf(Find(ScriptClass("TwinsReceiver"), 1), {base, derived, other, hiddenByParent});
    EXPECT_NE(bases[0], -1);
    EXPECT_NE(bases[1], -1);
    EXPECT_EQ(bases[2], -1);
    EXPECT_EQ(bases[3], -1);
    // Inheritance counts in one direction only: the base script is no answer to a search for the
    // derived class.
    std::vector<int> deriveds = PositionsOf(Find(ScriptClass("TwinsDerivedReceiver"), 1), {base, derived});
    EXPECT_EQ(deriveds[0], -1);
    EXPECT_NE(deriveds[1], -1);
    // The data object sits on no game object, and the scene search has to keep it all the same.
    EXPECT_NE(PositionsOf(Find(ScriptClass("TwinsData"), 1), {dataNative})[0], -1);
    // The array's element class is the searched class.
    managed::Ref<managed::Object> found = Find(ScriptClass("TwinsReceiver"), 1);
    auto* array = dynamic_cast<managed::ArrayBase*>(found.Get());
    ASSERT_NE(array, nullptr);
    // The array also holds a derived script, so its element class comes from the request and not
    // from what was found.
    EXPECT_EQ(array->GetElementClass(), ScriptClass("TwinsReceiver"));
}

TEST_F(FindObjectsOfTypeTest, LargeSearchUsesTheHeapAndKeepsEveryObject)
{
    // Past the stack buffer's 124 blocks: 300 pointers need 150 blocks of 16 bytes.
    std::vector<GameObject*> made;
    // With 8-byte pointers, 300 of them take 2400 bytes, while 124 blocks of 16 bytes hold 1984,
    // enough for 248 pointers. A smaller count here could stay on the stack and test nothing new.
    for (int i = 0; i < 300; ++i)
        made.push_back(&Make("Many"));
    managed::Ref<managed::Object> result = Find(managed::ClassOf<VelmoEngine::GameObject>(), 1);
    std::vector<managed::Object*> elements = Elements(result);
    for (GameObject* g : made)
        EXPECT_NE(std::find(elements.begin(), elements.end(), g->GetCachedScriptingObject()), elements.end());
}

TEST_F(FindObjectsOfTypeTest, InvalidTypesReportAndGiveNull)
{
    LogCapture capture;
    // An invalid type is reported in the log and answered with null; nothing is raised. The
    // capture is set up first so that it sees both messages.
    EXPECT_EQ(FindAllObjectsOfType(nullptr, 1).Get(), nullptr);
    EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: Invalid Type"));
    // A real managed class, but outside the engine's object hierarchy, so it passes the null check
    // and fails the second one.
    EXPECT_EQ(FindAllObjectsOfType(TypeOf(managed::GetCoreClasses().string), 1).Get(), nullptr);
    EXPECT_TRUE(capture.Contains(
        "FindAllObjectsOfType: The type has to be derived from VelmoEngine.Object. Type is String."));
}

TEST_F(FindObjectsOfTypeTest, NativeClassIDOfManagedClasses)
{
    // Script classes share one ID whether they are behaviours or data, engine classes have their
    // own, and -1 stands for a class without a native counterpart.
    struct Case
    {
        managed::Class* klass;
        int classID;
    } cases[] = {
        {ScriptClass("TwinsReceiver"), 114},
        {monotest::FindScriptClass("Transform", "TwinsTest", kImage), 114}, // a script named like an engine class
        {managed::ClassOf<VelmoEngine::Transform>(), 4},
        {managed::ClassOf<VelmoEngine::GameObject>(), 1},
        {managed::ClassOf<VelmoEngine::ScriptableObject>(), 114},
        {ScriptClass("TwinsData"), 114},
        {managed::GetCoreClasses().string, -1},
    };
    for (const Case& c : cases)
    {
        // Stops before the failure message below, which calls GetFullName on the class.
        ASSERT_NE(c.klass, nullptr);
        EXPECT_EQ(FindNativeClassIDForScriptingClass(ToScriptingClass(c.klass)), c.classID) << c.klass->GetFullName();
    }
}

TEST_F(FindObjectsOfTypeTest, ComponentSearchWalksChildrenDepthFirstOrParents)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root);
    GameObject& grandChild = Make("GrandChild", &child);
    GameObject& second = Make("Second", &root);
    // The scripts are added in a different order from the hierarchy (root, grandchild, second,
    // child), so the positions expected below can only come from walking the tree.
    MonoBehaviour* inRoot = AddScript(root, "TwinsReceiver");
    MonoBehaviour* inGrandChild = AddScript(grandChild, "TwinsReceiver");
    MonoBehaviour* inSecond = AddScript(second, "TwinsDerivedReceiver");
    MonoBehaviour* inChild = AddScript(child, "TwinsReceiver");
    child.SetActive(0); // grandChild is inactive through it

    ScriptingObjectPtr type = TypeOf(ScriptClass("TwinsReceiver"));
    // Each answer lists the positions for root, child, grandchild and second, in that order,
    // whatever the direction of the search.
    auto positions = [&](bool recursive, bool includeInactive, bool towardsParents, GameObject& from) {
        return PositionsOf(ScriptingGetComponentsOfType(from, type, true, recursive, includeInactive, towardsParents),
                           {inRoot, inChild, inGrandChild, inSecond});
    };
    // Depth first: the grandchild at 2 comes before its parent's sibling at 3.
    EXPECT_EQ(positions(true, true, false, root), (std::vector<int>{0, 1, 2, 3}));
    // Child is inactive itself and the grandchild through it, so both give -1 and second moves up
    // from 3 to 1.
    EXPECT_EQ(positions(true, false, false, root), (std::vector<int>{0, -1, -1, 1}));
    // Without recursion only the starting object is searched.
    EXPECT_EQ(positions(false, true, false, root), (std::vector<int>{0, -1, -1, -1}));
    // Upwards from the grandchild the order turns round: itself 0, child 1, root 2. Second is not
    // among its parents, so it is missing.
    EXPECT_EQ(positions(true, true, true, grandChild), (std::vector<int>{2, 1, 0, -1}));
    // Without the element flag the array holds components.
    managed::Ref<managed::Object> found = ScriptingGetComponentsOfType(root, type, false, false, true, false);
    auto* components = dynamic_cast<managed::ArrayBase*>(found.Get());
    ASSERT_NE(components, nullptr);
    // The request was for a script class, so the flag changes the type of the array and not the
    // search.
    EXPECT_EQ(components->GetElementClass(), managed::ClassOf<VelmoEngine::Component>());
}

// The list form through its binding: what the array form answers (the object inactive, so that does not filter),
// into the caller's list, cleared first; the same list serves every query.
TEST_F(FindObjectsOfTypeTest, ComponentListFormFillsTheCallersListWithWhatTheArrayFormFinds)
{
    GameObject& gameObject = Make("Listed");
    AddScript(gameObject, "TwinsReceiver");
    AddScript(gameObject, "TwinsOther");
    AddScript(gameObject, "TwinsDerivedReceiver");
    gameObject.SetActive(0);
    auto* handle = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingObject(&gameObject));
    ASSERT_NE(handle, nullptr);
    managed::Ref<VelmoEngine::ComponentList> list = managed::New<VelmoEngine::ComponentList>();
    list->Add(nullptr); // a stale entry the query drops
    // The null type has to stay last, because the check after the loop relies on it.
    const ScriptingObjectPtr types[] = {TypeOf(ScriptClass("TwinsReceiver")), TypeOf<VelmoEngine::Component>(),
                                        TypeOf<VelmoEngine::Transform>(), nullptr};
    for (ScriptingObjectPtr type : types)
    {
        handle->GetComponents(managed::Ref<managed::Type>(static_cast<managed::Type*>(type)), list);
        std::vector<managed::Object*> listed;
        for (const managed::Ref<VelmoEngine::Component>& component : *list)
            listed.push_back(component.Get());
        // Compares whole sequences, so the order must agree as well as the contents.
        EXPECT_EQ(listed, Elements(ScriptingGetComponentsOfType(gameObject, type, false, false, true, false)));
    }
    // The Transform query just before left an entry in the list, so an empty list shows that a
    // null type clears it too.
    EXPECT_EQ(list->GetCount(), 0);
}

// The count a message sender asks first: what the list form finds for MonoBehaviour, less the component left out
// (one of another object leaves out nothing). A script component without a twin counts, engine components, a
// removed script and the object's active flag do not; a destroyed object raises as the list form does.
TEST_F(FindObjectsOfTypeTest, ScriptBehaviourCountIsWhatTheListFormFindsLessTheOneLeftOut)
{
    GameObject& gameObject = Make("Counted");
    GameObject& other = Make("Other");
    // A script on another object, used to show that leaving out a foreign component does not lower
    // the count.
    MonoBehaviour* elsewhere = AddScript(other, "TwinsReceiver");
    const managed::Ref<VelmoEngine::GameObject> handle(
        static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingObject(&gameObject)));
    ASSERT_NE(handle.Get(), nullptr);
    const managed::Ref<managed::Type> type(static_cast<managed::Type*>(TypeOf<VelmoEngine::MonoBehaviour>()));
    managed::Ref<VelmoEngine::ComponentList> list = managed::New<VelmoEngine::ComponentList>();
    std::vector<MonoBehaviour*> scripts;
    // Each step builds on the state the earlier ones left, so their order matters. The first does
    // nothing and covers an object without scripts.
    const std::function<void()> steps[] = {
        [] {},
        [&] { scripts.push_back(AddScript(gameObject, "TwinsReceiver")); },
        [&] { scripts.push_back(AddScript(gameObject, "TwinsDerivedReceiver")); },
        [&] { scripts.back()->SetEnabled(false); },
        [&] {
            // Produced directly and attached without a script class, which gives a script
            // component that has no managed instance.
            auto* bare = static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, 0));
            gameObject.AttachComponentQuiet(*bare);
        },
        [&] { gameObject.SetActive(0); },
        [&] { DestroyObjectChecked(scripts.front()); },
    };
    for (size_t step = 0; step < std::size(steps); ++step)
    {
        SCOPED_TRACE(step);
        steps[step]();
        handle->GetComponents(type, list);
        const int32_t listed = list->GetCount();
        EXPECT_EQ(handle->CountScriptBehaviours(nullptr), listed);
        EXPECT_EQ(handle->CountScriptBehaviours(static_cast<VelmoEngine::Component*>(elsewhere->GetInstance())), listed);
        // A null entry is skipped because null means that nothing is left out: the count would
        // then be listed and not listed - 1.
        for (const managed::Ref<VelmoEngine::Component>& component : *list)
            if (component)
                EXPECT_EQ(handle->CountScriptBehaviours(component.Get()), listed - 1);
    }
    // Two scripts and the bare component made three, and the last step destroyed the first script.
    // The disabled script and the bare component remain, so both must count.
    EXPECT_EQ(handle->CountScriptBehaviours(nullptr), 2);
    DestroyObjectChecked(&gameObject);
    // Compares the two errors with each other and not with a fixed text, so the count has to fail
    // exactly as the list form does.
    EXPECT_EQ(Raised([&] { handle->CountScriptBehaviours(nullptr); }), Raised([&] { handle->GetComponents(type, list); }));
}

TEST_F(FindObjectsOfTypeTest, ComponentListFormRefusesANullListOrAListOfAnotherKind)
{
    GameObject& gameObject = Make("Unlisted");
    AddScript(gameObject, "TwinsReceiver");
    auto* handle = static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingObject(&gameObject));
    ASSERT_NE(handle, nullptr);
    // A valid type that the object can answer, so the list is the only thing left to refuse.
    const ScriptingObjectPtr type = TypeOf<VelmoEngine::Component>();
    EXPECT_EQ(Raised([&] { handle->GetComponents(managed::Ref<managed::Type>(static_cast<managed::Type*>(type)), nullptr); }),
              "System.ArgumentNullException: results");
    // The same refusal without the binding in between.
    EXPECT_EQ(Raised([&] { ScriptingGetComponentsOfTypeIntoList(gameObject, type, nullptr); }),
              "System.ArgumentNullException: results");
    managed::Ref<managed::List<managed::Ref<managed::Object>>> objects =
        managed::New<managed::List<managed::Ref<managed::Object>>>();
    // An entry put in beforehand shows whether a refused list is changed.
    objects->Add(managed::Ref<managed::Object>(handle));
    EXPECT_EQ(Raised([&] { ScriptingGetComponentsOfTypeIntoList(gameObject, type, objects.Get()); }),
              "System.ArgumentException: GetComponents: the results list is not a List<Component>.");
    // The kind of list is checked before it is cleared, so the entry is still there.
    ASSERT_EQ(objects->GetCount(), 1);
    EXPECT_EQ((*objects)[0].Get(), handle);
}

// The children form through its binding: what GetChild, gameObject, activeSelf and GetComponent answer child by
// child (inactive children and children without a match add nothing, a grandchild is not a child), in child order.
TEST_F(FindObjectsOfTypeTest, ActiveChildrenFormListsWhatEachChildAnswers)
{
    GameObject& parent = Make("Parent");
    // Two of the scripts on this child match TwinsReceiver, the derived one and the plain one, but
    // a child adds at most one component. That query therefore lists two entries in all, one from
    // Both and one from Derived.
    GameObject& both = Make("Both", &parent);
    AddScript(both, "TwinsOther");
    AddScript(both, "TwinsDerivedReceiver");
    AddScript(both, "TwinsReceiver");
    GameObject& inactive = Make("Inactive", &parent);
    AddScript(inactive, "TwinsReceiver");
    inactive.SetActive(0);
    Make("Plain", &parent);
    AddScript(Make("Other", &parent), "TwinsOther");
    AddScript(Make("Derived", &parent), "TwinsDerivedReceiver");
    AddScript(Make("Grandchild", &both), "TwinsReceiver");
    parent.SetActive(0);  // the parent's flag is not asked
    Transform& transform = *static_cast<Transform*>(parent.GetTransformComponent());
    auto* handle = static_cast<VelmoEngine::Transform*>(GetOrCreateScriptingObject(&transform));
    ASSERT_NE(handle, nullptr);
    managed::Ref<VelmoEngine::ComponentList> list = managed::New<VelmoEngine::ComponentList>();
    list->Add(nullptr); // a stale entry the query drops
    const ScriptingObjectPtr types[] = {TypeOf(ScriptClass("TwinsReceiver")), TypeOf<VelmoEngine::Component>(),
                                        TypeOf<VelmoEngine::Transform>(), TypeOf(ScriptClass("TwinsOther"))};
    for (ScriptingObjectPtr type : types)
    {
        VelmoEngine::GetActiveChildrenComponents(*handle, managed::Ref<managed::Type>(static_cast<managed::Type*>(type)),
                                                 list);
        std::vector<managed::Object*> listed, expected;
        for (const managed::Ref<VelmoEngine::Component>& component : *list)
            listed.push_back(component.Get());
        // Rebuilds the answer child by child. IsSelfActive reads only the child's own flag, which
        // matters here because the parent is inactive.
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            if (GameObject& child = *transform.GetChild(i)->GetGameObject(); child.IsSelfActive())
                if (managed::Ref<VelmoEngine::Component> first = ScriptingGetComponentOfType(child, type))
                    expected.push_back(first.Get());
        EXPECT_EQ(listed, expected);
        // Two empty lists would also be equal, so each type has to find something.
        EXPECT_FALSE(listed.empty());
    }
    // Unlike a null type in the list form of GetComponents, which leaves the list empty, a null
    // type is an error here.
    EXPECT_EQ(Raised([&] { ScriptingGetActiveChildrenComponentsIntoList(transform, nullptr, list.Get()); }),
              "System.ArgumentException: Type cannot be null.");
    EXPECT_EQ(Raised([&] { ScriptingGetActiveChildrenComponentsIntoList(transform, types[0], nullptr); }),
              "System.ArgumentNullException: results");
}

TEST_F(FindObjectsOfTypeTest, EngineClassSearchesMatchExactlyOnlyForTransformAnimationAndCamera)
{
    GameObject& gameObject = Make("Mixed");
    MonoBehaviour* script = AddScript(gameObject, "TwinsOther");
    Component* transform = gameObject.GetTransformComponent();
    // Behaviour is no exact-match class: the script derives from it.
    ScriptingObjectPtr behaviourType = TypeOf<VelmoEngine::Behaviour>();
    EXPECT_EQ(PositionsOf(ScriptingGetComponentsOfType(gameObject, behaviourType, true, false, true, false), {script}),
              std::vector<int>{0});
    // The order is that of the components on the object: the Transform it was made with, then the
    // script added later.
    EXPECT_EQ(PositionsOf(ScriptingGetComponentsOfType(gameObject, TypeOf<VelmoEngine::Component>(), true, false,
                                                       true, false),
                          {transform, script}),
              (std::vector<int>{0, 1}));
    // The search above found the transform by its twin, so the twin exists and reading the cached
    // one is enough.
    EXPECT_EQ(ScriptingGetComponentOfType(gameObject, TypeOf<VelmoEngine::Transform>()).Get(),
              transform->GetCachedScriptingObject());
}

TEST_F(FindObjectsOfTypeTest, ComponentOfNullTypeRaises)
{
    GameObject& gameObject = Make("NullType");
    // A null type raises a managed exception here, while FindAllObjectsOfType only logs it and
    // gives null.
    EXPECT_EQ(Raised([&] { ScriptingGetComponentOfType(gameObject, nullptr); }),
              "System.ArgumentException: Type cannot be null.");
}

TEST_F(FindObjectsOfTypeTest, ComponentByName)
{
    GameObject& gameObject = Make("ByName");
    MonoBehaviour* script = AddScript(gameObject, "TwinsOther");
    Component* transform = gameObject.GetTransformComponent();
    // The name of an engine class finds the component of that class.
    EXPECT_EQ(ScriptingGetComponentByName(gameObject, "Transform").Get(), GetOrCreateScriptingObject(transform));
    // A name that is no engine class is matched against the scripts on the object.
    EXPECT_EQ(ScriptingGetComponentByName(gameObject, "TwinsOther").Get(), script->GetInstance());
    // The class exists but is not on this object, which gives null and raises nothing.
    EXPECT_EQ(ScriptingGetComponentByName(gameObject, "TwinsReceiver").Get(), nullptr);
    // A registered engine class that is no component goes on to the scripts and finds none.
    ASSERT_NE(StringToClassID("GameObject"), -1);
    EXPECT_EQ(ScriptingGetComponentByName(gameObject, "GameObject").Get(), nullptr);
    EXPECT_EQ(ScriptingGetComponentByName(gameObject, "").Get(), nullptr);
}
} // namespace
