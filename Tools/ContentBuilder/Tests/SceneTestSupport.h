#pragma once
// Scenes written by the content builder and run as the player runs a level, for the programs that start scripting
// with a kit's image: build a description into a level file, load it on a stand-in loading thread, run frames.

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace builderscene {

// One player-loop frame of the behaviours and their delayed calls.
inline void RunFrame()
{
    GetTimeManager().Update();
    DelayedCallManager& delayed = GetDelayedCallManager();
    delayed.Update(DelayedCallManager::kRunStartupFrame);
    GetFixedBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kRunFixedFrameRate);
    GetBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kRunDynamicFrameRate);
    delayed.Update(DelayedCallManager::kEndOfFrame);
}

// Scripting started, the engine's content classes and the persistent manager ready; the loaded objects destroyed
// after the test (game objects first, each taking its components, then the rest).
class SceneTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterEngineContentClasses();
        m_OwnsPersistentManager = GetPersistentManagerPtr() == nullptr;
        InitPersistentManager();
    }
    void TearDown() override
    {
        DestroyLoaded();
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
    }

    void DestroyLoaded()
    {
        for (bool gameObjects : {true, false})
            for (SInt32 id : m_IDs)
                if (Object* object = Object::IDToPointer(id);
                    object != nullptr && (dynamic_cast<GameObject*>(object) != nullptr) == gameObjects)
                    DestroyObjectChecked(object);
        m_IDs.clear();
        if (!m_Path.empty())
            DeleteFileOrDirectory(EngineString(m_Path.c_str()));
        m_Path.clear();
    }

    // Builds the scene into the data folder and loads it as a level (on the loading thread, then integrated).
    // The caller's log capture takes the builder's lines (captures do not nest).
    void LoadScene(const char* description, const char* fileName = "scene.level")
    {
        m_Path = monotest::State().dataFolder + "/" + fileName;
        std::vector<EngineString> errors;
        ASSERT_TRUE(BuildSerializedFile(EngineString(description), EngineString(m_Path.c_str()), &errors))
            << (errors.empty() ? "" : errors[0].c_str());
        monotest::RunOnLoadingThread([&] {
            dynamic_array<SInt32> ids;
            GetPersistentManager().LoadFileCompletelyThreaded(EngineString(m_Path.c_str()), nullptr, -1, ids, true,
                                                              nullptr);
            m_IDs.assign(ids.begin(), ids.end());
        });
        GetPersistentManager().IntegrateAllThreadedObjects();
    }

    // The object at the file's local identifier (1 based).
    Object* Loaded(SInt32 local) const
    {
        if (local < 1 || static_cast<size_t>(local) > m_IDs.size())
            return nullptr;
        return Object::IDToPointer(m_IDs[static_cast<size_t>(local - 1)]);
    }

    // The managed component of the object at the file's local identifier.
    template <class T>
    T* Script(SInt32 local) const
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(Loaded(local));
        return behaviour ? dynamic_cast<T*>(behaviour->GetInstance()) : nullptr;
    }

    // Destroyed with the scene (e.g. the script asset the engine makes for a class added by type).
    void KeepForTearDown(SInt32 instanceID) { m_IDs.push_back(instanceID); }

    std::string m_Path;
    std::vector<SInt32> m_IDs;
    bool m_OwnsPersistentManager = false;
};

} // namespace builderscene
