/*
 * Holds the engine's run-time class information and turns class IDs into names, base-class answers
 * and new objects. Declaring a class just stores its callbacks by ID; phase 1 then calls the
 * registration callbacks, which fill the class and name tables, and flattens the base chains into
 * a bit matrix. Class lookups and derivation tests read a plain array and that matrix instead of
 * searching the maps. StaticInitializeClassRegistry must run before phase 1, because records are
 * refused while the tables are null, and derivation tests answer false until the matrix is built.
 */
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include <algorithm>
#include <bitset>
#include <cstring>
#include <map>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Utilities/RadixSort.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// ProduceObject's mode 2 (Object.cpp).
Object* AllocateAndAssignInstanceIDNoLock(Object* object);

namespace
{
// One declared class's callbacks, stored at its class ID in s_Callbacks. A record with all four
// functions null counts as undeclared.
struct ClassIDCallbacks
{
    ClassCallbackFunction registerClass;
    void* unused; // stays 0
    ClassCallbackFunction initialize;
    ClassCallbackFunction postInitialize;
    ClassCallbackFunction cleanup;
};

// Orders names by their text. The default order for const char* compares addresses, so a caller's
// own copy of a name would not be found.
struct ClassNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// A std::map keeps its nodes in place as it grows. ClassInfo::base, s_ClassInfoByID and the name
// keys all hold pointers into these records, so a container that moves its elements would leave
// them dangling.
typedef std::map<int, ClassInfo, std::less<int>, stl_allocator<std::pair<const int, ClassInfo>, kMemPermanent>> ClassTable;
// Keys point at the names stored in the ClassInfo records, which never move.
typedef std::map<const char*, int, ClassNameLess, stl_allocator<std::pair<const char* const, int>, kMemBaseObject>> NameTable;

// One bit for each pair of derived and base class: 236 * 236 = 55696 bits, just under 7 KB.
constexpr size_t kMatrixBits = size_t(kClassIDCount) * kClassIDCount;

ClassTable* s_ClassTable = nullptr;
// The table's records by ID: every produced object looks its class up.
const ClassInfo* s_ClassInfoByID[kClassIDCount] = {};
NameTable* s_NameTable = nullptr;
dynamic_array<ClassIDCallbacks>* s_Callbacks = nullptr;
std::bitset<kClassIDCount> s_RegisteredBits;
// A row of kClassIDCount bits per derived class, with the base's ID as the column: derived 4 and
// base 2 is bit 2 + 4 * 236 = 946.
std::bitset<kMatrixBits> s_DerivationMatrix;
bool s_MatrixBuilt = false;
// Classes whose phase 2 function has been started, by ID; the next set does the same for phase 3.
std::bitset<kClassIDCount> s_InitializeDone;
std::bitset<kClassIDCount> s_PostInitializeDone;
bool s_AllClassesDeclared = false;

bool IsValidClassID(int classID) { return classID >= 0 && classID < kClassIDCount; }

void ReportClassIDOutOfRange(int classID, const char* name)
{
    // The name is optional: ID 236 gives "Class ID 236 of Foo is out of range (0 to 235)" with a
    // name, and the same without "of Foo" when it is null.
    EngineString message = FormatString("Class ID %d%s%s is out of range (0 to %d); the class is not registered",
                                        classID, name != nullptr ? " of " : "", name != nullptr ? name : "",
                                        kClassIDCount - 1);
    ErrorString(message.c_str());
}
}

void StaticInitializeClassRegistry()
{
    // The null tests let a repeated call keep the tables and what is already registered in them.
    if (s_ClassTable == nullptr)
        s_ClassTable = VELMO_NEW(ClassTable, kMemBaseObject)();
    if (s_NameTable == nullptr)
        s_NameTable = VELMO_NEW(NameTable, kMemBaseObject)();
}

void StaticDestroyClassRegistry()
{
    // The name table goes first, since its keys point into the records that the class table owns.
    VELMO_DELETE(s_NameTable, kMemBaseObject);
    s_NameTable = nullptr;
    VELMO_DELETE(s_ClassTable, kMemBaseObject);
    s_ClassTable = nullptr;
    // These pointers refer to the records just freed; once cleared, FindClassInfo returns null for
    // every ID.
    std::fill(std::begin(s_ClassInfoByID), std::end(s_ClassInfoByID), nullptr);
    VELMO_DELETE(s_Callbacks, kMemBaseObject);
    s_Callbacks = nullptr;
    s_RegisteredBits.reset();
    s_DerivationMatrix.reset();
    s_MatrixBuilt = false;
}

void RegisterClassID(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                     ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    if (!IsValidClassID(classID))
    {
        ReportClassIDOutOfRange(classID, nullptr);
        return;
    }
    // The table is made on first use, so classes can be declared before
    // StaticInitializeClassRegistry has run.
    if (s_Callbacks == nullptr)
        s_Callbacks = VELMO_NEW(dynamic_array<ClassIDCallbacks>, kMemBaseObject)(kMemPermanent);
    // The array is indexed by class ID and grows just far enough. Declaring ID 48 first makes 49
    // records, and the 48 below it stay all null until their classes are declared.
    if (s_Callbacks->size() < size_t(classID) + 1)
        s_Callbacks->resize_initialized(size_t(classID) + 1, ClassIDCallbacks{});
    ClassIDCallbacks& record = (*s_Callbacks)[classID];
    if (record.registerClass != nullptr || record.initialize != nullptr || record.postInitialize != nullptr ||
        record.cleanup != nullptr)
    {
        EngineString message = FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID);
        ReportMessage(message.c_str(), 0, __FILE__, __LINE__, 0x8011, nullptr, 0);
    }
    // All four are overwritten, nulls included, so a second declaration leaves nothing of the
    // first.
    record.registerClass = registerClass;
    record.initialize = initialize;
    record.postInitialize = postInitialize;
    record.cleanup = cleanup;
}

void RegisterClassInfo(int classID, int baseClassID, const char* name, int instanceSize,
                       ObjectFactoryFunction factory, bool isAbstract)
{
    if (!IsValidClassID(classID))
    {
        ReportClassIDOutOfRange(classID, name);
        return;
    }
    if (s_ClassTable == nullptr || s_NameTable == nullptr)
    {
        ErrorString("The class registry is not initialised; the class is not registered");
        return;
    }
    // A repeat is normal here: RegisterClassInfoWithBase may have registered this class early for
    // a subclass, before its own turn in phase 1.
    if (s_ClassTable->find(classID) != s_ClassTable->end())
        return;
    ClassInfo& info = (*s_ClassTable)[classID];
    s_ClassInfoByID[classID] = &info;
    info.base = nullptr;
    if (baseClassID >= 0)
    {
        // The base is looked up once, now. If it is registered later, this record's base stays
        // null and the class's chain ends here.
        auto base = s_ClassTable->find(baseClassID);
        if (base != s_ClassTable->end())
            info.base = &base->second;
    }
    info.factory = factory;
    info.classID = classID;
    // The name must be in the record before the emplace below, which uses the stored string as its
    // key. Changing className afterwards would break the name table.
    info.className = name != nullptr ? name : "";
    info.instanceSize = instanceSize;
    info.isAbstract = isAbstract;
    // emplace leaves an existing entry alone. The second class is still registered and can be
    // found by ID, but its name leads to the first.
    if (!s_NameTable->emplace(info.className.c_str(), classID).second)
    {
        EngineString message = FormatString("Class name %s is used by two class IDs; the name stays with the first",
                                            info.className.c_str());
        ErrorString(message.c_str());
    }
}

void RegisterClassInfoWithBase(int classID, int baseClassID, ClassCallbackFunction registerBase, const char* name,
                               int instanceSize, ObjectFactoryFunction factory, bool isAbstract)
{
    // Phase 1 goes by ascending ID, and a base may have the higher number: class 4 with base 18
    // would come first and find no base. Registering the base here fills the gap, and its own
    // later turn is then ignored as a repeat.
    if (registerBase != nullptr && FindClassInfo(baseClassID) == nullptr)
        registerBase();
    RegisterClassInfo(classID, baseClassID, name, instanceSize, factory, isAbstract);
}

const ClassInfo* FindClassInfo(int classID)
{
    return IsValidClassID(classID) ? s_ClassInfoByID[classID] : nullptr;
}

bool IsDerivedFromClassID(int derivedClassID, int baseClassID)
{
    // The casts make a negative ID a huge unsigned value, so one comparison rejects both ends: -1
    // becomes 4294967295.
    if (static_cast<unsigned>(derivedClassID) >= unsigned(kClassIDCount) ||
        static_cast<unsigned>(baseClassID) >= unsigned(kClassIDCount))
        return false;
    return s_DerivationMatrix.test(size_t(baseClassID) + size_t(derivedClassID) * kClassIDCount);
}

int GetSuperClassID(int classID)
{
    const ClassInfo* info = FindClassInfo(classID);
    return info != nullptr && info->base != nullptr ? info->base->classID : 0;
}

void FindAllDerivedClasses(int baseClassID, dynamic_array<SInt32>& classIDs, bool onlyConcrete)
{
    if (s_ClassTable == nullptr)
        return;
    // The map is ordered by key, which gives the ascending IDs. The base itself is included,
    // because phase 1 sets each class's own bit.
    for (const auto& [classID, info] : *s_ClassTable)
        if (IsDerivedFromClassID(classID, baseClassID) && !(onlyConcrete && info.isAbstract))
            classIDs.push_back(classID);
}

namespace
{
// Calls visit(instanceID, object) for every live object of base or a derived
// class, in bucket order; the number visited.
template<class Visit>
int ForEachDerivedObject(int baseClassID, Visit visit)
{
    const InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map == nullptr)
        return 0;
    int count = 0;
    for (const InstanceIDMap::Entry& entry : *map)
    {
        if (entry.value == nullptr || !IsDerivedFromClassID(entry.value->GetCachedClassID(), baseClassID))
            continue;
        ++count;
        visit(entry.key, entry.value);
    }
    return count;
}

// The same from the registry's lists by class: visits only the family's
// objects, in no defined order (for counts and sorted results).
template<class Visit>
int ForEachRegisteredDerivedObject(int baseClassID, Visit visit)
{
    int count = 0;
    for (int classID = 0; classID < kClassIDCount; ++classID)
    {
        // The span is read once per class and then walked, so visit must not register or remove
        // objects.
        const Object::ObjectSpan objects = Object::GetRegisteredObjectsOfClass(classID);
        if (objects.size == 0 || !IsDerivedFromClassID(classID, baseClassID))
            continue;
        for (size_t i = 0; i < objects.size; ++i)
            visit(objects.data[i]);
        count += static_cast<int>(objects.size);
    }
    return count;
}
} // namespace

int FindAllDerivedObjects(int baseClassID, dynamic_array<SInt32>* instanceIDs, bool sort)
{
    // A count needs no order and a sorted result gets its own, so both can use the lists by class.
    // Just the unsorted result needs the walk over the whole map, for its bucket order.
    if (instanceIDs == nullptr || sort)
    {
        const int count = ForEachRegisteredDerivedObject(baseClassID, [instanceIDs](Object* object) {
            if (instanceIDs != nullptr)
                instanceIDs->push_back(object->GetInstanceID());
        });
        // The sort covers the whole array, including what the caller already had in it: 50
        // followed by the new 20 and 7 becomes 7, 20, 50. When nothing is found the array is left
        // as it was.
        if (instanceIDs != nullptr && count > 0)
            SortInt32(instanceIDs->data(), instanceIDs->size());
        return count;
    }
    const int count = ForEachDerivedObject(baseClassID, [instanceIDs](SInt32 id, Object*) {
        if (instanceIDs != nullptr)
            instanceIDs->push_back(id);
    });
    if (instanceIDs != nullptr && sort && count > 0)
        SortInt32(instanceIDs->data(), instanceIDs->size());
    return count;
}

int FindAllDerivedObjectPointers(int baseClassID, dynamic_array<Object*>* objects, bool sort)
{
    if (objects == nullptr || sort)
    {
        const int count = ForEachRegisteredDerivedObject(baseClassID, [objects](Object* object) {
            if (objects != nullptr)
                objects->push_back(object);
        });
        // As with the IDs, the whole array is sorted, so pointers already in it must be valid: the
        // comparison reads each object's instance ID.
        if (objects != nullptr && count > 0)
            std::sort(objects->begin(), objects->end(),
                      [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        return count;
    }
    const int count = ForEachDerivedObject(baseClassID, [objects](SInt32, Object* object) {
        if (objects != nullptr)
            objects->push_back(object);
    });
    if (objects != nullptr && sort && count > 0)
        std::sort(objects->begin(), objects->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return count;
}

int CollectDerivedObjectPointers(int baseClassID, dynamic_array<Object*>& objects)
{
    return ForEachRegisteredDerivedObject(baseClassID, [&objects](Object* object) { objects.push_back(object); });
}

const EngineString& ClassIDToString(int classID)
{
    // The result is a reference, so an unknown ID needs a string that outlives the call. A
    // registered name lives until StaticDestroyClassRegistry.
    static const EngineString s_Empty;
    const ClassInfo* info = FindClassInfo(classID);
    return info != nullptr ? info->className : s_Empty;
}

int StringToClassID(const char* name)
{
    if (name == nullptr || s_NameTable == nullptr)
        return -1;
    auto found = s_NameTable->find(name);
    return found != s_NameTable->end() ? found->second : -1;
}

int StringToClassID(const EngineString& name)
{
    // Names with an embedded NUL match no class (names are C strings).
    if (name.find('\0') != EngineString::npos)
        return -1;
    // The lookup stops at the first NUL; without the test above, "Foo\0Bar" would find the class
    // Foo.
    return StringToClassID(name.c_str());
}

Object* ProduceObject(int classID, SInt32 instanceID, MemLabelId label, int mode)
{
    const ClassInfo* info = FindClassInfo(classID);
    if (info == nullptr || info->factory == nullptr)
        return nullptr;
    Object* object = info->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceID != 0)
    {
        // Registration is passed just the object, so its ID must be set first. Mode 1 matches
        // neither test below and stays unregistered; with instance ID 0 it takes the last branch,
        // as mode 0 does.
        object->SetInstanceIDAndCacheClassID(instanceID);
        if (mode == kCreateObjectDefault)
            Object::RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            Object::RegisterInstanceIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        Object::AllocateAndAssignInstanceID(object);
    return object;
}

void RegisterAllClasses()
{
    // The size is read again each time: a registration function may declare a class.
    for (size_t classID = 0; s_Callbacks != nullptr && classID < s_Callbacks->size(); ++classID)
        if (ClassCallbackFunction registerClass = (*s_Callbacks)[classID].registerClass)
            registerClass();

    // Both sets are rebuilt from nothing, so a second run also covers classes added since the
    // first.
    s_RegisteredBits.reset();
    s_DerivationMatrix.reset();
    if (s_ClassTable != nullptr)
    {
        for (const auto& [classID, info] : *s_ClassTable)
        {
            s_RegisteredBits.set(size_t(classID));
            // The walk starts at the class itself, so a class counts as derived from itself. For
            // class 30 with base 8, whose base is 2, it sets columns 30, 8 and 2 in row 30.
            for (const ClassInfo* base = &info; base != nullptr; base = base->base)
                s_DerivationMatrix.set(size_t(base->classID) + size_t(classID) * kClassIDCount);
        }
    }
    s_MatrixBuilt = true;
}

// Runs one callback of each declared class, picked by the member pointer, in ascending ID. With
// done, classes already marked are skipped; with null, each callback found is run.
static void RunPhase(ClassCallbackFunction ClassIDCallbacks::*function, std::bitset<kClassIDCount>* done)
{
    for (size_t classID = 0; s_Callbacks != nullptr && classID < s_Callbacks->size(); ++classID)
    {
        // The pointer is copied out before the call, because a callback that declares a class may
        // make the array grow and move.
        ClassCallbackFunction callback = (*s_Callbacks)[classID].*function;
        if (callback == nullptr)
            continue;
        if (done != nullptr)
        {
            if (done->test(classID))
                continue;
            // Marked before the call, so a callback that starts the same phase again does not run
            // itself twice. A class without a callback is not marked, and can still run if it is
            // declared again with one.
            done->set(classID);
        }
        callback();
    }
}

void InitializeAllClasses() { RunPhase(&ClassIDCallbacks::initialize, &s_InitializeDone); }
void PostInitializeAllClasses() { RunPhase(&ClassIDCallbacks::postInitialize, &s_PostInitializeDone); }

void CleanupAllClasses()
{
    // No done set is passed, but a second clean-up does nothing, because the table is freed below.
    // The class and name tables stay readable after this.
    RunPhase(&ClassIDCallbacks::cleanup, nullptr);
    VELMO_DELETE(s_Callbacks, kMemBaseObject);
    s_Callbacks = nullptr;
    s_InitializeDone.reset();
    s_PostInitializeDone.reset();
}

void RegisterKeptNativeClasses()
{
    // The order of this list does not matter: each call stores callbacks under the class's ID, and
    // the phases go by ID.
    DeclareClass<GameObject>();
    DeclareClass<Component>();
    DeclareClass<EditorExtension>();
    DeclareClass<GameManager>();
    DeclareClass<GlobalGameManager>();
    DeclareClass<LevelGameManager>();
    DeclareClass<TagManager>();
    DeclareClass<NamedObject>();
    DeclareClass<TextAsset>();
}

void DeclareAllClasses()
{
    if (s_AllClassesDeclared)
        return;
    // Set before the work, so a registration function that calls back into here returns at once
    // instead of declaring everything twice.
    s_AllClassesDeclared = true;
    RegisterKeptNativeClasses();
    ModuleTable& modules = GetModuleTable();
    // A module without a registration function is skipped.
    for (int i = 0; i < modules.GetCount(); ++i)
        if (ModuleClassRegistrationFunction registerClasses = modules.GetEntry(i).registerClasses)
            registerClasses();
}
