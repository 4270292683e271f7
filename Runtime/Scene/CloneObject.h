#pragma once
// Cloning: a deep copy of an object. A game object, or any component of
// one, is copied with all its components and descendants; references among
// the copied objects point to the copies, references to anything else keep
// their targets. The clones are new run-time objects owned by the caller
// (DestroyObjectChecked). Main thread only.
#include <utility>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"

class Object;
class Component;
class GameObject;
struct Vector3f;
struct Quaternionf;

// The clone of source (the clone of that component, for a component), named
// with "(Clone)" appended, after every clone's PostLoad with mode 4. Null
// when the source's class cannot be produced.
Object* CloneObject(Object& source);
// As CloneObject, with the clone's transform placed (world position, then
// rotation) before the PostLoad pass.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);

// The object when its class derives from GameObject / Component, else null.
GameObject* CastToGameObject(Object* object);
Component* CastToComponent(Object* object);

// Source instance ID -> clone instance ID, sorted by source ID without
// duplicates (a second insertion for a source keeps the first pair).
// Storage under "TempAlloc".
class TempRemapTable
{
public:
    typedef std::pair<SInt32, SInt32> Pair;

    TempRemapTable();
    // Keeps the first pair when source is already present.
    void Insert(SInt32 sourceID, SInt32 cloneID);
    // The clone's ID, or 0 when source is not in the table.
    SInt32 Find(SInt32 sourceID) const;
    size_t Size() const { return m_Pairs.size(); }
    const Pair* begin() const { return m_Pairs.begin(); }
    const Pair* end() const { return m_Pairs.end(); }
    const Pair& operator[](size_t index) const { return m_Pairs[index]; }

private:
    const Pair* LowerBound(SInt32 sourceID) const;

    dynamic_array<Pair> m_Pairs;
};

// Remaps references through a table: the clone's ID for a source of the
// table, the ID itself otherwise (0 included). The caller keeps the table.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 fieldFlags) override;

private:
    const TempRemapTable& m_Table;
};
