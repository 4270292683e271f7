// The shader module's place in the player: what its installed hooks do.
#include <gtest/gtest.h>
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ShaderModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Adds nothing to the shared fixture; it only gives these tests a suite of their own.
class ShadersHooksTest : public shadertest::ShaderTest
{
};
} // namespace

TEST_F(ShadersHooksTest, EndOfFrameSwitchesQueuedShaders)
{
    LoadErrorShader();
    Shader* shader = MakeShader(shadertest::SimpleShader("Frame"));
    Shader::AddToErrorShaderQueue(shader);
    // The test never switches the queue itself, so the change can come only from this hook.
    GetShaderModuleHooks().UpdateDeferredShaders();
    EXPECT_FALSE(shader->IsSupported());
}

TEST_F(ShadersHooksTest, StartUpMakesTheShaderKitAndLoadsTheErrorShader)
{
    GetShaderModuleHooks().CreateGlobalShaderPropertySheet();
    EXPECT_TRUE(ShaderKit::IsShaderKitInitialized());
    // Built by hand because the fixture's LoadErrorShader would load it directly, and the hook
    // would then have nothing to prove.
    Shader* error = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    error->SetScript(EngineString(shadertest::kTestErrorShader));
    m_Resources.errorShader = error;
    GetShaderModuleHooks().LoadErrorShader();
    EXPECT_EQ(Shader::GetErrorShader(), error);
    // Given to the fixture so that TearDown deletes it and cleans up the shared form.
    m_ErrorShader = error;
}

TEST_F(ShadersHooksTest, DefaultMaterialOfPrimitivesUsesDiffuse)
{
    // Registered before the default material is asked for, because that material finds its shader
    // by the name "Diffuse".
    Shader* diffuse = MakeNamedShader(shadertest::SimpleShader("Diffuse"));
    Object* object = GetMaterialHooks().GetDefaultMaterial();
    Material* material = dynamic_cast<Material*>(object);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, Material::GetDefaultDiffuseMaterial());
    EXPECT_EQ(material->GetShader(), diffuse);
    EXPECT_EQ(material->GetHideFlags(), 13);
    DeleteObject(material); // made again on the next use
}

TEST_F(ShadersHooksTest, LevelLoadForgetsGrabTextures)
{
    // No grab texture was made in this test, so the hook also has to cope with having nothing to
    // forget.
    GetShaderModuleHooks().ForgetGrabTextures();
    EXPECT_EQ(ShaderKit::GetUnnamedGrabTexture(), nullptr);
    EXPECT_EQ(ShaderKit::GetNamedGrabTextureCount(), 0);
}
