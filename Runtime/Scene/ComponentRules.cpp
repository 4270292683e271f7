/*
 * Decides which components may join a game object and which others must come with them, then
 * creates them. Rule tables built once from class names answer for requirements, conflicts and
 * repeats. AddComponent plans first: the Collect functions recurse through the requirements,
 * pendingList holding what has been entered so far and addList taking a class once its
 * requirements are in. A refused plan creates nothing; a complete one is handed entry by entry to
 * AddComponentInternal, which does not look at conflicts or requirements again. Scripts that run
 * meanwhile may destroy objects, so those are looked up again by instance ID.
 */
#include "Runtime/Scene/ComponentRules.h"

#include <algorithm>
#include <map>
#include <set>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/SceneHooksInstall.h"

namespace
{
constexpr int kGeneratedPrefabHideFlag = 8;
// A chain of required components longer than this can only come from a
// cycle in script attributes; it is refused instead of recursing forever.
constexpr size_t kMaxPendingComponents = 128;

// Maps a class ID to a sorted list of other class IDs without duplicates. A class without rules
// has no entry.
typedef std::map<SInt32, dynamic_array<SInt32>, std::less<SInt32>,
                 stl_allocator<std::pair<const SInt32, dynamic_array<SInt32>>, kMemResource>>
    RuleTable;
typedef std::set<SInt32, std::less<SInt32>, stl_allocator<SInt32, kMemResource>> ClassSet;

struct ComponentRuleTables
{
    // Keyed by the class to be added. A listed class may be a base class or abstract; any
    // component derived from it meets the requirement.
    RuleTable requirements;
    RuleTable conflicts;
    ClassSet multipleInclusion;
    // False until BuildTables has run. The tables can exist unbuilt, because start-up creates them
    // without filling them.
    bool built = false;
};

// Owned here: created at start-up or by the first query, whichever comes first, and freed at
// cleanup. A query after that would create them anew.
ComponentRuleTables* s_Tables = nullptr;
// What LookUp returns for a class without rules, so callers can loop over the result without a
// null check.
const dynamic_array<SInt32> s_NoClasses(kMemResource);

// One planned component. Script components share the class ID kMonoBehaviourClassID, and
// scriptClass tells which script is meant; required engine classes are entered with a null
// scriptClass.
struct PendingComponentAdd
{
    SInt32 classID;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<PendingComponentAdd> PendingList;

// --- Building ----------------------------------------------------------------

// Gives "other" to the class named "className" and every class derived from it.
void AddRule(RuleTable& table, const char* className, const char* otherName)
{
    const int classID = StringToClassID(className);
    const int otherID = StringToClassID(otherName);
    // A name the registry doesn't know gives a negative ID; that one rule is dropped and the rest
    // of the table is still built.
    if (classID < 0 || otherID < 0)
        return;
    // The rule is spread over the derived classes now, so that a query is a single lookup by exact
    // class ID. A class registered after the tables are built is therefore not covered by its
    // base's rules.
    dynamic_array<SInt32> derived(kMemTempAlloc);
    FindAllDerivedClasses(classID, derived, false);
    for (SInt32 derivedID : derived)
    {
        auto it = table.find(derivedID);
        if (it == table.end())
            it = table.emplace(derivedID, dynamic_array<SInt32>(kMemResource)).first;
        dynamic_array<SInt32>& list = it->second;
        // The lower bound is both the place that keeps the list sorted and the place a duplicate
        // would be. Adding 4 to {2, 7} puts it at index 1; adding it again finds it there and
        // changes nothing. Repeats do occur, as a class can get the same rule from its own row and
        // from its base's.
        SInt32* slot = std::lower_bound(list.begin(), list.end(), otherID);
        if (slot == list.end() || *slot != otherID)
            list.insert(slot, otherID);
    }
}

// One-way: className gets the others as conflicts, but they don't get className. BuildTables
// therefore states its pairs from both sides.
void AddConflicts(RuleTable& table, const char* className, std::initializer_list<const char*> others)
{
    for (const char* other : others)
        AddRule(table, className, other);
}

void BuildTables(ComponentRuleTables& tables)
{
    tables.requirements.clear();
    tables.conflicts.clear();
    tables.multipleInclusion.clear();

    // Rows of a class and what it requires. A class may have several rows, as Joint2D has for
    // Transform and Rigidbody2D. The order of the rows has no effect, because the lists are sorted
    // by class ID.
    static const char* const kRequirements[][2] = {
        {"Renderer", "Transform"}, {"MeshFilter", "Transform"}, {"ParticleAnimator", "Transform"},
        {"EllipsoidParticleEmitter", "Transform"}, {"WorldParticleCollider", "Transform"},
        {"ParticleSystem", "Transform"}, {"ParticleSystemRenderer", "Transform"}, {"Camera", "Transform"},
        {"Light", "Transform"}, {"SpriteRenderer", "Transform"}, {"Rigidbody", "Transform"},
        {"Rigidbody2D", "Transform"}, {"Collider2D", "Transform"}, {"Joint2D", "Transform"},
        {"Joint2D", "Rigidbody2D"}, {"GUIElement", "Transform"}, {"AudioSource", "Transform"},
        {"AudioListener", "Transform"}, {"AudioReverbZone", "Transform"},
        {"AudioLowPassFilter", "AudioBehaviour"}, {"AudioEchoFilter", "AudioBehaviour"},
        {"AudioDistortionFilter", "AudioBehaviour"}, {"AudioReverbFilter", "AudioBehaviour"},
        {"AudioHighPassFilter", "AudioBehaviour"}, {"AudioChorusFilter", "AudioBehaviour"},
        {"TextMesh", "Transform"}, {"TextMesh", "MeshRenderer"}, {"Collider", "Transform"},
        {"Joint", "Rigidbody"}, {"ConstantForce", "Rigidbody"}, {"FlareLayer", "Camera"},
        {"GUILayer", "Camera"}, {"Halo", "Transform"}, {"Canvas", "RectTransform"}, {"Cloth", "Transform"},
        {"ClothRenderer", "InteractiveCloth"}, {"SkinnedCloth", "SkinnedMeshRenderer"},
    };
    for (const auto& rule : kRequirements)
        AddRule(tables.requirements, rule[0], rule[1]);

    // The check looks up just the class being added, so both directions are needed: without the
    // SpriteRenderer line, a SpriteRenderer could join an object that already has a MeshFilter.
    AddConflicts(tables.conflicts, "MeshFilter", {"SpriteRenderer"});
    AddConflicts(tables.conflicts, "MeshRenderer", {"SpriteRenderer"});
    AddConflicts(tables.conflicts, "SpriteRenderer", {"MeshFilter", "MeshRenderer"});
    // Four 3D classes against three 2D ones give 12 rules, and the next loop states the same 12
    // the other way round. A class added to one list has to be added to its twin as well.
    for (const char* body3D : {"Rigidbody", "Collider", "Joint", "ConstantForce"})
        AddConflicts(tables.conflicts, body3D, {"Rigidbody2D", "Collider2D", "Joint2D"});
    for (const char* body2D : {"Rigidbody2D", "Collider2D", "Joint2D"})
        AddConflicts(tables.conflicts, body2D, {"Rigidbody", "Collider", "Joint", "ConstantForce"});

    // Unlike the rules above, these are stored and looked up by exact class ID. Listing a base
    // class does not cover the classes derived from it, which is why the colliders and joints are
    // named one by one.
    static const char* const kMultipleInclusion[] = {
        "SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D", "WheelJoint2D", "HingeJoint",
        "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource", "OffMeshLink",
        "Skybox", "MonoBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider",
        "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D",
    };
    for (const char* name : kMultipleInclusion)
    {
        const int classID = StringToClassID(name);
        if (classID >= 0)
            tables.multipleInclusion.insert(classID);
    }
    tables.built = true;
}

void CreateTables()
{
    if (s_Tables == nullptr)
        s_Tables = VELMO_NEW(ComponentRuleTables, kMemResource)();
}

void DestroyTables()
{
    if (s_Tables != nullptr)
        VELMO_DELETE(s_Tables, kMemResource);
    s_Tables = nullptr;
}

// The tables, built on the first query once the class registry holds
// Component (before that no rule could name a component class).
ComponentRuleTables& GetTables()
{
    CreateTables();
    // Until Component is registered, queries are answered from empty tables and the next one tries
    // again. Building earlier would drop the rules for names not yet known and still mark the
    // tables as built.
    if (!s_Tables->built && FindClassInfo(kComponentClassID) != nullptr)
        BuildTables(*s_Tables);
    return *s_Tables;
}

// The reference points into the table or at the shared empty list, so it must not be kept beyond
// the tables' destruction.
const dynamic_array<SInt32>& LookUp(const RuleTable& table, int classID)
{
    auto it = table.find(classID);
    return it != table.end() ? it->second : s_NoClasses;
}

void InitializeComponentRules()
{
    CreateTables();
    InstallComponentRuleHooks();
}

void CleanupComponentRules()
{
    // The reverse of the start-up order: the hooks come off while the tables still stand.
    UninstallComponentRuleHooks();
    DestroyTables();
}

RegisterRuntimeInitializeAndCleanup s_RegisterComponentRules(&InitializeComponentRules, &CleanupComponentRules);

// --- Planning ----------------------------------------------------------------

void SetError(EngineString* error, const EngineString& text)
{
    // Callers may pass null when they don't want the reason; the refusal itself is told by their
    // return value.
    if (error != nullptr)
        *error = text;
}

const char* ClassName(int classID) { return ClassIDToString(classID).c_str(); }

bool HasComponentDerivedFrom(const GameObject& gameObject, int classID)
{
    return gameObject.CountDerivedComponents(classID) > 0;
}

// An abstract class can't be created to meet a requirement, so the plan fails and the message
// names the concrete classes to choose from. Both paths here have already found no component,
// present or planned, that meets the requirement. A class missing from the registry passes and is
// left to CollectComponentsToAdd.
bool CheckRequiredComponentIsConcrete(GameObject& gameObject, int classID, EngineString* error)
{
    const ClassInfo* info = FindClassInfo(classID);
    if (info == nullptr || !info->isAbstract)
        return true;
    if (error != nullptr)
    {
        dynamic_array<SInt32> concrete(kMemTempAlloc);
        FindAllDerivedClasses(classID, concrete, true);
        EngineString list;
        // Two concrete classes A and B come out as 'A' or 'B', which the message below takes as a
        // single string.
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i != 0)
                list += " or ";
            list += "'";
            list += ClassName(concrete[i]);
            list += "'";
        }
        *error = FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                              list.c_str(), gameObject.GetName());
    }
    return false;
}

// The script component's class, or the managed class of the entry's class ID.
ScriptingClassPtr ScriptingClassOfEntry(const PendingComponentAdd& entry)
{
    return entry.scriptClass != nullptr ? entry.scriptClass
                                        : GetScriptingBridgeHooks().ClassIDToScriptingClass(entry.classID);
}

// Declared ahead because planning runs in a circle: CollectComponentsToAdd calls
// CollectRequiredComponent, directly or through CollectScriptComponent, and that calls
// CollectComponentsToAdd again.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, PendingList& addList,
                            PendingList& pendingList, EngineString* error);

// Plans one required class (engine class, or script component with its class).
bool CollectRequiredComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                              PendingList& addList, PendingList& pendingList, EngineString* error)
{
    if (!CheckRequiredComponentIsConcrete(gameObject, classID, error))
        return false;
    return CollectComponentsToAdd(gameObject, classID, scriptClass, addList, pendingList, error);
}

// Returns a format string with exactly one %s, for the script's name; a new message has to keep to
// that. A name mismatch is reported first, then an editor script, and the remaining statuses are
// told apart only after both.
const char* ScriptStatusMessage(MonoScript* script, int status)
{
    if (status == kScriptStatusNameMismatch)
        return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
    if (GetScriptingBridgeHooks().IsEditorScript(script))
        return "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
    switch (status)
    {
    case kScriptStatusInterface: return "Can't add script behaviour %s. The script can't be an interface!";
    case kScriptStatusAbstract: return "Can't add script behaviour %s. The script class can't be abstract!";
    case kScriptStatusNotCompiled:
        return "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
    case kScriptStatusGeneric: return "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    default: return "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    }
}

// Step 9: the script's status, DisallowMultipleComponent and RequireComponent.
bool CollectScriptComponent(GameObject& gameObject, ScriptingClassPtr scriptClass, PendingList& addList,
                            PendingList& pendingList, EngineString* error)
{
    ScriptingBridgeHooks& bridge = GetScriptingBridgeHooks();
    MonoScript* script = bridge.FindScriptForClass(scriptClass);
    // A class without a script has no status to check and is judged by its attributes alone.
    if (script != nullptr)
    {
        const int status = bridge.GetScriptStatus(script);
        if (status != kScriptStatusBehaviour)
        {
            if (error != nullptr)
                *error = FormatString(ScriptStatusMessage(script, status), bridge.GetScriptName(script));
            return false;
        }
    }

    if (ScriptingClassPtr disallowing = bridge.GetParentTypeDisallowingMultipleInclusion(scriptClass))
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
                continue;
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            // The test is against the class that forbids repeats, not against scriptClass. If Base
            // forbids them and A and B derive from Base, an A on the object keeps B out as well.
            if (bridge.IsSubclassOf(bridge.GetComponentClass(*component), disallowing))
            {
                if (error != nullptr)
                {
                    const char* name = script != nullptr ? bridge.GetScriptClassName(script)
                                                         : bridge.GetClassName(scriptClass);
                    *error = FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                          name, gameObject.GetName(), bridge.GetClassName(disallowing));
                }
                return false;
            }
        }
    }

    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    if (!bridge.GetRequiredComponents(scriptClass, required))
        return true;
    for (ScriptingClassPtr type : required)
    {
        if (type == nullptr)
            continue;
        bool satisfied = false;
        // pendingList is searched, not addList, because it also holds components whose own
        // requirements are still being worked out. If A requires B and B requires A, adding A
        // enters A, then B; B finds A pending and stops, and addList ends up as B, A.
        for (const PendingComponentAdd& entry : pendingList)
            if (bridge.IsSubclassOf(ScriptingClassOfEntry(entry), type))
            {
                satisfied = true;
                break;
            }
        for (int i = 0; !satisfied && i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            satisfied = component != nullptr && ComponentIsOfScriptingClass(*component, type);
        }
        if (satisfied)
            continue;

        int classToAdd = -1;
        ScriptingClassPtr scriptClassToAdd = nullptr;
        // An engine type is matched by its namespace, ignoring case, and then by its class name.
        // Any type that doesn't lead to a component class this way is looked for as a script
        // below.
        const int engineClassID = StrICmp(bridge.GetClassNamespace(type), "VelmoEngine") == 0
                                      ? StringToClassID(bridge.GetClassName(type))
                                      : -1;
        if (engineClassID >= 0 && IsDerivedFromClassID(engineClassID, kComponentClassID))
            classToAdd = engineClassID;
        else
        {
            MonoScript* requiredScript = bridge.FindScriptForClass(type);
            // A required type that is neither an engine component nor backed by a script is passed
            // over; it does not fail the plan.
            if (requiredScript == nullptr)
                continue;
            classToAdd = kMonoBehaviourClassID;
            scriptClassToAdd = bridge.GetScriptClass(requiredScript);
        }
        if (!CollectRequiredComponent(gameObject, classToAdd, scriptClassToAdd, addList, pendingList, error))
            return false;
    }
    return true;
}

// Plans one class depth first: checks, then entry in pendingList, then its requirements, then
// entry in addList. Adding a TextMesh to an object that has just a Transform plans the missing
// MeshRenderer first, so addList reads MeshRenderer, TextMesh. A false from any depth gives up the
// whole plan, and the lists are then of no use.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, PendingList& addList,
                            PendingList& pendingList, EngineString* error)
{
    if (!IsDerivedFromClassID(classID, kComponentClassID))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return false;
    }

    // Existing components are matched by derivation, so a conflict with Collider also catches a
    // BoxCollider on the object.
    const dynamic_array<SInt32>& conflicts = GetComponentConflicts(classID);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int existing = gameObject.GetComponentClassIDAtIndex(i);
        for (SInt32 conflict : conflicts)
            if (IsDerivedFromClassID(existing, conflict))
            {
                SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                             ClassName(classID), gameObject.GetName(), ClassName(existing)));
                return false;
            }
    }

    // Planned components are not on the object yet, so the loop above can't see them; two of them
    // that exclude each other are caught here.
    if (!pendingList.empty() && !conflicts.empty())
        for (const PendingComponentAdd& entry : pendingList)
            for (SInt32 conflict : conflicts)
                if (IsDerivedFromClassID(entry.classID, conflict))
                {
                    SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                                 ClassName(classID), gameObject.GetName(), ClassName(conflict)));
                    return false;
                }

    // A component of a derived class counts as a repeat too, while the permission goes by the
    // exact class. A second Camera is refused; a second BoxCollider goes through.
    if (HasComponentDerivedFrom(gameObject, classID) && !DoesComponentAllowMultipleInclusion(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                     ClassName(classID), gameObject.GetName()));
        return false;
    }

    // Both conditions must hold: an object that has the flag but is not persistent can still be
    // changed.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kGeneratedPrefabHideFlag) != 0)
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                     ClassName(classID), gameObject.GetName()));
        return false;
    }

    // For a required class, CheckRequiredComponentIsConcrete has already ruled this out with its
    // own message, so this one concerns the class the caller asked for.
    const ClassInfo* info = FindClassInfo(classID);
    if (info != nullptr && info->isAbstract)
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                     ClassName(classID), ClassName(classID)));
        return false;
    }

    // Nothing is taken off pendingList during planning, so its size also bounds the depth of the
    // recursion. 128 entries fit and the 129th is refused.
    if (pendingList.size() >= kMaxPendingComponents)
    {
        SetError(error, FormatString("Can't add component '%s' to %s because its required components never end.",
                                     ClassName(classID), gameObject.GetName()));
        return false;
    }
    // Entered before its requirements are walked, so that a requirement leading back to this class
    // finds it pending instead of planning it again.
    pendingList.push_back(PendingComponentAdd{classID, scriptClass});

    // A copy: the recursion may not move the table's array, but keep the
    // walk independent of it all the same.
    const dynamic_array<SInt32> requirements(GetComponentRequirements(classID));
    for (SInt32 required : requirements)
    {
        if (HasComponentDerivedFrom(gameObject, required))
            continue;
        bool pending = false;
        for (const PendingComponentAdd& entry : pendingList)
            if (IsDerivedFromClassID(entry.classID, required))
            {
                pending = true;
                break;
            }
        if (pending)
            continue;
        if (!CollectRequiredComponent(gameObject, required, nullptr, addList, pendingList, error))
            return false;
    }

    if (classID == kMonoBehaviourClassID && !CollectScriptComponent(gameObject, scriptClass, addList, pendingList, error))
        return false;

    // Added after its requirements, so creating in list order gives a component what it needs
    // beforehand. The class first asked for therefore comes last, which AddComponent relies on.
    addList.push_back(PendingComponentAdd{classID, scriptClass});
    return true;
}

// True means refused, the opposite sense of the Collect functions.
bool RefuseDestroyingGameObject(GameObject& gameObject, int classID, EngineString* error)
{
    if (!gameObject.IsDestroying())
        return false;
    SetError(error, FormatString("Can't add component '%s' to %s because the game object is being destroyed.",
                                 ClassName(classID), gameObject.GetName()));
    return true;
}
} // namespace

// --- Queries -------------------------------------------------------------------------

const dynamic_array<SInt32>& GetComponentRequirements(int classID) { return LookUp(GetTables().requirements, classID); }

const dynamic_array<SInt32>& GetComponentConflicts(int classID) { return LookUp(GetTables().conflicts, classID); }

bool DoesComponentAllowMultipleInclusion(int classID)
{
    const ClassSet& set = GetTables().multipleInclusion;
    return set.find(classID) != set.end();
}

bool ComponentIsOfScriptingClass(Component& component, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    const int classID = component.GetClassID();
    // A script component answers with its own class. An engine component, or a script component
    // without a class, falls back to the managed class of its class ID, so klass may be an engine
    // type as well.
    ScriptingClassPtr componentClass = nullptr;
    if (IsDerivedFromClassID(classID, kMonoBehaviourClassID))
        componentClass = GetScriptingBridgeHooks().GetComponentClass(component);
    if (componentClass == nullptr)
        componentClass = GetScriptingBridgeHooks().ClassIDToScriptingClass(classID);
    return GetScriptingBridgeHooks().IsSubclassOf(componentClass, klass);
}

// --- Adding ------------------------------------------------------------------------------

Component* AddComponentInternal(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, MonoScript* script,
                                EngineString* error)
{
    // Checked here as well as in AddComponent, since the components created before this one may
    // have started the destruction of the game object.
    if (RefuseDestroyingGameObject(gameObject, classID, error))
        return nullptr;
    if (!IsDerivedFromClassID(classID, kComponentClassID))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return nullptr;
    }
    // script may stay null when the class has none; the component is then given the class directly
    // further down.
    if (scriptClass != nullptr && script == nullptr)
        script = GetScriptingBridgeHooks().FindScriptForClass(scriptClass);

    Object* produced = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // Taken while the component surely exists: after the script is set, the pointer alone can't
    // tell whether it still does.
    const SInt32 instanceID = component->GetInstanceID();
    component->Reset();
    gameObject.AttachComponent(*component);

    if (IsDerivedFromClassID(classID, kMonoBehaviourClassID))
    {
        if (script != nullptr)
            GetScriptingBridgeHooks().SetComponentScript(*component, script);
        else
            GetScriptingBridgeHooks().SetComponentScriptClass(*component, scriptClass);
        // The script's Awake may have destroyed it.
        if (Object::IDToPointer(instanceID) != component)
            return nullptr;
    }

    // The second Reset finds the component attached and, for a script, with its class set, neither
    // of which held for the first. PostLoad comes last and uses mode 4, the same as for clones.
    component->Reset();
    component->ContextualReset();
    component->PostLoad(4);
    return component;
}

// Plans the whole set before creating any of it, so a conflict or a missing concrete class deep in
// the requirements is found while the game object is still unchanged.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error)
{
    if (RefuseDestroyingGameObject(gameObject, classID, error))
        return nullptr;

    PendingList addList(kMemTempAlloc);
    PendingList pendingList(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, addList, pendingList, error))
        return nullptr;

    // A required component's callbacks may destroy the game object; it is
    // looked up again before each creation.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    // Stops one short of the end, leaving out the requested component. With addList as
    // MeshRenderer, TextMesh the loop creates index 0 and the final call creates index 1.
    for (size_t i = 0; i + 1 < addList.size(); ++i)
    {
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return nullptr;
        // A required component that can't be created is logged and the rest still go ahead; the
        // caller's error is kept for the requested component.
        EngineString requiredError;
        if (AddComponentInternal(gameObject, addList[i].classID, addList[i].scriptClass, nullptr, &requiredError) == nullptr)
            ReportMessage(requiredError.c_str(), 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
    }
    // Checked once more because the last required component's callbacks ran after the check in the
    // loop.
    if (Object::IDToPointer(gameObjectID) != &gameObject)
        return nullptr;
    // A successful plan ends by adding the requested class, so the list has at least one entry and
    // this is the last.
    const PendingComponentAdd& requested = addList.back();
    return AddComponentInternal(gameObject, requested.classID, requested.scriptClass, nullptr, error);
}

Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error)
{
    if (name == nullptr)
        name = "";
    // The prefix is optional: sizeof counts the terminating zero, so 13 - 1 = 12 characters are
    // skipped and "VelmoEngine.Camera" becomes "Camera". Script names lose it in the same way.
    static const char kPrefix[] = "VelmoEngine.";
    if (BeginsWith(name, kPrefix))
        name += sizeof(kPrefix) - 1;

    // Engine components win over scripts of the same name. A name that belongs to an engine class
    // which is no component still gets its chance as a script.
    const int classID = StringToClassID(name);
    if (classID >= 0 && IsDerivedFromClassID(classID, kComponentClassID))
        return AddComponent(gameObject, classID, nullptr, error);

    if (MonoScript* script = GetScriptingBridgeHooks().FindScriptByClassName(EngineString(name)))
        return AddComponent(gameObject, kMonoBehaviourClassID, GetScriptingBridgeHooks().GetScriptClass(script), error);

    // classID is negative for an unknown name; otherwise the class exists but can't be attached.
    // The two cases get different messages.
    if (classID < 0)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list furtherNames)
{
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    // A null pointer ends the list, and a null firstName adds nothing. A name that fails is logged
    // against the game object and the next one is tried; only the loss of the game object stops
    // the walk.
    for (const char* name = firstName; name != nullptr; name = va_arg(furtherNames, const char*))
    {
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return;
        EngineString error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            ErrorStringObject(error.c_str(), &gameObject);
    }
}

// The further arguments must be const char* with a null pointer last, since the count is not
// passed and the walk has no other end.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsByNameV(gameObject, firstName, names);
    va_end(names);
}
