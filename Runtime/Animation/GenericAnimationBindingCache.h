#pragma once
// Resolution of the numerically named curve bindings (GenericBinding) of
// clips and controllers into BoundProperty records that evaluation writes
// through without lookups, and the registry of the modules' custom bindings.
// One cache exists from engine start-up to shutdown; it installs itself as
// the scene's binding registration function. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/AnimationBinding.h"

class Object;
class Transform;
struct ScriptingClass;

// Field flags read from type trees when building tables.
enum
{
    kAnimationFieldFlagTreatIntegerAsBool = 0x100, // a UInt8 that holds a boolean
    kAnimationFieldFlagDontAnimate = 0x800000,
};

// Running CRC-32 of animation names: continue crc with text (no separator).
UInt32 AppendAnimationHash(UInt32 runningCRC, const char* text);
// Finished CRC-32 of a whole text ("" gives the hash of the empty path).
UInt32 ComputeAnimationHash(const char* text);

struct FieldBindingEntry
{
    UInt32 attributeHash = 0;
    SInt32 offset = 0; // from the component, or from the managed instance for scripts
    SInt32 kind = 0;   // kBoundFloat or kBoundBool
};

// One allocation: this head followed by the entries, sorted by attributeHash.
struct alignas(8) FieldBindingTable
{
    ScriptingClass* key = nullptr; // the managed class for script tables
    int classID = 0;
    int count = 0;
    FieldBindingEntry* entries = nullptr;

    // The entry with the hash, or null.
    const FieldBindingEntry* Find(UInt32 attributeHash) const;
};

class GenericAnimationBindingCache
{
public:
    static constexpr int kClassSlots = 236;
    static constexpr int kCustomSlots = 25;

    GenericAnimationBindingCache();  // registers ClearScriptTables
    ~GenericAnimationBindingCache(); // frees every table, unregisters ClearScriptTables
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    // Stores binding in slot customType (null empties it); a slot past the
    // table is refused with an error. The module keeps owning the binding.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int customType) const;

    // A float-curve binding on transform (whose path hash is binding.path):
    // kAnimationValueFloat, kAnimationValueBool, an object class ID, or
    // kAnimationBindingUnbound. The caller has cleared bound's kind and targetObject.
    int BindGeneric(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
    // Custom bindings only (object-reference curves); customType 0 gives -1.
    int BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound);

    // Frees every script table (their classes may be gone).
    void ClearScriptTables();

    UInt32 GetIsActiveHash() const { return m_IsActiveHash; }
    // For tests: the table built for a component class (the component's own,
    // not the binding's), or the one of a managed class; null when none yet.
    const FieldBindingTable* GetClassTable(int classID) const;
    const FieldBindingTable* GetScriptTable(ScriptingClass* key) const;
    int GetScriptTableCount() const { return static_cast<int>(m_ScriptTables.size()); }

private:
    // The component of the binding's class (for 114 the behaviour of its script) on transform's game object.
    Object* FindTarget(const GenericBinding& binding, Transform& transform);
    int BindCustomOn(Object* target, const GenericBinding& binding, BoundProperty& bound);

    IAnimationBinding* m_CustomBindings[kCustomSlots] = {};
    FieldBindingTable* m_ClassTables[kClassSlots] = {};
    dynamic_array<FieldBindingTable*> m_ScriptTables;
    UInt32 m_IsActiveHash = 0;
};

// The engine's cache (made by the runtime initialisers); never null after start-up.
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
// Makes / destroys the engine's cache (the runtime initialiser's pair; tests call them too).
void CreateGenericAnimationBindingCache();
void DestroyGenericAnimationBindingCache();

float GetBoundFloat(const BoundProperty& bound);
void SetBoundFloat(const BoundProperty& bound, float value);
SInt32 GetBoundObjectReference(const BoundProperty& bound);
void SetBoundObjectReference(const BoundProperty& bound, SInt32 instanceID);
bool IsFieldBinding(const BoundProperty& bound);
// PostLoad with kAnimationWriteLoadMode: animation wrote the object's fields.
void NotifyBoundObjectChanged(Object* object);
// After writing bound values in order: one notice per run of consecutive
// field bindings (kinds 5 and 6) on the same object.
void NotifyBoundObjectsChanged(const BoundProperty* bound, size_t count);
