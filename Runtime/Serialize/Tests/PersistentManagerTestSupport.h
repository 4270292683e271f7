#pragma once
// Support of the persistent-manager tests: serialized files built as bytes
// (version 9, little-endian metadata) and written to a folder of their own,
// a test object class with a value and one reference whose post-load steps
// are recorded, and a fixture that gives every test a fresh manager and
// frees every test object afterwards.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace pmtest
{
// ---------------------------------------------------------------------------
// Serialized files as bytes

struct FileObject
{
    SInt32 localIdentifier;
    UInt16 classID;
    std::vector<UInt8> data;
    bool destroyed = false;
};

inline void PutU32(std::vector<UInt8>& out, UInt32 v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<UInt8>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
}
inline void PutU16(std::vector<UInt8>& out, UInt16 v)
{
    out.push_back(static_cast<UInt8>(v));
    out.push_back(static_cast<UInt8>(v >> 8));
}
inline void PutString(std::vector<UInt8>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// The stream form of a test object: m_Value, then m_Reference (file ID, path ID).
inline std::vector<UInt8> TestObjectData(SInt32 value, SInt32 fileID = 0, SInt32 pathID = 0)
{
    std::vector<UInt8> data;
    PutU32(data, static_cast<UInt32>(value), false);
    PutU32(data, static_cast<UInt32>(fileID), false);
    PutU32(data, static_cast<UInt32>(pathID), false);
    return data;
}

struct FileBuilder
{
    std::vector<FileObject> objects;  // in ascending local identifier, as files store them
    std::vector<std::string> externals; // paths of referenced files (file IDs 1, 2, ...)

    std::vector<UInt8> Build() const
    {
        std::vector<UInt8> meta;
        PutString(meta, "4.5.4p2");
        PutU32(meta, 9, false); // target platform
        PutU32(meta, 0, false); // no type trees
        PutU32(meta, 0, false); // 32-bit identifiers
        PutU32(meta, static_cast<UInt32>(objects.size()), false);
        UInt32 start = 0;
        for (const FileObject& o : objects)
        {
            PutU32(meta, static_cast<UInt32>(o.localIdentifier), false);
            PutU32(meta, start, false);
            PutU32(meta, static_cast<UInt32>(o.data.size()), false);
            PutU32(meta, o.classID, false); // type ID
            PutU16(meta, o.classID);
            PutU16(meta, o.destroyed ? 1 : 0);
            start += static_cast<UInt32>((o.data.size() + 3) & ~size_t(3));
        }
        PutU32(meta, static_cast<UInt32>(externals.size()), false);
        for (const std::string& path : externals)
        {
            PutString(meta, "");
            for (int i = 0; i < 4; ++i)
                PutU32(meta, 0, false);
            PutU32(meta, 0, false);
            PutString(meta, path);
        }
        PutString(meta, "");

        UInt32 dataOffset = static_cast<UInt32>((20 + meta.size() + 15) & ~size_t(15));
        std::vector<UInt8> file;
        PutU32(file, static_cast<UInt32>(meta.size()), true);
        PutU32(file, dataOffset + start, true);
        PutU32(file, 9, true);
        PutU32(file, dataOffset, true);
        file.push_back(0); // little-endian metadata
        file.push_back(0);
        file.push_back(0);
        file.push_back(0);
        file.insert(file.end(), meta.begin(), meta.end());
        file.resize(dataOffset, 0);
        for (const FileObject& o : objects)
        {
            file.insert(file.end(), o.data.begin(), o.data.end());
            file.resize((file.size() + 3) & ~size_t(3), 0);
        }
        return file;
    }
};

// One object's bytes written as object 1 of a serialized file in a temporary
// folder of its own, and read back through the persistent manager (which the
// caller made). Remove deletes the file and the folder.
struct TemporaryObjectFile
{
    std::string folder, path;

    bool MakeFolder(const char* stem)
    {
        std::string pattern = ::testing::TempDir() + "/" + stem + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        folder = pattern;
        return true;
    }
    // The object as the manager read it (null when it could not).
    Object* WriteAndRead(const UInt8* bytes, size_t size, int classID, const char* fileName)
    {
        FileBuilder file;
        file.objects = {{1, static_cast<UInt16>(classID), std::vector<UInt8>(bytes, bytes + size)}};
        const std::vector<UInt8> fileBytes = file.Build();
        path = folder + "/" + fileName;
        if (!WriteBytesToFile(fileBytes.data(), static_cast<SInt32>(fileBytes.size()), path.c_str()))
            return nullptr;
        const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path.c_str(), 1);
        return GetPersistentManager().ReadObject(id);
    }
    void Remove()
    {
        if (!path.empty())
            std::remove(path.c_str());
        if (!folder.empty())
            std::remove(folder.c_str());
    }
};

// ---------------------------------------------------------------------------
// The test object class

// Class IDs of the test classes: free in the engine's class table and not
// used by the object test support (ObjectTestSupport.h, declared here too).
constexpr int kTestPersistentObjectClassID = 100;
constexpr int kTestPersistentComponentClassID = 101;
constexpr int kUnregisteredClassID = 103;

struct PostLoadEvent
{
    SInt32 instanceID;
    int mode; // -1 for the thread-side step
    bool operator==(const PostLoadEvent& o) const { return instanceID == o.instanceID && mode == o.mode; }
};

class TestPersistentObject : public Object
{
public:
    DECLARE_OBJECT_CLASS(TestPersistentObject, Object, kTestPersistentObjectClassID)

    TestPersistentObject(MemLabelId label, int mode);
    ~TestPersistentObject() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    void PostLoad(int mode) override;
    void PostLoadThreaded() override;
    bool HasPerInstanceTypeTree() const override { return m_PerInstanceLayout; }

    SInt32 m_Value = 0;
    PPtr<Object> m_Reference;
    // Not serialized: with both set, the field list has one more field.
    bool m_PerInstanceLayout = false;
    bool m_HasExtraField = false;
    SInt32 m_Extra = 0;

    // Recorded post-load steps of every test object, in call order.
    static std::vector<PostLoadEvent> TakeEvents();
    static void ClearEvents();
    // Runs at the end of PostLoadThreaded (on the loading thread).
    static std::function<void(TestPersistentObject&)> s_OnPostLoadThreaded;
    // Every constructed, not yet destroyed test object and test component.
    static std::set<Object*> LiveObjects();
    static void Record(SInt32 instanceID, int mode);
    static void TrackLive(Object* object, bool alive);

    // Declares and registers both test classes once per process.
    static void EnsureRegistered();
};

// A component (awake-queue bucket 4, after assets) with one value; its
// stream form is m_GameObject (file ID, path ID), then m_Value.
class TestPersistentComponent : public Component
{
public:
    DECLARE_OBJECT_CLASS(TestPersistentComponent, Component, kTestPersistentComponentClassID)

    TestPersistentComponent(MemLabelId label, int mode);
    ~TestPersistentComponent() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    void PostLoad(int mode) override;

    SInt32 m_Value = 0;
};

inline std::vector<UInt8> TestComponentData(SInt32 value)
{
    std::vector<UInt8> data;
    PutU32(data, 0, false);
    PutU32(data, 0, false);
    PutU32(data, static_cast<UInt32>(value), false);
    return data;
}

// ---------------------------------------------------------------------------
// Fixture

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the file under the fixture's folder and returns its path.
    std::string WriteFile(const std::string& name, const FileBuilder& builder);
    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }
    SInt32 IDOf(const std::string& path, SInt32 local) { return m_Manager->GetInstanceIDFromPathAndFileID(path, local); }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
};
}
