// The built-in skin slots: slot 0 comes from the built-in resource and is looked up again only while it does not
// resolve; slots 1 and 2 stay empty; other numbers give nothing.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/IMGUI/GUISkinSlots.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Texture2D.h"

namespace guiskinslotstest
{
// Answers the skin resource (script components, 114) with whatever object it is given, counting the requests.
class SkinResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        if (classID != 114 || std::strcmp(name, "GameSkin/GameSkin.guiskin") != 0)
            return nullptr;
        ++requests;
        return skin;
    }
    Object* skin = nullptr;
    int requests = 0;
};

class GUISkinSlotsTest : public fonttest::FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Saved = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Resources);
        ClearBuiltinSkins();
    }
    void TearDown() override
    {
        ClearBuiltinSkins();
        SetBuiltinResourceHooks(m_Saved);
        FontTest::TearDown();
    }

    SkinResources m_Resources;
    BuiltinResourceHooks* m_Saved = nullptr;
};

TEST_F(GUISkinSlotsTest, SlotZeroIsLookedUpOnceWhileItResolves)
{
    // Any engine object stands in for the skin: the slots keep references, not classes.
    Object* skin = CreateObjectFromCode<Texture2D>();
    m_Resources.skin = skin;
    EXPECT_EQ(GetDefaultSkin(), skin);
    EXPECT_EQ(GetBuiltinSkin(0), skin);
    EXPECT_EQ(m_Resources.requests, 1);

    // Gone behind the slot: the resource is asked for again, and nothing stale is handed out.
    DestroyObjectChecked(skin, true);
    m_Resources.skin = nullptr;
    EXPECT_EQ(GetBuiltinSkin(0), nullptr);
    EXPECT_EQ(m_Resources.requests, 2);
}

TEST_F(GUISkinSlotsTest, OnlySlotZeroIsEverFilled)
{
    Object* skin = CreateObjectFromCode<Texture2D>();
    m_Resources.skin = skin;
    for (int index : {1, 2, -1, kBuiltinSkinCount})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(GetBuiltinSkin(index), nullptr);
    }
    EXPECT_EQ(m_Resources.requests, 0);
    DestroyObjectChecked(skin, true);
}
} // namespace guiskinslotstest
