// The managed GUIStyle, GUIStyleState and RectOffset over the real bindings
// and native records; label and button rows.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <string>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Platform/Managed/GC.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIControlCalls.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIStyleStateCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using VelmoEngine::Rect;

namespace
{
// The caret test sets this before a draw and its replacement clock call returns it. It sits at
// file scope because the captureless lambdas passed to RegisterEngineCall can reach only static
// state.
float s_Now = 0.0f;
// Holds a copy of the arguments from the latest replaced draw call, so the test can read the
// cursor colour after the draw has returned.
VelmoEngine::Internal_DrawWithTextSelectionArguments s_LastSelection;

// Runs managed objects against native records. Some tests swap single engine calls for their own
// lambdas, so TearDown registers the binding tables again and the next test does not inherit a
// replacement.
class GUIStyleBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        // The GUI state is created only when missing and TearDown leaves it alone, so tests in one
        // process share it.
        if (GetGUIStatePtr() == nullptr)
            CreateGUIState();
    }
    void TearDown() override
    {
        // The current skin must be let go before the loop below, because the caret test lists that
        // same skin in m_Objects for destruction.
        VelmoEngine::GUISkin::s_Current = nullptr;
        RegisterTimeBindings();
        RegisterIMGUIScriptBindings();
        // Objects are kept by instance ID rather than by pointer, so one that is already gone
        // looks up as null and is skipped instead of being destroyed twice.
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
    }
    static Ref<VelmoEngine::GUIStyle> NewStyle() { return VelmoEngine::GUIStyle::Create(); }
    // Reaches the native record behind the wrapper without a null check, so m_Ptr must be set. The
    // reference lasts only as long as that record.
    static GUIStyle& Native(VelmoEngine::GUIStyle& style) { return *static_cast<GUIStyle*>(style.m_Ptr); }
    // Casting to int drops fractions, so 9.7 would print as 9. Compare only rectangles expected to
    // hold whole numbers this way.
    static std::string ToString(const Rect& r)
    {
        return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) + "," +
               std::to_string(int(r.height));
    }
    std::vector<SInt32> m_Objects;
};

TEST_F(GUIStyleBindingsTest, RegistersEveryRowWithItsSignature)
{
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kGUIStyleCalls), std::span<const EC::CallRow>(EC::kGUIStyleStateCalls),
          std::span<const EC::CallRow>(EC::kRectOffsetCalls), std::span<const EC::CallRow>(EC::kGUIControlCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // This has to be an ASSERT, since the next line dereferences the signature.
            ASSERT_NE(signature, nullptr);
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(GUIStyleBindingsTest, OffsetsAddAndRemoveAsFloats)
{
    Ref<VelmoEngine::RectOffset> offset = VelmoEngine::RectOffset::Create(1, 2, 3, 4);
    const Rect rect(10, 10, 100, 50);
    // The arguments are left, right, top, bottom. Add moves the corner out by left and top, 10-1
    // and 10-3, and grows the size by both sides, 100+1+2 and 50+3+4.
    EXPECT_EQ(ToString(offset->Add(rect)), "9,7,103,57");
    EXPECT_EQ(ToString(offset->Remove(rect)), "11,13,97,43");
    EXPECT_EQ(ToString(offset->Remove(offset->Add(rect))), "10,10,100,50");
    // The two 60s exceed the width of 100, so it becomes 100-60-60 = -20 while x still moves to
    // 70.
    EXPECT_EQ(ToString(VelmoEngine::RectOffset::Create(60, 60, 0, 0)->Remove(rect)), "70,10,-20,50")
        << "nothing is clamped";
    EXPECT_EQ(offset->ToString()->ToUtf8(), "RectOffset (l:1 r:2 t:3 b:4)");
}

TEST_F(GUIStyleBindingsTest, SettingAnOffsetCopiesItsValues)
{
    Ref<VelmoEngine::GUIStyle> style = NewStyle();
    Ref<VelmoEngine::RectOffset> margin = style->get_margin();
    Ref<VelmoEngine::RectOffset> free = VelmoEngine::RectOffset::Create(1, 2, 3, 4);
    style->set_margin(free);
    // Changed after the set, so a style that kept a reference to this object would show a left of
    // 9 below.
    free->set_left(9);
    EXPECT_EQ(Native(*style).m_Margin, (RectOffset{1, 2, 3, 4}));
    EXPECT_EQ(margin->get_left(), 1) << "the kept wrapper reads the style's record";
    EXPECT_EQ(style->get_margin().Get(), margin.Get());
    // Writing through the lent wrapper must reach the native style with no set_padding call.
    style->get_padding()->set_top(7);
    EXPECT_EQ(Native(*style).m_Padding.m_Top, 7);
}

TEST_F(GUIStyleBindingsTest, StateWrappersAreBorrowedOncePerState)
{
    Ref<VelmoEngine::GUIStyle> style = NewStyle();
    Ref<VelmoEngine::GUIStyleState> normal = style->get_normal();
    // The getter hands out the same wrapper on repeated calls, while another state of the style
    // gets a wrapper of its own.
    EXPECT_EQ(style->get_normal().Get(), normal.Get());
    EXPECT_NE(style->get_onHover().Get(), normal.Get());
    normal->set_textColor(VelmoEngine::Color(1, 0, 0, 1));
    style->get_onHover()->set_textColor(VelmoEngine::Color(0, 1, 0, 1));
    EXPECT_EQ(Native(*style).m_Normal.m_TextColor, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(Native(*style).m_OnHover.m_TextColor, ColorRGBAf(0, 1, 0, 1));

    Ref<VelmoEngine::GUIStyleState> own = VelmoEngine::GUIStyleState::Create();
    ASSERT_NE(own->m_Ptr, nullptr);
    EXPECT_EQ(static_cast<GUIStyleState*>(own->m_Ptr)->m_TextColor, ColorRGBAf(0, 0, 0, 1));
    // managed::New, unlike Create above, leaves the wrapper with no native record, so the setter
    // has to raise instead of writing through null.
    Ref<VelmoEngine::GUIStyleState> bare = managed::New<VelmoEngine::GUIStyleState>();
    EXPECT_EQ(monotest::RaisedBy([&] { bare->set_textColor(VelmoEngine::Color(1, 1, 1, 1)); }),
              monotest::Raised("NullReferenceException", "GetRef"));
}

// A style and the wrappers it lent form cycles (the wrapper keeps its source style): a collection frees them.
TEST_F(GUIStyleBindingsTest, AStyleWithBorrowedWrappersIsCollected)
{
    static int s_Cleanups;
    managed::CollectGarbage(); // the styles of the tests before
    // Reset after the sweep above and before the replacement goes in, so only the style made below
    // can count.
    s_Cleanups = 0;
    EC::RegisterEngineCall(EC::GUIStyle_Cleanup, [](managed::Object* self) {
        auto* style = static_cast<VelmoEngine::GUIStyle*>(self);
        // The replacement takes over the whole job of the call: it must free the native record
        // itself, or the record would leak.
        VELMO_DELETE(static_cast<GUIStyle*>(style->m_Ptr), kMemDefault);
        style->m_Ptr = nullptr;
        ++s_Cleanups;
    });
    {
        // The inner scope drops the only named reference, and the wrappers are never named, so
        // after it nothing but the cycles holds these objects.
        Ref<VelmoEngine::GUIStyle> style = NewStyle();
        style->get_normal();
        style->get_onFocused();
        style->get_margin();
    }
    managed::CollectGarbage();
    EXPECT_EQ(s_Cleanups, 1);
}

TEST_F(GUIStyleBindingsTest, LineHeightRoundsHalvesToEven)
{
    Font* font = CreateObjectFromCode<Font>();
    m_Objects.push_back(font->GetInstanceID());
    Ref<VelmoEngine::Font> twin(dynamic_cast<VelmoEngine::Font*>(GetOrCreateScriptingObject(font)));
    ASSERT_TRUE(twin);
    Ref<VelmoEngine::GUIStyle> style = NewStyle();
    style->set_font(twin);
    // 14.5 going to 14 rules out rounding halves up, 15.5 going to 16 rules out rounding them
    // down, and 14.4 is the ordinary case.
    const std::pair<float, float> cases[] = {{14.5f, 14.0f}, {15.5f, 16.0f}, {14.4f, 14.0f}};
    for (const auto& [spacing, rounded] : cases)
    {
        // The spacing changes on the native font after the style received it, so get_lineHeight
        // must read the font afresh and not a stored value.
        font->SetLineSpacing(spacing);
        EXPECT_EQ(style->get_lineHeight(), rounded) << spacing;
    }
}

TEST_F(GUIStyleBindingsTest, HeightDependsOnWidthOnlyForWrappedTextWithoutFixedHeight)
{
    struct Case
    {
        float fixedHeight;
        bool wordWrap;
        int imagePosition;
        // Wrapping alone gives true. A fixed height of 10 or image position 2 turns it off despite
        // wrapping, while position 3 does not.
        bool expected;
    } cases[] = {{0, true, 0, true}, {0, false, 0, false}, {10, true, 0, false}, {0, true, 2, false},
                 {0, true, 3, true}};
    for (const Case& c : cases)
    {
        Ref<VelmoEngine::GUIStyle> style = NewStyle();
        style->set_fixedHeight(c.fixedHeight);
        style->set_wordWrap(c.wordWrap);
        Native(*style).m_ImagePosition = c.imagePosition;
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.expected) << c.imagePosition << " " << c.wordWrap;
    }
}

TEST_F(GUIStyleBindingsTest, ANullContentWarnsAndMeasuresAsEmpty)
{
    Ref<VelmoEngine::GUIStyle> style = NewStyle();
    style->set_padding(VelmoEngine::RectOffset::Create(4, 4, 2, 2));
    LogCapture log;
    const VelmoEngine::Vector2 size = style->CalcSize(nullptr);
    // With no content only the padding remains: 4+4 = 8 wide here, and 2+2 = 4 high below.
    EXPECT_EQ(size.x, 8.0f);
    EXPECT_EQ(style->CalcHeight(nullptr, 100), 4.0f);
    int warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message == "GUIContent is null. Use GUIContent.none." ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "once per call";
}

TEST_F(GUIStyleBindingsTest, ANamedStyleWithoutASkinIsTheErrorStyle)
{
    LogCapture log;
    EXPECT_EQ(VelmoEngine::GUIStyle::op_Implicit(managed::String::FromUtf8("button")).Get(),
              VelmoEngine::GUISkin::get_error().Get());
    // Depends on no skin being current, which TearDown's reset provides. The single entry also
    // shows that fetching the error style for the comparison logs nothing more.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}

TEST_F(GUIStyleBindingsTest, TheCaretBlinksWithTheSkinsFlashSpeed)
{
    EC::RegisterEngineCall(EC::Time_get_realtimeSinceStartup, [] { return s_Now; });
    // With the offset fixed at 10, the time since the last input is simply s_Now - 10.
    EC::RegisterEngineCall(EC::GUIStyle_Internal_GetCursorFlashOffset, [] { return 10.0f; });
    EC::RegisterEngineCall(EC::GUIStyle_Internal_DrawWithTextSelection,
                           [](managed::Object*, const VelmoEngine::Internal_DrawWithTextSelectionArguments* a) {
                               s_LastSelection = *a;
                           });
    Ref<VelmoEngine::GUISkin> skin = VelmoEngine::ScriptableObject::CreateInstance<VelmoEngine::GUISkin>();
    ASSERT_TRUE(skin);
    m_Objects.push_back(skin->GetInstanceID());
    skin->m_Settings->m_CursorColor = VelmoEngine::Color(1, 0, 0, 1);
    VelmoEngine::GUISkin::s_Current = skin;
    Ref<VelmoEngine::GUIStyle> style = NewStyle();
    // The caret shows during the first half of a flash period: at speed 1, 1.25 leaves 0.25 and is
    // visible, 3.6 leaves 0.6 and is hidden. At speed 2, 1.5 is three quarters through and hidden.
    // Speed 0 never hides it.
    struct Case
    {
        float speed;
        float sinceInput;
        bool visible;
    } cases[] = {{0, 0.7f, true}, {1, 0.25f, true}, {1, 0.75f, false}, {1, 1.25f, true}, {1, 3.6f, false},
                 {2, 1.5f, false}};
    for (const Case& c : cases)
    {
        skin->m_Settings->m_CursorFlashSpeed = c.speed;
        s_Now = 10.0f + c.sinceInput;
        style->DrawWithTextSelection(Rect(0, 0, 10, 10), VelmoEngine::GUIContent::none, 1, 0, 0);
        // Only alpha tells the two apart: the skin's colour is opaque, and a hidden caret is still
        // drawn, with alpha 0.
        EXPECT_EQ(s_LastSelection.cursorColor.a, c.visible ? 1.0f : 0.0f) << c.speed << " " << c.sinceInput;
    }
}
} // namespace
