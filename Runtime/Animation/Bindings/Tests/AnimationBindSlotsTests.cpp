// The binding cache in a started engine: every module's custom binding sits
// in its slot, and bindings registered through the scene's hook land there.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mesh/BlendShapeBinding.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/RendererAnimationBinding.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Mono/Internal/ScriptPropertyBinding.h"

namespace animationbindslots
{
// The mesh and animation modules' classes join the scripting tests' engine start.
struct ModuleClassesForSlots
{
    ModuleClassesForSlots()
    {
        scenetest::TestClassDeclarations().emplace(kSkinnedMeshRendererClassID, &DeclareMeshClasses);
        scenetest::TestClassDeclarations().emplace(kAnimationClassID, &DeclareAnimationClasses);
    }
};
ModuleClassesForSlots s_ModuleClasses;

class AnimationBindSlotsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        MonoTest::SetUp();
    }
};

TEST_F(AnimationBindSlotsTest, EveryModulesCustomBindingIsInItsSlotAfterStart)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    struct Row
    {
        int customType;
        const IAnimationBinding* binding;
    } rows[] = {
        {20, GetBlendShapeAnimationBinding()},
        {21, GetRendererAnimationBinding()},
        {22, GetRendererMaterialAnimationBinding()},
        {23, GetSpriteRendererAnimationBinding()},
        {24, GetMonoBehaviourAnimationBinding()},
    };
    for (const Row& row : rows)
    {
        EXPECT_NE(cache.GetCustomBinding(row.customType), nullptr) << row.customType;
        EXPECT_EQ(cache.GetCustomBinding(row.customType), row.binding) << row.customType;
    }
    for (int type = 0; type < 20; ++type)
        EXPECT_EQ(cache.GetCustomBinding(type), nullptr) << type;
}
} // namespace animationbindslots
