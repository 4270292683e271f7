// The managed GUI's static state and simple controls over the real GUI state:
// the skin, the tooltip, texture scaling, the repeat button and the box.
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/GUISkinSlots.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/TextureCalls.h"

namespace managedguitest
{
namespace
{
using VE::EventType;
using VE::Rect;
using VE::Vector2;

// Serves one object as the built-in skin resource.
class SkinResource final : public BuiltinResourceHooks
{
public:
    // The class ID is ignored: the path alone decides, and any other resource is reported as
    // absent.
    Object* GetBuiltinResource(int, const char* name) override
    {
        return std::string(name) == "GameSkin/GameSkin.guiskin" ? skin : nullptr;
    }
    // Not owned; the test that sets it keeps the object alive while the hooks are installed.
    Object* skin = nullptr;
};

struct TextureClassesForScripts
{
    TextureClassesForScripts() { scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses); }
};
// Built during static initialisation, so the texture class is in the table before a fixture starts
// the runtime.
TextureClassesForScripts s_TextureClasses;

// A live 8 x 4 texture; the managed side reads its size through the texture rows, answered here.
class TwoToOneTexture
{
public:
    // m_Native is created by its member initialiser, which runs before this body, so it can be
    // used at once even though it is declared last.
    TwoToOneTexture()
    {
        m_Native->InitTexture(8, 4, kTexFormatRGBA32, 0, 1, 0);
        image = Ref<VE::Texture2D>(dynamic_cast<VE::Texture2D*>(GetOrCreateScriptingObject(m_Native)));
        // These answers ignore which texture asks, so while this object lives every texture
        // measures 8 x 4. Two such objects must not overlap, as the first destroyed would
        // unregister the rows of the other.
        EC::RegisterEngineCall(EC::Texture_Internal_GetWidth, [](managed::Object*) { return int32_t(8); });
        EC::RegisterEngineCall(EC::Texture_Internal_GetHeight, [](managed::Object*) { return int32_t(4); });
    }
    ~TwoToOneTexture()
    {
        managed::UnregisterInternalCall(EC::Texture_Internal_GetWidth.GetName());
        managed::UnregisterInternalCall(EC::Texture_Internal_GetHeight.GetName());
        // The managed reference goes first, so it never points at a destroyed native texture.
        image = nullptr;
        DestroyObjectChecked(m_Native);
    }
    Ref<VE::Texture2D> image;

private:
    Texture2D* m_Native = CreateObjectFromCode<Texture2D>();
};

class GUIControlsTest : public ManagedGUITest
{
};

TEST_F(GUIControlsTest, ANullSkinInstallsTheDefaultSkin)
{
    Ref<VE::GUISkin> builtin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    SkinResource resources;
    // The hooks hand out native objects, so the managed skin is turned into its native side by
    // instance ID.
    resources.skin = Object::IDToPointer(builtin->GetInstanceID());
    ASSERT_NE(resources.skin, nullptr);
    SetBuiltinResourceHooks(&resources);
    // Emptied so that the default skin is looked up through the hooks just installed and not taken
    // from an earlier lookup.
    ClearBuiltinSkins();
    Ref<VE::GUISkin> inside, afterNull;
    // The skins are only stored here and compared after the pass, because get_skin raises outside
    // one.
    Pass(EventType::layout, [&] {
        inside = VE::GUI::get_skin();
        VE::GUI::set_skin(nullptr);
        afterNull = VE::GUI::get_skin();
    });
    // The hooks object is a local, so it is uninstalled before it goes out of scope, and the slots
    // are emptied again so that no later test finds this test's skin.
    SetBuiltinResourceHooks(nullptr);
    ClearBuiltinSkins();
    // The pass starts with the test skin; setting null switches to the built-in one, and that
    // remains the current skin after the pass has ended.
    EXPECT_EQ(inside.Get(), m_Skin.Get());
    EXPECT_EQ(afterNull.Get(), builtin.Get());
    EXPECT_EQ(VE::GUISkin::get_current().Get(), builtin.Get());
}

TEST_F(GUIControlsTest, OutsideAPassTheSkinAndControlsRaiseAnArgumentError)
{
    // Each of these would be a normal call inside Pass; here they run with no pass open.
    const std::function<void()> calls[] = {
        [] { (void)VE::GUI::get_skin(); },
        [] { VE::GUI::Box(Rect(0, 0, 10, 10), VE::GUIContent::none, VE::GUIStyle::get_none()); },
        [] { (void)VE::GUI::RepeatButton(Rect(0, 0, 10, 10), VE::GUIContent::none, VE::GUIStyle::get_none()); },
        [] { (void)VE::GUI::TextField(Rect(0, 0, 10, 10), Str("a"), VE::GUIStyle::get_none()); },
    };
    for (const auto& call : calls)
    {
        Ref<managed::Exception> raised = CatchManaged(call);
        // The cast accepts ArgumentException and classes derived from it, and fails on null, so a
        // call that raises nothing fails too.
        EXPECT_TRUE(dynamic_cast<managed::ArgumentException*>(raised.Get()));
    }
}

TEST_F(GUIControlsTest, AControlDrawingThroughANullStyleRaisesAnArgumentError)
{
    const Rect r(0, 0, 10, 10);
    const std::function<void()> calls[] = {
        [&] { VE::GUI::Box(r, VE::GUIContent::none, nullptr); },
        [&] { (void)VE::GUI::RepeatButton(r, VE::GUIContent::none, nullptr); },
        [&] { (void)VE::GUI::TextField(r, Str("a"), nullptr); },
    };
    for (const auto& call : calls)
    {
        Ref<managed::Exception> raised;
        // The exception is caught inside the pass, so that it does not unwind through Pass and
        // leave the pass open for the next call. Repaint is the event on which a control draws
        // through its style.
        Pass(EventType::repaint, [&] { raised = CatchManaged(call); });
        EXPECT_TRUE(dynamic_cast<managed::ArgumentNullException*>(raised.Get()));
    }
    // The error has to come before any drawing, so none of the three leaves a recorded draw
    // behind.
    EXPECT_TRUE(s_Draws.empty());
}

TEST_F(GUIControlsTest, TheTooltipIsEmptyRatherThanNullWhenNoneIsSet)
{
    std::string before, after;
    Pass(EventType::repaint, [&] {
        Ref<managed::String> none = VE::GUI::get_tooltip();
        // This assertion returns from the lambda only. The test goes on, and then fails on the
        // tooltip that was never set.
        ASSERT_TRUE(none);
        before = Utf8(none);
        VE::GUI::set_tooltip(Str("Tip"));
        after = Utf8(VE::GUI::get_tooltip());
    });
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "Tip");
}

// A 2:1 image into square and wide rectangles: what each scale mode draws where.
TEST_F(GUIControlsTest, DrawTextureScalesA2To1ImageByMode)
{
    // The image's aspect is 2. In the square, crop keeps 1 / 2 = 0.5 of the width starting at (1 -
    // 0.5) / 2 = 0.25; fit makes the height 100 / 2 = 50 and y = 20 + (100 - 50) / 2 = 45. In the
    // 400 x 100 rectangle of aspect 4, crop keeps 2 / 4 = 0.5 of the height from 0.25; fit makes
    // the width 100 * 2 = 200 and x = (400 - 200) / 2 = 100.
    const struct
    {
        VE::ScaleMode mode;
        Rect position;
        Rect screen, source;
    } cases[] = {
        {VE::ScaleMode::StretchToFill, Rect(10, 20, 100, 100), Rect(10, 20, 100, 100), Rect(0, 0, 1, 1)},
        {VE::ScaleMode::ScaleAndCrop, Rect(10, 20, 100, 100), Rect(10, 20, 100, 100), Rect(0.25f, 0, 0.5f, 1)},
        {VE::ScaleMode::ScaleToFit, Rect(10, 20, 100, 100), Rect(10, 45, 100, 50), Rect(0, 0, 1, 1)},
        // Wider than the image: crop keeps the middle rows, fit centres it horizontally.
        {VE::ScaleMode::ScaleAndCrop, Rect(0, 0, 400, 100), Rect(0, 0, 400, 100), Rect(0, 0.25f, 1, 0.5f)},
        {VE::ScaleMode::ScaleToFit, Rect(0, 0, 400, 100), Rect(100, 0, 200, 100), Rect(0, 0, 1, 1)},
    };
    TwoToOneTexture texture;
    const Ref<VE::Texture2D>& image = texture.image;
    for (const auto& c : cases)
    {
        // Each case starts with an empty record, so the one entry read below is its own.
        s_Textures.clear();
        Pass(EventType::repaint, [&] { VE::GUI::DrawTexture(c.position, image, c.mode); });
        ASSERT_EQ(s_Textures.size(), 1u) << int(c.mode);
        const VE::InternalDrawTextureArguments& drawn = s_Textures[0];
        EXPECT_TRUE(drawn.screenRect.Equals(c.screen)) << int(c.mode) << " " << drawn.screenRect.x << ","
                                                       << drawn.screenRect.y << "," << drawn.screenRect.width << ","
                                                       << drawn.screenRect.height;
        EXPECT_TRUE(drawn.sourceRect.Equals(c.source)) << int(c.mode);
        EXPECT_EQ(drawn.texture.Get(), image.Get());
        EXPECT_EQ(drawn.leftBorder + drawn.rightBorder + drawn.topBorder + drawn.bottomBorder, 0);
    }
}

TEST_F(GUIControlsTest, DrawTextureDrawsOnlyOnRepaintAndWarnsOfANullImage)
{
    TwoToOneTexture texture;
    const Ref<VE::Texture2D>& image = texture.image;
    // The image is valid and the mouse event lies inside the rectangle, so the event type alone
    // keeps these two calls from drawing.
    Pass(EventType::layout, [&] { VE::GUI::DrawTexture(Rect(0, 0, 10, 10), image); });
    Pass(EventType::mouseDown, Vector2(5, 5), [&] { VE::GUI::DrawTexture(Rect(0, 0, 10, 10), image); });
    EXPECT_TRUE(s_Textures.empty());

    LogCapture log;
    Pass(EventType::repaint, [&] {
        VE::GUI::DrawTexture(Rect(0, 0, 10, 10), nullptr);
        // The value 3 names no scale mode: even with a valid image, nothing is drawn.
        VE::GUI::DrawTexture(Rect(0, 0, 10, 10), image, static_cast<VE::ScaleMode>(3));
    });
    EXPECT_TRUE(s_Textures.empty());
    EXPECT_TRUE(log.Contains("DrawTexture: texture is null"));
    // Filled with recognisable values to show that a refused mode returns false and leaves both
    // output rectangles as the caller had them.
    Rect screen(1, 2, 3, 4), source(5, 6, 7, 8);
    EXPECT_FALSE(VE::GUI::CalculateScaledTextureRects(Rect(0, 0, 10, 10), static_cast<VE::ScaleMode>(3), 2.0f,
                                                      screen, source));
    EXPECT_TRUE(screen.Equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(source.Equals(Rect(5, 6, 7, 8)));
}

// Press, hold and release of a repeat button over (0, 0, 50, 20): the result of each event, the hot control
// after it and whether the event was used.
TEST_F(GUIControlsTest, ARepeatButtonHoldsWhilePressedAndReleasedOutsideIsNoClick)
{
    // The mouse is the input of a step; result, hot and used are what must hold once its pass has
    // ended.
    struct Step
    {
        EventType type;
        Vector2 mouse;
        bool result;
        bool hot;
        bool used;
    };
    // The button ends at x = 50, so 10 is inside and 60 and 70 are outside. A press inside only
    // takes the hot control and still returns false; the repaints then return true while the
    // pointer is over the button. Moving to 70 gives false but keeps the hold. A release gives up
    // the hot control and uses the event wherever it happens, but returns true only inside.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"pressed outside", {{EventType::mouseDown, {60, 5}, false, false, false}}},
        {"released inside",
         {{EventType::mouseDown, {10, 5}, false, true, true},
          {EventType::repaint, {10, 5}, true, true, false},
          {EventType::repaint, {70, 5}, false, true, false},
          {EventType::mouseUp, {10, 5}, true, false, true}}},
        {"released outside",
         {{EventType::mouseDown, {10, 5}, false, true, true},
          {EventType::mouseUp, {70, 5}, false, false, true},
          {EventType::repaint, {10, 5}, false, false, false}}},
    };
    for (const auto& c : cases)
    {
        // The hot control outlives a pass, which is how a press reaches the next step. It is reset
        // so that no case starts with a button held by the one before.
        GetEternalGUIState().hotControl = 0;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            bool result = false;
            Pass(step.type, step.mouse, [&] { result = VE::GUI::RepeatButton(Rect(0, 0, 50, 20), Str("Hold")); });
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(i));
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(GetEternalGUIState().hotControl != 0, step.hot);
            EXPECT_EQ(EventTypeNow() == EventType::used, step.used);
        }
    }
}

TEST_F(GUIControlsTest, ABoxDrawsOnRepaintButNeverTakesTheMouseOrUsesTheEvent)
{
    // One draw is expected after all three events, so the mouse events must add nothing. An
    // unchanged type shows that the event was not used, since using it would turn the type into
    // used.
    for (EventType type : {EventType::mouseDown, EventType::mouseUp, EventType::repaint})
    {
        Pass(type, Vector2(5, 5), [&] { VE::GUI::Box(Rect(0, 0, 50, 20), Str("Box")); });
        EXPECT_EQ(GetEternalGUIState().hotControl, 0);
        EXPECT_EQ(EventTypeNow(), type);
    }
    ASSERT_EQ(s_Draws.size(), 1u);
    EXPECT_EQ(s_Draws[0].text, "Box");
    // No style was passed, so the box must have taken the one from the current skin.
    EXPECT_EQ(s_Draws[0].style, reinterpret_cast<intptr_t>(m_Skin->get_box()->m_Ptr));
}

} // namespace
} // namespace managedguitest
