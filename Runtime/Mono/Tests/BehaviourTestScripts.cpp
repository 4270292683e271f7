/*
 * Builds game objects with test scripts and drives the engine's managers by hand through one frame
 * at a time, so that tests decide when updates and delayed calls happen.
 */
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"

#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/TimeManager.h"

namespace behaviourtest
{
GameObject* MakeGameObject(const char* name)
{
    return CreateGameObject(name, "Transform", nullptr);
}

MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
{
    // Both checks below only record a failure and go on, so a caller can get null back and should
    // test the result before using it.
    managed::Class* klass = monotest::FindScriptClass(className);
    EXPECT_NE(klass, nullptr) << className;
    EngineString error;
    Component* component = AddComponent(gameObject, MonoBehaviour::kClassID, ToScriptingClass(klass), &error);
    EXPECT_NE(component, nullptr) << error;
    return static_cast<MonoBehaviour*>(component);
}

void RunFrame()
{
    // Time moves first, so the managers below work with the new frame's time. The fixed step runs
    // exactly once per call, however much time has passed.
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

void Destroy(GameObject* gameObject)
{
    if (gameObject != nullptr)
        DestroyObjectChecked(gameObject);
}
} // namespace behaviourtest
