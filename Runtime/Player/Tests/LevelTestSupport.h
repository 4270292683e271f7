#pragma once
// Test support of level loading and the build settings: the engine with its
// scripting bridge (MonoTestSupport.h), the player's classes and the content
// builder's field lists, a persistent manager, and data files written into
// the data folder from builder descriptions.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/PreloadData.h"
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
    }
    void TearDown() override
    {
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
};
} // namespace leveltest
