#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"
#include "Runtime/UI/UIRegistration.h"

TEST(UIRegistration, DeclaringTwiceIsHarmless)
{
    DeclareUIClasses();
    DeclareUIClasses();
    SUCCEED();
}

namespace uiregistrationtest
{
class UIRegistrationTest : public canvastest::CanvasTest
{
};

TEST_F(UIRegistrationTest, TheThreeClassesAreRegisteredOverTheirBases)
{
    struct Case
    {
        const char* name;
        int classID, baseClassID;
    } cases[] = {{"UIRenderer", 222, 2}, {"Canvas", 223, 8}, {"RectTransform", 224, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToClassID(c.name), c.classID) << c.name;
        EXPECT_EQ(GetSuperClassID(c.classID), c.baseClassID) << c.name;
    }
    // Re-parenting reaches the rect transform through the installed hooks.
    GameObject& go = MakeRect("go", nullptr, Vector3f(0, 0, 4));
    RectTransformPoseRecord record;
    GetRectTransformHooks().RecordWorldRect(RectOf(go), record);
    EXPECT_EQ(record.anchoredRect[0], -50.0f);
    EXPECT_EQ(record.anchoredRect[3], 100.0f);
    EXPECT_EQ(record.worldPosition, Vector3f(0, 0, 4));
}
} // namespace uiregistrationtest
