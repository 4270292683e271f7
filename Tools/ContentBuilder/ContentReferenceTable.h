#pragma once
// Reference translation while the content builder writes or dumps one file.
// References in a description name (file ID, local identifier) pairs; the
// table gives each pair a stand-in instance ID, so that the stream backends'
// translation (installed as the persistent manager interface for the
// duration of a build or dump, ScopedReferenceTranslation) turns it back
// into the same pair. The stand-in IDs name no live object.
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Containers/EngineString.h"

class ContentReferenceTable : public PersistentManagerInterface
{
public:
    // File ID k (k >= 1) names externalPaths[k - 1]; localIdentifiers are the
    // objects of the file itself (file ID 0).
    void SetFile(const std::vector<EngineString>& externalPaths, const std::set<SInt32>& localIdentifiers);

    int GetExternalCount() const { return static_cast<int>(m_ExternalPaths.size()); }
    // fileID 1..count; empty otherwise.
    EngineString GetExternalPath(SInt32 fileID) const;
    // The file ID of an external path (exact match), 0 when not listed.
    SInt32 FindExternal(const EngineString& path) const;
    bool HasLocalObject(SInt32 localIdentifier) const { return m_LocalIdentifiers.count(localIdentifier) != 0; }
    // The class of a local object, for CheckReferenceClass (unset: unknown).
    void SetLocalClass(SInt32 localIdentifier, SInt32 classID) { m_LocalClasses[localIdentifier] = classID; }

    // A reference's JSON (null or 0, a local identifier, {"id": n} or
    // {"file": path or file ID, "id": n}) as a checked pair: the file listed,
    // a local object present. False with what is wrong in problem.
    bool ParseReference(const rapidjson::Value& value, SInt32& fileID, SInt32& pathID, EngineString& problem) const;
    // The JSON of a pair: null for path ID 0, else {"id": n} with "file" (the
    // path, or the file ID when it names no listed file) for other files.
    // Whether a checked pair can be read as typeName ("PPtr<Transform>", or
    // "PPtr<$Name>" for a script field): false with the problem when the
    // object is of a registered class that is none. Null, other files'
    // objects and objects of unknown or unregistered classes pass.
    bool CheckReferenceClass(SInt32 fileID, SInt32 pathID, const char* typeName, EngineString& problem) const;
    rapidjson::Value ReferenceToJson(SInt32 fileID, SInt32 pathID, rapidjson::Document::AllocatorType& allocator) const;

    // The stand-in ID of a pair, made on first use; 0 for path ID 0.
    SInt32 GetInstanceID(SInt32 fileID, SInt32 pathID);
    // Lets a live object's own ID stand for a pair (writing live objects).
    void AddInstanceID(SInt32 instanceID, SInt32 fileID, SInt32 pathID);
    // The pair of a stand-in ID; false (and (0, 0)) for any other ID.
    bool GetLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) const;

    // The object model's view: nothing loads while the builder runs.
    Object* ReadObject(SInt32) override { return nullptr; }
    Object* ReadObjectThreaded(SInt32) override { return nullptr; }
    bool IsObjectAvailable(SInt32) override { return false; }
    void MakeObjectUnpersistent(SInt32, int) override {}
    void InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) override
    {
        GetLocalIdentifier(instanceID, fileID, pathID);
    }
    SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID) override { return GetInstanceID(fileID, pathID); }

private:
    // Far above what a persistent manager hands out in a build run.
    static constexpr SInt32 kFirstStandInID = 1 << 30;

    std::vector<EngineString> m_ExternalPaths;
    std::set<SInt32> m_LocalIdentifiers;
    std::map<SInt32, SInt32> m_LocalClasses;
    std::map<std::pair<SInt32, SInt32>, SInt32> m_IDs;
    std::unordered_map<SInt32, std::pair<SInt32, SInt32>> m_Pairs;
    SInt32 m_NextID = kFirstStandInID;
};

// Installs the table as the persistent manager interface for the scope and
// puts back the previous one. Building and dumping run on one thread while
// nothing else loads.
class ScopedReferenceTranslation
{
public:
    explicit ScopedReferenceTranslation(ContentReferenceTable& table)
        : m_Previous(GetPersistentManagerInterface())
    {
        SetPersistentManagerInterface(&table);
    }
    ~ScopedReferenceTranslation() { SetPersistentManagerInterface(m_Previous); }
    ScopedReferenceTranslation(const ScopedReferenceTranslation&) = delete;
    ScopedReferenceTranslation& operator=(const ScopedReferenceTranslation&) = delete;

private:
    PersistentManagerInterface* m_Previous;
};
