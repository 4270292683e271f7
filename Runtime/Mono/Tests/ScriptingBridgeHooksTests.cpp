/*
 * Tests the link between the core, the scene runtime and the script bridge from both ends. One
 * test asks the core's scene hooks for execution orders and expects the value set on the script
 * asset. The other calls the bridge directly with null arguments and expects neutral answers
 * instead of a crash.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"

namespace
{
class ScriptingBridgeHooksTest : public monotest::MonoTest
{
};

// Core asks the scene runtime, which forwards to the bridge: the awake queue's order is the script's.
TEST_F(ScriptingBridgeHooksTest, ExecutionOrderReachesCoreThroughTheSceneRuntime)
{
    MonoScript* script = CreateMonoScriptForClass(ToScriptingClass(monotest::FindScriptClass("DerivedScript")));
    ASSERT_NE(script, nullptr);
    // Any value but 0 would do, as 0 is also the answer for an object without a script.
    script->SetExecutionOrder(-25);
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, 0));
    EXPECT_EQ(GetSceneHooks().GetScriptExecutionOrder(*behaviour), 0); // no script yet
    // The behaviour is linked to its script by instance ID.
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    EXPECT_EQ(GetSceneHooks().GetScriptExecutionOrder(*behaviour), -25);
    // The asset holds -25 itself, yet asking about it gives 0: the order is reported for
    // components that use the script.
    EXPECT_EQ(GetSceneHooks().GetScriptExecutionOrder(*script), 0); // not a script component
    // The behaviour goes first, while the script it refers to still exists.
    DeleteObject(behaviour);
    DeleteObject(script);
}

// Null scripts and classes get the defaults' answers from the real bridge too.
TEST_F(ScriptingBridgeHooksTest, NullArgumentsGetTheDefaultAnswers)
{
    ScriptingBridgeHooks& bridge = GetScriptingBridgeHooks();
    EXPECT_EQ(bridge.GetScriptClass(nullptr), nullptr);
    EXPECT_EQ(bridge.GetScriptStatus(nullptr), kScriptStatusNotCompiled);
    EXPECT_FALSE(bridge.IsEditorScript(nullptr));
    EXPECT_STREQ(bridge.GetScriptClassName(nullptr), "");
    EXPECT_STREQ(bridge.GetScriptName(nullptr), "");
    EXPECT_EQ(bridge.FindScriptForClass(nullptr), nullptr);
    EXPECT_FALSE(bridge.IsSubclassOf(nullptr, nullptr));
    EXPECT_STREQ(bridge.GetClassName(nullptr), "");
    EXPECT_STREQ(bridge.GetClassNamespace(nullptr), "");
    EXPECT_EQ(bridge.GetParentTypeDisallowingMultipleInclusion(nullptr), nullptr);
    // Starts empty, so the last check shows that the failed query added nothing.
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    EXPECT_FALSE(bridge.GetRequiredComponents(nullptr, required));
    EXPECT_TRUE(required.empty());
}
} // namespace
