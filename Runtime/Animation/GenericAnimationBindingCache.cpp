/*
 * Turns curve bindings that name their targets by hash and number into BoundProperty records, then
 * reads and writes values through those records without another search. A bind finds the component
 * on the transform's game object, builds or reuses a table of its float and bool fields sorted by
 * name hash, and adds the entry's offset to the object's address. Custom types skip the tables and
 * go to the handler registered in their slot. Class tables live as long as the cache, while script
 * tables can also be dropped by an animation module callback. Field writes go straight to memory,
 * so the notify functions must follow them.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace bindingcache
{
// Above this a written value counts as "on".
constexpr float kBoolThreshold = 0.001f;
// Either sign counts: -1 is on, 0.0005 is off. NaN fails both comparisons and is off.
inline bool IsOn(float value) { return value > kBoolThreshold || value < -kBoolThreshold; }

// Where a table's entry offsets count from, and the part of memory they may point into.
struct TableBase
{
    // Stays 0 for native components, whose tree offsets already count from the object.
    uintptr_t address = 0;
    size_t size = 0;
    // Chooses how CollectEntries gets an offset: m_ByteOffset as it stands, or m_DirectPtr minus
    // address.
    bool script = false;
};

// Walks the tree depth first and hands the unfinished CRC of the path down, so a prefix is not
// hashed again for each field below it. The root's own name is left out and deeper names are
// joined with dots: a float x under a top-level m_Center is entered under the hash of
// "m_Center.x".
void CollectEntries(const TypeTree& node, UInt32 runningCRC, bool topLevel, const TableBase& base,
                    std::vector<FieldBindingEntry>& out)
{
    for (const TypeTree& child : node.m_Children)
    {
        UInt32 crc = runningCRC;
        if (!topLevel)
            crc = AppendAnimationHash(crc, ".");
        crc = AppendAnimationHash(crc, child.m_Name.c_str());

        SInt32 kind = kBoundUnbound;
        if (child.m_Type == "float")
            kind = kBoundFloat;
        else if (child.m_Type == "bool")
            kind = kBoundBool;
        else if (child.m_Type == "UInt8" && (child.m_MetaFlag & kAnimationFieldFlagTreatIntegerAsBool) != 0)
            kind = kBoundBool;

        // The flag bars this field alone; its children are still visited below.
        if (kind != kBoundUnbound && (child.m_MetaFlag & kAnimationFieldFlagDontAnimate) == 0)
        {
            bool known = false;
            SInt32 offset = 0;
            if (!base.script)
            {
                // An offset of -1 means the tree knows no place for the field, so it gets no
                // entry.
                known = child.m_ByteOffset != -1;
                offset = child.m_ByteOffset;
            }
            else
            {
                // Only fields inside the managed instance: [0, size).
                const uintptr_t address = reinterpret_cast<uintptr_t>(child.m_DirectPtr);
                // The lower bound is tested first so that the unsigned subtraction cannot wrap.
                // With an instance at 0x1000 of size 0x40, a field at 0x1010 gets offset 16 and
                // one at 0x1040 is left out.
                if (address >= base.address && address - base.address < base.size)
                {
                    known = true;
                    offset = static_cast<SInt32>(address - base.address);
                }
            }
            // Only the stored copy is finalised; the children must go on from the running value.
            if (known)
                out.push_back(FieldBindingEntry{CRC32Final(crc), offset, kind});
        }
        CollectEntries(child, crc, false, base, out);
    }
}

// The object serves as a sample of its class: the table keeps offsets, not addresses, and so fits
// other instances too. An object without animatable fields still gets a table, with count 0, which
// spares later binds the walk. Null means that malloc failed.
FieldBindingTable* BuildTable(Object& object, int classID, ScriptingClass* key, const TableBase& base)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::vector<FieldBindingEntry> entries;
    CollectEntries(tree, CRC32Init, true, base, entries);
    // Find needs this order. The sort is stable, so of two entries with the same hash the one met
    // first in the tree stays first, and that is the one Find returns.
    std::stable_sort(entries.begin(), entries.end(), [](const FieldBindingEntry& a, const FieldBindingEntry& b) {
        return a.attributeHash < b.attributeHash;
    });

    const size_t bytes = sizeof(FieldBindingTable) + entries.size() * sizeof(FieldBindingEntry);
    void* memory = std::malloc(bytes);
    if (memory == nullptr)
        return nullptr;
    FieldBindingTable* table = new (memory) FieldBindingTable();
    table->key = key;
    table->classID = classID;
    table->count = static_cast<int>(entries.size());
    // The entries start right behind the head, in the same allocation, so they must not be freed
    // on their own.
    table->entries = reinterpret_cast<FieldBindingEntry*>(table + 1);
    for (size_t i = 0; i < entries.size(); ++i)
        new (&table->entries[i]) FieldBindingEntry(entries[i]);
    return table;
}

// The table was placed into malloc memory, so it is destroyed by hand and given to free; delete
// would not match. Null is accepted because most class slots may never have been filled.
void FreeTable(FieldBindingTable* table)
{
    if (table == nullptr)
        return;
    table->~FieldBindingTable();
    std::free(table);
}

// Makes the entry's offset an address in this particular object: base 0x1000 and offset 16 give
// 0x1010. A null table counts as a miss. A miss changes only bound's kind and leaves its other
// fields as they were.
int Lookup(const FieldBindingTable* table, const GenericBinding& binding, uintptr_t base, Object& owner,
           BoundProperty& bound)
{
    const FieldBindingEntry* entry = table != nullptr ? table->Find(binding.attribute) : nullptr;
    if (entry == nullptr)
    {
        bound.kind = kBoundUnbound;
        return kAnimationBindingUnbound;
    }
    bound.target = base + static_cast<uintptr_t>(entry->offset);
    bound.kind = entry->kind;
    bound.binding = nullptr;
    bound.targetObject = &owner;
    return entry->kind == kBoundBool ? kAnimationValueBool : kAnimationValueFloat;
}

void ClearScriptTablesCallback()
{
    GetGenericAnimationBindingCache().ClearScriptTables();
}

// Looks the cache up at each call, so registrations reach the current cache even after it was
// destroyed and made again.
void RegisterThroughCache(int classID, int customType, IAnimationBinding* binding)
{
    GetGenericAnimationBindingCache().RegisterIAnimationBinding(classID, customType, binding);
}

GenericAnimationBindingCache* s_Cache = nullptr;

// Made before the modules' classes register their custom bindings.
RegisterRuntimeInitializeAndCleanup s_RegisterCache(&CreateGenericAnimationBindingCache,
                                                    &DestroyGenericAnimationBindingCache, 0);
} // namespace bindingcache

// Appending piece by piece gives the same value as hashing the joined text, which is what lets
// CollectEntries extend a parent's path. Null text leaves the CRC unchanged.
UInt32 AppendAnimationHash(UInt32 runningCRC, const char* text)
{
    return text != nullptr ? ComputeCRC32(runningCRC, text, std::strlen(text)) : runningCRC;
}

UInt32 ComputeAnimationHash(const char* text) { return CRC32Final(AppendAnimationHash(CRC32Init, text)); }

// A binary search that relies on the order set by BuildTable. lower_bound stops at the first entry
// not below the hash, so equality must still be checked.
const FieldBindingEntry* FieldBindingTable::Find(UInt32 attributeHash) const
{
    const FieldBindingEntry* begin = entries;
    const FieldBindingEntry* end = entries + count;
    const FieldBindingEntry* found = std::lower_bound(
        begin, end, attributeHash, [](const FieldBindingEntry& e, UInt32 hash) { return e.attributeHash < hash; });
    return found != end && found->attributeHash == attributeHash ? found : nullptr;
}

GenericAnimationBindingCache::GenericAnimationBindingCache() : m_IsActiveHash(ComputeAnimationHash("m_IsActive"))
{
    GetGlobalCallbacks().lists[kAnimationModuleCallbacks].Register(&bindingcache::ClearScriptTablesCallback);
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    // A callback left registered would call GetGenericAnimationBindingCache and so make a new
    // cache.
    GetGlobalCallbacks().lists[kAnimationModuleCallbacks].Unregister(&bindingcache::ClearScriptTablesCallback);
    ClearScriptTables();
    for (FieldBindingTable*& table : m_ClassTables)
    {
        bindingcache::FreeTable(table);
        table = nullptr;
    }
}

// Slots are keyed by customType alone; classID serves only the error text. A later registration of
// the same type replaces the earlier one.
void GenericAnimationBindingCache::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomSlots)
    {
        ErrorString(FormatString("Custom animation binding type %d of class %d has no slot", customType, classID).c_str());
        return;
    }
    m_CustomBindings[customType] = binding;
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kCustomSlots ? m_CustomBindings[customType] : nullptr;
}

// Native components are found by class ID. Script behaviours all share one class ID, so the
// binding's script has to pick among them.
Object* GenericAnimationBindingCache::FindTarget(const GenericBinding& binding, Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectOrNull();
    if (gameObject == nullptr)
        return nullptr;
    if (binding.classID != kMonoBehaviourClassID)
        return gameObject->QueryComponent(binding.classID);
    Object* script = Object::IDToPointer(binding.script);
    // The ID may resolve to nothing or to an object of another class, so the class is checked
    // before the cast.
    if (script == nullptr || script->GetCachedClassID() != kMonoScriptClassID)
        return nullptr;
    return FindComponentByClassOrScript(*gameObject, kMonoBehaviourClassID, reinterpret_cast<MonoScript*>(script));
}

// Fills a local record and copies it out only when the handler accepts, so a refusal leaves the
// caller's record untouched.
int GenericAnimationBindingCache::BindCustomOn(Object* target, const GenericBinding& binding, BoundProperty& bound)
{
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (target == nullptr || custom == nullptr)
        return kAnimationBindingUnbound;
    BoundProperty prepared;
    prepared.target = 0;
    prepared.kind = binding.customType;
    prepared.binding = custom;
    prepared.targetObject = target;
    const int result = custom->GetValueTypeID(*target, binding, prepared);
    if (result != kAnimationBindingUnbound)
        bound = prepared;
    return result;
}

int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    // Reports a float but leaves bound as the caller cleared it, so the returned type alone does
    // not prove that bound has a target.
    if (binding.classID == kAnimatorClassID)
        return kAnimationValueFloat;
    if (binding.classID == kGameObjectClassID)
    {
        GameObject* gameObject = transform.GetGameObjectOrNull();
        // The animated root's own game object is never switched by a curve.
        if (gameObject == nullptr || binding.attribute != m_IsActiveHash || binding.path == 0)
            return kAnimationBindingUnbound;
        // No address is needed: the accessors switch the state through the game object's own
        // methods.
        bound.target = 0;
        bound.kind = kBoundGameObjectActive;
        bound.binding = nullptr;
        bound.targetObject = gameObject;
        return kAnimationValueBool;
    }
    // A custom type is final; if its handler refuses, the field tables are not tried.
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID >= kClassSlots)
        return kAnimationBindingUnbound;

    Object* target = FindTarget(binding, transform);
    if (target == nullptr)
    {
        bound.kind = kBoundUnbound;
        return kAnimationBindingUnbound;
    }
    if (binding.classID == kMonoBehaviourClassID)
    {
        AnimationScriptingHooks& hooks = GetAnimationScriptingHooks();
        // Script fields lie in the managed instance, not in the component, so both the table's
        // offsets and the final address count from there.
        const uintptr_t instance = hooks.GetManagedInstanceAddress(*target);
        const size_t size = hooks.GetManagedInstanceSize(*target);
        ScriptingClass* scriptClass = GetScriptingBridgeHooks().GetComponentClass(*static_cast<Component*>(target));
        if (instance == 0 || size == 0 || scriptClass == nullptr)
        {
            bound.kind = kBoundUnbound;
            return kAnimationBindingUnbound;
        }
        FieldBindingTable* table = nullptr;
        for (FieldBindingTable* candidate : m_ScriptTables)
            if (candidate->key == scriptClass)
                table = candidate;
        if (table == nullptr)
        {
            bindingcache::TableBase base{instance, size, true};
            table = bindingcache::BuildTable(*target, kMonoBehaviourClassID, scriptClass, base);
            if (table == nullptr)
                return kAnimationBindingUnbound;
            m_ScriptTables.push_back(table);
        }
        // The table is shared by class, but the base is this object's own instance: with offset
        // 16, instances at 0x1000 and 0x2000 bind to 0x1010 and 0x2010.
        return bindingcache::Lookup(table, binding, instance, *target, bound);
    }

    // Tables follow the component's own class: a table built from one subclass
    // would hand out another subclass's field offsets past a smaller object.
    const int classID = target->GetClassID();
    // Checked again because the component's own class can differ from the binding's class tested
    // above.
    if (classID < 0 || classID >= kClassSlots)
    {
        bound.kind = kBoundUnbound;
        return kAnimationBindingUnbound;
    }
    // A reference to the slot, so a newly built table is kept for the next bind. If the build
    // fails the slot stays null, Lookup reports unbound, and the next bind tries again.
    FieldBindingTable*& table = m_ClassTables[classID];
    if (table == nullptr)
        table = bindingcache::BuildTable(*target, classID, nullptr, bindingcache::TableBase());
    return bindingcache::Lookup(table, binding, reinterpret_cast<uintptr_t>(target), *target, bound);
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound)
{
    if (binding.customType == 0 || binding.customType >= kCustomSlots || binding.classID >= kClassSlots)
        return kAnimationBindingUnbound;
    return BindCustomOn(FindTarget(binding, transform), binding, bound);
}

// Bound records hold addresses and no pointer to a table, so clearing affects only later binds,
// which build the tables anew.
void GenericAnimationBindingCache::ClearScriptTables()
{
    for (FieldBindingTable* table : m_ScriptTables)
        bindingcache::FreeTable(table);
    m_ScriptTables.clear();
}

const FieldBindingTable* GenericAnimationBindingCache::GetClassTable(int classID) const
{
    return classID >= 0 && classID < kClassSlots ? m_ClassTables[classID] : nullptr;
}

const FieldBindingTable* GenericAnimationBindingCache::GetScriptTable(ScriptingClass* key) const
{
    for (FieldBindingTable* table : m_ScriptTables)
        if (table->key == key)
            return table;
    return nullptr;
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    if (bindingcache::s_Cache == nullptr)
        CreateGenericAnimationBindingCache();
    return *bindingcache::s_Cache;
}

// May be called repeatedly: an existing cache is kept, and the registration function is installed
// each time.
void CreateGenericAnimationBindingCache()
{
    if (bindingcache::s_Cache == nullptr)
        bindingcache::s_Cache = new GenericAnimationBindingCache();
    SetRegisterAnimationBindingFunction(&bindingcache::RegisterThroughCache);
}

void DestroyGenericAnimationBindingCache()
{
    // Another function installed since then is left in place.
    if (GetRegisterAnimationBindingFunction() == &bindingcache::RegisterThroughCache)
        SetRegisterAnimationBindingFunction(nullptr);
    delete bindingcache::s_Cache;
    bindingcache::s_Cache = nullptr;
}

float GetBoundFloat(const BoundProperty& bound)
{
    switch (bound.kind)
    {
        case kBoundGameObjectActive:
            return bound.targetObject != nullptr && static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f
                                                                                                                 : 0.0f;
        case kBoundBool:
            return *reinterpret_cast<const UInt8*>(bound.target) != 0 ? 1.0f : 0.0f;
        case kBoundFloat:
            return *reinterpret_cast<const float*>(bound.target);
        default:
            return bound.binding != nullptr ? bound.binding->GetFloatValue(bound) : 0.0f;
    }
}

// Writes the value and nothing more; field bindings still need NotifyBoundObjectsChanged once the
// batch is written.
void SetBoundFloat(const BoundProperty& bound, float value)
{
    switch (bound.kind)
    {
        case kBoundGameObjectActive:
            if (GameObject* gameObject = static_cast<GameObject*>(bound.targetObject))
            {
                if (bindingcache::IsOn(value))
                    gameObject->Activate();
                else
                    gameObject->Deactivate(0);
            }
            return;
        case kBoundBool:
            *reinterpret_cast<UInt8*>(bound.target) = bindingcache::IsOn(value) ? 1 : 0;
            return;
        case kBoundFloat:
            *reinterpret_cast<float*>(bound.target) = value;
            return;
        default:
            if (bound.binding != nullptr)
                bound.binding->SetFloatValue(bound, value);
    }
}

// Only custom bindings carry object references; field and game object records have a null binding
// and give 0.
SInt32 GetBoundObjectReference(const BoundProperty& bound)
{
    return bound.binding != nullptr ? bound.binding->GetPPtrValue(bound) : 0;
}

void SetBoundObjectReference(const BoundProperty& bound, SInt32 instanceID)
{
    if (bound.binding != nullptr)
        bound.binding->SetPPtrValue(bound, instanceID);
}

bool IsFieldBinding(const BoundProperty& bound) { return bound.kind == kBoundFloat || bound.kind == kBoundBool; }

void NotifyBoundObjectChanged(Object* object)
{
    if (object != nullptr)
        object->PostLoad(kAnimationWriteLoadMode);
}

void NotifyBoundObjectsChanged(const BoundProperty* bound, size_t count)
{
    Object* last = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // Skipped records do not end a run: field A, custom, field A gives one notice. Fields on
        // A, B, A give three, so keeping an object's bindings together saves PostLoad calls.
        if (!IsFieldBinding(bound[i]) || bound[i].targetObject == last)
            continue;
        last = bound[i].targetObject;
        NotifyBoundObjectChanged(last);
    }
}
