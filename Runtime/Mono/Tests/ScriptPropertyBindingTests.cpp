/*
 * Checks that initializing the MonoBehaviour animation binding passes it to the installed
 * registration function, and which attributes it accepts. A recorder temporarily replaces that
 * function and appends its arguments to a file-level list. The test then compares the last entry
 * with the binding that the getter returns.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Mono/Internal/ScriptPropertyBinding.h"

namespace
{
struct ScriptBindingRegistration
{
    int classID;
    int customType;
    IAnimationBinding* binding;
};
// At file scope because the hook is a plain function pointer, which cannot carry state.
std::vector<ScriptBindingRegistration> s_ScriptBindingRegistrations;

void RecordScriptBinding(int classID, int customType, IAnimationBinding* binding)
{
    s_ScriptBindingRegistrations.push_back({classID, customType, binding});
}
} // namespace

TEST(ScriptPropertyBindingTest, RegistersThroughTheSceneHookAndParsesTheEnableFlag)
{
    s_ScriptBindingRegistrations.clear();
    RegisterAnimationBindingFunction previous = GetRegisterAnimationBindingFunction();
    SetRegisterAnimationBindingFunction(&RecordScriptBinding);
    // Dropping any existing binding first shows that the initialization below creates one.
    CleanupMonoBehaviourAnimationBinding();
    EXPECT_EQ(GetMonoBehaviourAnimationBinding(), nullptr);
    InitializeMonoBehaviourAnimationBinding();
    // Restored before the first ASSERT, whose failure would return early and leave the recorder
    // installed.
    SetRegisterAnimationBindingFunction(previous);

    MonoBehaviourPropertyBinding* binding = GetMonoBehaviourAnimationBinding();
    ASSERT_NE(binding, nullptr);
    ASSERT_FALSE(s_ScriptBindingRegistrations.empty());
    const ScriptBindingRegistration& last = s_ScriptBindingRegistrations.back();
    EXPECT_EQ(last.classID, 114);
    EXPECT_EQ(last.customType, 24);
    EXPECT_EQ(last.binding, binding);

    GenericBinding record;
    EXPECT_TRUE(binding->GenerateBinding(EngineString("m_Enabled"), false, record));
    EXPECT_FALSE(binding->GenerateBinding(EngineString("m_Enabled"), true, record));
    EXPECT_FALSE(binding->GenerateBinding(EngineString("m_IsActive"), false, record));
    // Without a behaviour as target the flag reads as off.
    BoundProperty bound;
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);
}
