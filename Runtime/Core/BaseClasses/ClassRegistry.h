#pragma once
// The class registry: one ClassInfo per registered class ID (name, base,
// instance size, factory, abstract), the name table, the derivation matrix
// and the per-class start-up and shutdown callbacks run in four phases.
// Registration and the phases run on the main thread during start-up and
// shutdown; after phase 1 the tables do not change and any thread may read
// them without a lock.
//
// Engine start order: DeclareAllClasses (central list, then the modules'
// registration functions), RegisterAllClasses, then (after the message
// registry and manager context exist) InitializeAllClasses, later
// PostInitializeAllClasses; CleanupAllClasses at shutdown.
#include <type_traits>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

// Every class ID is below this; higher ones are refused.
constexpr int kClassIDCount = 236;

typedef Object* (*ObjectFactoryFunction)(MemLabelId label, int mode);
typedef void (*ClassCallbackFunction)();

struct ClassInfo
{
    ClassInfo* base = nullptr;                 // null for Object, and when the base was not registered first
    ObjectFactoryFunction factory = nullptr;   // null for Object and abstract classes
    int classID = 0;
    EngineString className;
    int instanceSize = 0;
    bool isAbstract = false;
};

// Declares a class: stores its callbacks (registration function required;
// the other three may be null). A second declaration of an ID reports
// "ClassID: %d is already registered. ClassID's have to be unique" and
// replaces the callbacks. IDs outside 0..235 are reported and refused.
void RegisterClassID(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                     ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);

// Inserts a ClassInfo (called by registration functions). An ID that is
// already registered is ignored silently; IDs outside 0..235 are reported
// and refused. baseClassID -1 means no base.
void RegisterClassInfo(int classID, int baseClassID, const char* name, int instanceSize,
                       ObjectFactoryFunction factory, bool isAbstract);

// The ClassInfo (stable address for the life of the registry) or null.
const ClassInfo* FindClassInfo(int classID);

// Bit test of the derivation matrix (built by RegisterAllClasses): derived
// is base or derives from it. False for IDs out of range.
bool IsDerivedFromClassID(int derivedClassID, int baseClassID);
// The base's ID; 0 for Object, direct subclasses of Object and unknown IDs.
int GetSuperClassID(int classID);
// Appends, ascending, every registered class that is base or derives from
// it; with onlyConcrete, abstract classes are left out.
void FindAllDerivedClasses(int baseClassID, dynamic_array<SInt32>& classIDs, bool onlyConcrete);
// Main thread: number of live objects of base or a derived class; their IDs
// (or pointers) are appended when a vector is given, sorted ascending by
// instance ID with sort. Unsorted, they come in the InstanceIDMap's bucket
// order; a count or a sorted result visits only the class family's objects.
// No lock is taken. Without a vector nothing is allocated.
int FindAllDerivedObjects(int baseClassID, dynamic_array<SInt32>* instanceIDs, bool sort);
int FindAllDerivedObjectPointers(int baseClassID, dynamic_array<Object*>* objects, bool sort);
// Main thread: appends the live objects of base or a derived class in no
// defined order, visiting only the family's objects; their number.
int CollectDerivedObjectPointers(int baseClassID, dynamic_array<Object*>& objects);

// The registered name; a shared empty string for an unknown ID.
const EngineString& ClassIDToString(int classID);
// The ID of exactly that (case-sensitive) name, or -1.
int StringToClassID(const EngineString& name);
int StringToClassID(const char* name);

// A new object of the class, or null (unknown class or no factory). With an
// instance ID, the object takes it and caches its class ID; mode 0 then
// registers it under the lock, mode 2 without taking the lock, mode 1
// leaves it unregistered. With instance ID 0 it gets a new run-time ID
// (registered; mode 2 without taking the lock).
Object* ProduceObject(int classID, SInt32 instanceID, MemLabelId label, int mode);

// Phase 1: every declared class's registration function in ascending class
// ID, then the derivation matrix. It may run again (classes declared since
// are added, the matrix rebuilt; registered classes are not touched).
void RegisterAllClasses();
// Phase 2 / 3: initialisation and post-initialisation functions in
// ascending class ID, each at most once per process (a later call runs
// only those of classes declared since).
void InitializeAllClasses();
void PostInitializeAllClasses();
// Phase 4: the clean-up functions, then the callback table is freed.
void CleanupAllClasses();

// The central class list: declares the engine classes that exist in code.
void RegisterKeptNativeClasses();
// RegisterKeptNativeClasses, then each module's class registration function
// from the module table (each declares the classes of its module the
// central list does not). Once per process; later calls do nothing.
void DeclareAllClasses();

// Declares T with RegisterClassID, passing the static functions the class
// itself defines (one inherited from the base is not passed again):
// RegisterClass (from DECLARE_OBJECT_CLASS) and, when defined,
// InitializeClass, PostInitializeClass and CleanupClass.
#define VELMO_OWN_CLASS_CALLBACK(T, Name)                                              \
    [] () -> ClassCallbackFunction {                                                   \
        if constexpr (requires { T::Name(); }) {                                       \
            if constexpr (requires { T::Super::Name(); }) {                            \
                if (static_cast<ClassCallbackFunction>(&T::Name) ==                    \
                    static_cast<ClassCallbackFunction>(&T::Super::Name))               \
                    return nullptr;                                                    \
            }                                                                          \
            return &T::Name;                                                           \
        } else {                                                                       \
            return nullptr;                                                            \
        }                                                                              \
    }()

template<class T>
void DeclareClass()
{
    RegisterClassID(T::kClassID, &T::RegisterClass, VELMO_OWN_CLASS_CALLBACK(T, InitializeClass),
                    VELMO_OWN_CLASS_CALLBACK(T, PostInitializeClass), VELMO_OWN_CLASS_CALLBACK(T, CleanupClass));
}
