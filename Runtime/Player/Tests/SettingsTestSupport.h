#pragma once
// Test support of the settings managers: objects read back from files the
// content builder writes into the data folder (then checked for consistency
// as after loading).
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"

namespace settingstest
{
// The little-endian 32-bit value at a stream offset.
inline SInt32 Int32At(const dynamic_array<UInt8>& bytes, size_t at)
{
    SInt32 value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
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
    // data folder and read back (the loader checks a manager's consistency);
    // null when the file or the read failed.
    template<class T> T* Load(const std::string& fields)
    {
        const std::string fileName = "settings-" + std::to_string(m_Files.size());
        WriteDataFile(fileName, std::string(R"({"objects": [{"class": ")") + T::GetClassStringStatic() +
                                    R"(", "id": 1, "fields": {)" + fields + "}}]}");
        const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(EngineString(fileName.c_str()), 1);
        T* object = dynamic_cast<T*>(GetPersistentManager().ReadObject(id));
        if (object == nullptr)
            return nullptr;
        m_Loaded.push_back(object->GetInstanceID());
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
