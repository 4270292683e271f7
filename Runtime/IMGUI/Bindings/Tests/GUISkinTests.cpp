// The managed GUISkin over the real native styles: the style cache (built-in names, case, custom styles, null
// slots), the error style, a null customStyles, making a skin current; and the built-in skin rows.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUISkinSlots.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUIUtility.h"

namespace guiskintest
{
using managed::Ref;
using managed::String;
using Skin = VelmoEngine::GUISkin;
using StyleRef = Ref<VelmoEngine::GUIStyle>;

// The cast is needed because m_Ptr carries no type. The style must not be null, so tests assert it
// first.
const ::GUIStyle& NativeOf(const StyleRef& style) { return *static_cast<const ::GUIStyle*>(style->m_Ptr); }

// A null managed name reads as an empty string, so an unnamed style shows up as a plain mismatch
// in a comparison instead of a null dereference.
std::string NameOf(const StyleRef& style)
{
    const Ref<String> name = style->get_name();
    return name.Get() ? name->ToUtf8() : "";
}

StyleRef NamedStyle(const char* name)
{
    StyleRef style = VelmoEngine::GUIStyle::Create();
    style->set_name(String::FromUtf8(name));
    return style;
}

class GUISkinTest : public monotest::MonoTest
{
protected:
    // The bindings are registered before the skin is created, because the skin's styles work on
    // native styles through them.
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        m_Skin = VelmoEngine::ScriptableObject::CreateInstance<Skin>();
        ASSERT_TRUE(m_Skin);
    }
    // m_Skin is null here when a test has destroyed the skin itself, which keeps it from being
    // destroyed twice.
    void TearDown() override
    {
        if (m_Skin)
            DestroyObjectChecked(static_cast<Object*>(m_Skin->m_CachedPtr));
        // s_Current is static, so a skin made current by one test would otherwise still be current
        // in the next.
        Skin::s_Current = nullptr;
    }

    StyleRef Find(const char* name) { return m_Skin->FindStyle(String::FromUtf8(name)); }

    Ref<Skin> m_Skin;
};

TEST_F(GUISkinTest, ANewSkinHasOneNullCustomStyleAndTheTwentyBuiltInStylesInBuildOrder)
{
    ASSERT_TRUE(m_Skin->get_customStyles());
    ASSERT_EQ(m_Skin->get_customStyles()->GetLength(), 1);
    EXPECT_FALSE((*m_Skin->get_customStyles())[0]);
    EXPECT_TRUE(m_Skin->get_settings());

    std::vector<std::string> names;
    Ref<managed::IEnumerator> styles = m_Skin->GetEnumerator();
    // A managed enumerator starts before its first element, so MoveNext has to run before the
    // first Current.
    while (styles->MoveNext())
        names.push_back(NameOf(Ref<VelmoEngine::GUIStyle>(dynamic_cast<VelmoEngine::GUIStyle*>(styles->Current().Get()))));
    // Comparing whole vectors checks order and count together: an extra entry, such as one for the
    // null custom slot, would fail as well.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "box", "button", "toggle", "label", "window", "textField", "textArea", "horizontalSlider",
                         "horizontalSliderThumb", "verticalSlider", "verticalSliderThumb", "horizontalScrollbar",
                         "horizontalScrollbarThumb", "horizontalScrollbarLeftButton", "horizontalScrollbarRightButton",
                         "verticalScrollbar", "verticalScrollbarThumb", "verticalScrollbarUpButton",
                         "verticalScrollbarDownButton", "scrollView"}));
}

TEST_F(GUISkinTest, StylesAreFoundByNameWhateverTheLetterCase)
{
    struct Case
    {
        const char* name;
        StyleRef expected;
    };
    // "buttons" shows that a name must match in full and not just by its beginning; it and the
    // empty name both give null, not the error style.
    for (const Case& c : {Case{"button", m_Skin->get_button()}, Case{"BUTTON", m_Skin->get_button()},
                          Case{"TextField", m_Skin->get_textField()}, Case{"textfield", m_Skin->get_textField()},
                          Case{"SCROLLVIEW", m_Skin->get_scrollView()}, Case{"buttons", nullptr}, Case{"", nullptr}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(c.name), c.expected);
    }
    EXPECT_FALSE(m_Skin->FindStyle(nullptr));
}

TEST_F(GUISkinTest, ACustomStyleTakesTheNameOfABuiltInOneAndANullSlotGetsAFreshStyle)
{
    // The capital B matters: the custom name collides with the built-in "button" although the two
    // differ in case.
    const StyleRef custom = NamedStyle("Button");
    const StyleRef other = NamedStyle("HUD title");
    // The null sits between the two named styles, so finding "button" proves that the lookup
    // passes over an empty slot and goes on to the last one.
    m_Skin->set_customStyles(Skin::StyleArray::Create({other, nullptr, custom}));
    EXPECT_EQ(Find("button"), custom);
    EXPECT_EQ(Find("hud TITLE"), other);
    // Only the lookup by name is taken over. The button property still holds the built-in style.
    EXPECT_EQ(NameOf(m_Skin->get_button()), "button");

    // An array with a single null slot drops the custom "Button", so the next lookup falls back to
    // the built-in slot.
    m_Skin->set_customStyles(Skin::StyleArray::Create(1));
    const StyleRef old = m_Skin->get_button();
    m_Skin->set_button(nullptr);
    // The lookup fills the emptied slot itself: afterwards the property returns the very style
    // found here, named "button" as built in and not "Button" as asked.
    const StyleRef filled = Find("Button");
    ASSERT_TRUE(filled);
    EXPECT_NE(filled, old);
    EXPECT_EQ(m_Skin->get_button(), filled);
    EXPECT_EQ(NameOf(filled), "button");
}

TEST_F(GUISkinTest, AMissingStyleGivesTheRedErrorStyleWithAWarning)
{
    // The capture must exist before GetStyle runs, or the warning would be missed.
    LogCapture log;
    const StyleRef style = m_Skin->GetStyle(String::FromUtf8("fancy"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style, Skin::get_error());
    EXPECT_TRUE(NativeOf(style).m_StretchHeight);
    EXPECT_EQ(NativeOf(style).m_Normal.m_TextColor, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(log.Contains("fancy")) << log.Console();
    // GetStyle ignores case as FindStyle does, and falls back to the error style only when nothing
    // matches.
    EXPECT_EQ(m_Skin->GetStyle(String::FromUtf8("LABEL")), m_Skin->get_label());
}

TEST_F(GUISkinTest, ANullCustomStylesIsReportedAndTheBuiltInStylesStillFound)
{
    LogCapture log;
    m_Skin->set_customStyles(nullptr);
    // This is checked before any lookup, so the report has to come from the assignment itself.
    EXPECT_TRUE(log.Contains("customStyles")) << log.Console();
    EXPECT_EQ(Find("window"), m_Skin->get_window());
}

TEST_F(GUISkinTest, ADestroyedSkinFindsNothing)
{
    // Only the native object goes away; the managed skin stays reachable through m_Skin and can
    // still be called.
    DestroyObjectChecked(static_cast<Object*>(m_Skin->m_CachedPtr));
    LogCapture log;
    EXPECT_FALSE(Find("button"));
    EXPECT_NE(log.Console(), "");
    // Where FindStyle gives null, GetStyle puts the error style in its place, so its caller still
    // gets a usable style.
    EXPECT_EQ(m_Skin->GetStyle(String::FromUtf8("button")), Skin::get_error());
    // Cleared so that TearDown does not destroy the native object a second time.
    m_Skin = nullptr;
}

TEST_F(GUISkinTest, MakingASkinCurrentMakesItsFontTheDefaultFontAndRunsTheCallback)
{
    Font* font = CreateObjectFromCode<Font>();
    m_Skin->set_font(Ref<VelmoEngine::Font>(dynamic_cast<VelmoEngine::Font*>(GetOrCreateScriptingObject(font))));
    int changes = 0;
    Skin::s_SkinChanged = [&changes] { ++changes; };
    m_Skin->MakeCurrent();
    // The callback holds a reference to the local counter, so it must be removed before the test
    // returns. Removing it here also keeps the second MakeCurrent out of the count.
    Skin::s_SkinChanged = nullptr;
    EXPECT_EQ(Skin::get_current(), m_Skin);
    EXPECT_EQ(::GUIStyle::GetDefaultFont(), font);
    EXPECT_EQ(changes, 1);

    // Without a font the default font is the built-in one again.
    m_Skin->set_font(nullptr);
    m_Skin->MakeCurrent();
    EXPECT_NE(::GUIStyle::GetDefaultFont(), font);
    // Destroyed last, once the skin and the default font have both stopped using it.
    DestroyObjectChecked(font);
}

// The built-in skins: slot 0 only; numbers outside 0 to 2 are refused.
TEST_F(GUISkinTest, BuiltInSkinNumbersOutsideTheSlotsAreRefused)
{
    for (int skin : {0, 1, 2})
    {
        SCOPED_TRACE(skin);
        // A default Raised stands for no exception, so 0, 1 and 2 are all accepted as numbers.
        EXPECT_EQ(monotest::RaisedBy([skin] { VelmoEngine::GUIUtility::GetBuiltinSkin(skin); }), monotest::Raised());
    }
    // Being accepted does not mean that a skin is there: slot 1 is in range and still gives null.
    EXPECT_FALSE(VelmoEngine::GUIUtility::GetBuiltinSkin(1));
    // These are the nearest numbers on either side of the valid range, so an off-by-one in the
    // range check would show.
    for (int skin : {-1, 3})
    {
        SCOPED_TRACE(skin);
        EXPECT_EQ(monotest::RaisedBy([skin] { VelmoEngine::GUIUtility::GetBuiltinSkin(skin); }).first,
                  "ArgumentException");
    }
}
} // namespace guiskintest
