#pragma once
// Test support of level loading and the build settings: the engine with its
// scripting bridge (MonoTestSupport.h), the player's classes and the content
// builder's field lists, a persistent manager, and data files written into
// the data folder from builder descriptions.
#include <gtest/gtest.h>
#include <array>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace leveltest
{
inline std::string DataPath(const std::string& fileName) { return monotest::State().dataFolder + "/" + fileName; }

// The description's bytes; a failure names the first problem.
inline std::vector<UInt8> BuildBytes(const std::string& description)
{
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    LogCapture quiet;
    EXPECT_TRUE(BuildSerializedFileInMemory(EngineString(description.c_str()), bytes, &errors))
        << (errors.empty() ? "" : errors[0].c_str());
    return bytes;
}

// The instance IDs of every registered object.
inline std::set<SInt32> RegisteredInstanceIDs()
{
    std::set<SInt32> ids;
    ObjectRegistryLock lock;
    if (const InstanceIDMap* map = Object::GetInstanceIDMap())
        for (InstanceIDMap::Entry entry : *map)
            ids.insert(entry.key);
    return ids;
}

// Each test stands alone: it starts with no level loaded and no kept
// objects, and leaves the manager slots, the registered objects and the
// data folder as it found them. Objects a test leaves would outlive the
// files they came from, and a later persistent manager hands their
// instance IDs to other objects, which then cannot be registered.
class LevelEngineTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        DeclarePlayerClasses(); // before the engine's classes are registered
        monotest::MonoTest::SetUp();
        StartContentBuilderEngine();
        GetManagerContext().InitializeClassIDs();
        if (GetManagerPtrFromContext(kBuildSettingsSlot) == nullptr)
            SetManagerPtrInContext(kBuildSettingsSlot, CreateManagerFromCode(kBuildSettingsClassID));
        m_OwnsPersistentManager = GetPersistentManagerPtr() == nullptr;
        if (m_OwnsPersistentManager)
            InitPersistentManager();
        ResetLevelState(0);
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            m_Slots[slot] = GetManagerPtrFromContext(slot);
            m_SlotIDs[slot] = m_Slots[slot] != nullptr ? m_Slots[slot]->GetInstanceID() : 0;
        }
        m_ObjectsBefore = RegisteredInstanceIDs();
    }
    void TearDown() override
    {
        ResetLevelState(-1);
        DestroyPreloadManager();
        RestoreManagerSlots();
        DestroyObjectsMadeSinceSetUp();
        for (const std::string& path : m_Files)
        {
            GetPersistentManager().CloseFile(EngineString(path.c_str()));
            DeleteFileOrDirectory(EngineString(DataPath(path).c_str()));
        }
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
    }

    // Builds the description into the data folder under fileName (relative
    // paths resolve there); removed after the test.
    void WriteDataFile(const std::string& fileName, const std::string& description)
    {
        std::vector<EngineString> errors;
        LogCapture quiet;
        ASSERT_TRUE(BuildSerializedFile(EngineString(description.c_str()), EngineString(DataPath(fileName).c_str()),
                                        &errors))
            << (errors.empty() ? "" : errors[0].c_str());
        m_Files.push_back(fileName);
    }

    std::vector<std::string> m_Files;
    bool m_OwnsPersistentManager = false;

private:
    // A slot whose manager still lives gets it back; a slot whose manager
    // the test destroyed keeps what the test put there.
    void RestoreManagerSlots()
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            GameManager* saved = m_Slots[slot];
            if (saved == nullptr || Object::IDToPointer(m_SlotIDs[slot]) == saved)
                SetManagerPtrInContext(slot, saved);
        }
    }
    // Game objects first (each takes its components and children), then
    // the rest; what a manager slot holds stays.
    void DestroyObjectsMadeSinceSetUp()
    {
        std::vector<SInt32> made;
        for (SInt32 id : RegisteredInstanceIDs())
            if (m_ObjectsBefore.count(id) == 0)
                made.push_back(id);
        for (bool gameObjects : {true, false})
            for (SInt32 id : made)
            {
                Object* object = Object::IDToPointer(id);
                if (object == nullptr || (dynamic_cast<GameObject*>(object) != nullptr) != gameObjects)
                    continue;
                bool inSlot = false;
                for (int slot = 0; slot < kManagerCount; ++slot)
                    inSlot = inSlot || GetManagerPtrFromContext(slot) == object;
                if (!inSlot)
                    DestroyObjectChecked(object);
            }
    }

    std::array<GameManager*, kManagerCount> m_Slots = {};
    std::array<SInt32, kManagerCount> m_SlotIDs = {};
    std::set<SInt32> m_ObjectsBefore;
};
} // namespace leveltest
