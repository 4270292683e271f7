// The tiny module joins the engine through its velmo_module call alone: the
// scripting start runs its start hook, the engine start declares its class
// and fills its frame hook, and a player frame calls that hook.
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Tests/Modules/Tiny/Bindings/TinyProbe.h"
#include "Tests/Modules/Tiny/Bindings/TinyScriptBindings.h"
#include "Tests/Modules/Tiny/TinyRegistration.h"
#include "Tests/Modules/Tiny/TinyThing.h"

namespace tinymoduletests
{
class TinyModuleTest : public looptest::PlayerLoopTest
{
protected:
    void SetUp() override
    {
        monotest::EnsureMonoRuntime(); // the scripting start runs the module table's start hooks
        looptest::PlayerLoopTest::SetUp();
    }
};

TEST_F(TinyModuleTest, TheTestListsModuleTakesPartInStartAndFrame)
{
    const ModuleEntry* tiny = GetModuleTable().Find("Tiny");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->registerClasses, &DeclareTinyClasses);
    EXPECT_NE(GetModuleTable().Find("Physics2D"), nullptr); // the built-ins too

    EXPECT_EQ(StringToClassID("TinyThing"), kTinyThingClassID);
    Object* thing = ProduceObject(kTinyThingClassID, 0, kMemBaseObject, 0);
    ASSERT_NE(thing, nullptr);
    EXPECT_NE(dynamic_cast<TinyThing*>(thing), nullptr);
    DeleteObject(thing);

    EXPECT_EQ(GetTinyStartCount(), 1);
    EXPECT_EQ(VelmoEngine::TinyProbe::GetAnswer(), 42);

    // The fixture traces every hook point; the module's own hook, as its
    // registration filled it, goes back into its point for the frame.
    ASSERT_NE(m_PreviousHooks.TestModuleFrame, nullptr);
    GetModuleHookTable().TestModuleFrame = m_PreviousHooks.TestModuleFrame;
    const int before = GetTinyFrameCount();
    Frame();
    EXPECT_EQ(GetTinyFrameCount(), before + 1);
}
} // namespace tinymoduletests
