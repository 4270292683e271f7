#pragma once
// Test support of the settings managers: objects read back from files the
// content builder writes into the data folder (then checked for consistency
// as after loading), and an object's own stream bytes.
#include <string>
#include <vector>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"

namespace settingstest
{
// The object's fields as its TransferWrite streams them (references as
// instance IDs); targetPlatform as a build for that target.
inline std::vector<UInt8> StreamBytes(Object& object, SInt32 targetPlatform = -2)
{
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(0, sink, targetPlatform);
    object.TransferWrite(writer);
    writer.Finish();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

inline SInt32 Int32At(const std::vector<UInt8>& bytes, size_t at)
{
    return SInt32(UInt32(bytes[at]) | (UInt32(bytes[at + 1]) << 8) | (UInt32(bytes[at + 2]) << 16) |
                  (UInt32(bytes[at + 3]) << 24));
}

class SettingsTest : public leveltest::LevelEngineTest
{
protected:
    void TearDown() override
    {
        for (SInt32 id : m_Loaded)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Loaded.clear();
        leveltest::LevelEngineTest::TearDown();
    }

    // Object 1 of class T with these JSON fields, built into a file of the
    // data folder and read back; null when the file or the read failed.
    template<class T> T* Load(const std::string& fields, bool checkConsistency = true)
    {
        const std::string fileName = "settings-" + std::to_string(m_Files.size());
        WriteDataFile(fileName, std::string(R"({"objects": [{"class": ")") + T::GetClassStringStatic() +
                                    R"(", "id": 1, "fields": {)" + fields + "}}]}");
        const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(fileName.c_str()), 1);
        T* object = dynamic_cast<T*>(GetPersistentManager().ReadObject(id));
        if (object == nullptr)
            return nullptr;
        m_Loaded.push_back(object->GetInstanceID());
        if (checkConsistency)
            object->CheckConsistency();
        return object;
    }

    // A manager made from code (reset, woken), destroyed after the test.
    template<class T> T* MakeFromCode()
    {
        T* object = static_cast<T*>(CreateManagerFromCode(T::kClassID));
        if (object != nullptr)
            m_Loaded.push_back(object->GetInstanceID());
        return object;
    }

    std::vector<SInt32> m_Loaded;
};
} // namespace settingstest
