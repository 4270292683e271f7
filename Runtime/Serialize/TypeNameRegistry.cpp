/*
 * Keeps two tables for reading older data: which type names may stand in for a stored one, and
 * which earlier names a field had. Registration fills the tables, creating them on first use, and
 * the lookups return copies of the matching pointers. The tables hold the character pointers
 * themselves, not the text, so registered strings must stay valid as long as the tables do.
 */
#include "Runtime/Serialize/TypeNameRegistry.h"
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"

namespace
{
// Compares the text, so equal names from different addresses are the same key.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct FieldKey
{
    const char* className;
    const char* fieldName;
};
struct FieldKeyLess
{
    bool operator()(const FieldKey& a, const FieldKey& b) const
    {
        // The class name decides first and the field name only breaks ties, so equal field names
        // of two classes stay apart.
        int c = std::strcmp(a.className, b.className);
        if (c != 0)
            return c < 0;
        return std::strcmp(a.fieldName, b.fieldName) < 0;
    }
};

typedef std::set<const char*, CStringLess, stl_allocator<const char*, kMemSerialization>> NameSet;
// Keyed by the current field name, with the stored names as the value, because a lookup starts
// from the field being read.
typedef std::map<FieldKey, NameSet, FieldKeyLess, stl_allocator<std::pair<const FieldKey, NameSet>, kMemSerialization>> RenamedFieldMap;
// A multimap, because one stored name can have several accepted ones. Registering the same pair
// twice keeps it twice.
typedef std::multimap<const char*, const char*, CStringLess, stl_allocator<std::pair<const char* const, const char*>, kMemSerialization>> EquivalentTypeMap;

struct SerializationRegistries
{
    RenamedFieldMap renamedFields;
    EquivalentTypeMap equivalentTypes;
};

SerializationRegistries* s_Registries = nullptr;

// Registrations may come from class start-up code before or after the
// runtime initialise pass; the record is made on first use either way.
SerializationRegistries& GetRegistries()
{
    // Only registration and start-up come through here; the lookups test the pointer themselves
    // and create nothing.
    if (s_Registries == nullptr)
        s_Registries = VELMO_NEW(SerializationRegistries, kMemSerialization)();
    return *s_Registries;
}

void InitializeSerializationRegistries() { GetRegistries(); }
void CleanupSerializationRegistries()
{
    VELMO_DELETE(s_Registries, kMemSerialization);
    // Reset so that lookups after cleanup return empty results and a later registration starts a
    // new record.
    s_Registries = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegisterRegistries(InitializeSerializationRegistries, CleanupSerializationRegistries, 0);
}

void RegisterEquivalentTypeName(const char* storedName, const char* acceptedName)
{
    if (storedName == nullptr || acceptedName == nullptr)
        return;
    // The relation runs one way: the accepted name does not lead back to the stored one.
    GetRegistries().equivalentTypes.insert(std::make_pair(storedName, acceptedName));
}

void RegisterRenamedField(const char* className, const char* storedFieldName, const char* currentFieldName)
{
    if (className == nullptr || storedFieldName == nullptr || currentFieldName == nullptr)
        return;
    // The subscript creates an empty set for the first rename of a field; further stored names
    // join it, and repeated ones are ignored.
    GetRegistries().renamedFields[FieldKey{className, currentFieldName}].insert(storedFieldName);
}

void ClearSerializationRegistries()
{
    // Empties the tables but keeps the record, and does not create one just to clear it.
    if (s_Registries == nullptr)
        return;
    s_Registries->renamedFields.clear();
    s_Registries->equivalentTypes.clear();
}

std::vector<const char*> GetEquivalentTypeNames(const char* storedName)
{
    std::vector<const char*> names;
    if (storedName == nullptr || s_Registries == nullptr)
        return names;
    // Equal keys keep their order of insertion, so with the built-in pairs PPtr<FileTexture> gives
    // PPtr<Texture2D> and then PPtr<Texture>. Only direct matches count: vector_map gives map, but
    // not the vector that map leads to.
    auto range = s_Registries->equivalentTypes.equal_range(storedName);
    for (auto i = range.first; i != range.second; ++i)
        names.push_back(i->second);
    return names;
}

std::vector<const char*> GetRenamedFieldNames(const char* className, const char* currentFieldName)
{
    std::vector<const char*> names;
    if (className == nullptr || currentFieldName == nullptr || s_Registries == nullptr)
        return names;
    // Uses find, not the subscript, so asking about an unknown field adds no empty entry.
    RenamedFieldMap::const_iterator i = s_Registries->renamedFields.find(FieldKey{className, currentFieldName});
    // The names come out in strcmp order, not in the order they were registered.
    if (i != s_Registries->renamedFields.end())
        names.assign(i->second.begin(), i->second.end());
    return names;
}

void RegisterPersistentManagerEquivalentTypeNames()
{
    // String literals live as long as the program, which suits tables that store only the
    // pointers.
    static const char* const kPairs[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
        {"GUIStyle", "vector"},
        {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"},
        {"Generic Mono", "GUIStyleState"},
        {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"},
        {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"PPtr<AnimationSet>", "PPtr<AnimatorOverrideController>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"},
        {"HumanLayerConstant", "LayerConstant"},
        {"PPtr<AnimatorController>", "PPtr<RuntimeAnimatorController>"},
    };
    // A second call without a clear in between would list each of these names twice.
    for (const auto& pair : kPairs)
        RegisterEquivalentTypeName(pair[0], pair[1]);
}
