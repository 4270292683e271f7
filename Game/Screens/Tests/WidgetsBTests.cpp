// The colour-fading panels, the combo popup and its pool, the animated panels and labels and the debug behaviours
// on the real engine, headless, on the fake 1/60 s clock.
#include "Game/Screens/Tests/WidgetsBTestSupport.h"

#include "Game/Combat/Tests/EffectTestSupport.h"
#include "Game/Core/GameStrings.h"

#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/ComboPopupSpawner.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Widgets/AnimatedPanel.h"
#include "Game/Screens/Widgets/ComboPopup.h"
#include "Game/Screens/Widgets/CompareLogger.h"
#include "Game/Screens/Widgets/ControlReparenter.h"
#include "Game/Screens/Widgets/LocalizedLabel.h"
#include "Game/Screens/Widgets/ObjectCensus.h"
#include "Game/Screens/Widgets/PauseBackdrop.h"
#include "Game/Screens/Widgets/StarRow.h"
#include "Game/Screens/Widgets/TweenedWidget.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Shader.h"

#include <cmath>
#include <string>
#include <vector>

namespace widgets_b_tests {

using Game::Tests::WidgetsBTest;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Vector3;
namespace ST = Game::ScreenTexts;

constexpr float kNear = 1e-4f;

// Checks the channels one by one, so a failure shows which of them is off. The tolerance is looser
// than kNear because the colours compared are often the result of a fade.
void ExpectColour(const Color& actual, const Color& expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-3f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-3f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-3f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-3f) << what;
}

// ---- TweenedWidget ----

class TweenedWidgetTest : public WidgetsBTest
{
protected:
    // A group of two coloured children and one without a material, under a widget with a black tint; started.
    void MakeWidget(const std::string& scene)
    {
        // Set before the Step below, because the widget settles at its start whether the scene is
        // the locked one.
        widgetFakes.sceneName = scene;
        root = MakeGameObject("Group");
        first = MakeChild(root, "First");
        second = MakeChild(root, "Second");
        MakeChild(root, "Plain");
        GiveMaterial(first, kRed);
        GiveMaterial(second, kBlue);
        widget = Add<Game::TweenedWidget>(MakeGameObject("Widget"));
        widget->root = root;
        // Runs the widget's Start, so root, the children and their colours must all be in place by
        // now: that is when the children's own colours are recorded and replaced by the tint.
        Step();
    }

    static constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
    // The alpha of 0.5 differs from red's 1, so a fade that left alpha alone or forced it to 1
    // would fail the check of the second child.
    static constexpr Color kBlue{0.0f, 0.0f, 1.0f, 0.5f};
    Ref<GameObject> root, first, second;
    Ref<Game::TweenedWidget> widget;
};

TEST_F(TweenedWidgetTest, StartTintsTheChildrenAndRevealFadesThemToTheirOwn)
{
    MakeWidget(std::string(ST::kWidgetUnlockedSceneName));
    EXPECT_EQ(widget->ownColours->GetCount(), 2) << "the child without a material is left out";
    ExpectColour(ColourOf(first), widget->tint, "first at the tint");
    ExpectColour(ColourOf(second), widget->tint, "second at the tint");
    // Switched off by hand first, so that IsShown after Reveal proves that Reveal switches the
    // group on.
    root->SetActive(false);
    widget->Reveal();
    EXPECT_TRUE(widget->IsShown());
    StepSeconds(0.7);
    ExpectColour(ColourOf(first), kRed, "first at its own");
    ExpectColour(ColourOf(second), kBlue, "second at its own");
    widget->Conceal();
    // Together with the 0.2 s further down this brackets the switch-off: the group is still on 0.5
    // s after Conceal and off at 0.7 s.
    StepSeconds(0.5);
    EXPECT_TRUE(widget->IsShown()) << "the concealing fades run to their end";
    StepSeconds(0.2);
    EXPECT_FALSE(widget->IsShown());
    // The switch-off stops the fades in the frame they would take their last step: within a frame of the tint.
    EXPECT_LT(ColourOf(first).r, 0.1f);
}

TEST_F(TweenedWidgetTest, ConcealThenRevealStillSwitchesOffAfterTheFade)
{
    MakeWidget(std::string(ST::kWidgetUnlockedSceneName));
    widget->Reveal();
    StepSeconds(0.7);
    widget->Conceal();
    // Short of the concealing fade's end, so Reveal arrives while the switch-off is still pending.
    // The 0.4 s that follow bring the time since Conceal to 0.3 + 0.4 = 0.7 s, by which the
    // switch-off has come, although Reveal was the later call.
    StepSeconds(0.3);
    widget->Reveal();
    EXPECT_TRUE(widget->IsShown());
    StepSeconds(0.4);
    EXPECT_FALSE(widget->IsShown()) << "the pending switch-off of the conceal wins";
}

TEST_F(TweenedWidgetTest, TheLockedSceneRevealsAtStartForGood)
{
    root = MakeGameObject("Group");
    root->SetActive(false);
    MakeWidget(std::string(ST::kWidgetLockedSceneName));
    EXPECT_TRUE(widget->locked);
    EXPECT_TRUE(widget->IsShown());
    widget->Conceal();
    // Longer than the 0.7 s in which an unlocked widget conceals itself, so a Conceal that did
    // take effect would be seen here.
    StepSeconds(1.0);
    EXPECT_TRUE(widget->IsShown());
    ExpectColour(ColourOf(first), kRed, "revealed at start");
    widget->Hide();
    StepSeconds(1.0);
    EXPECT_TRUE(widget->IsShown()) << "the older name does nothing either";
}

// ---- PauseBackdrop ----

class PauseBackdropTest : public WidgetsBTest
{
protected:
    void SetUp() override
    {
        WidgetsBTest::SetUp();
        levels = Make<Game::LevelsManager>("LevelsManager");
        levels->worldColors = Game::LevelsManager::ColorArray::Create(6);
        // Red alone differs between the entries and so tells which one was used: index 0 has 0.1,
        // index 2 has 0.3 and index 5 has 0.6.
        for (int32_t i = 0; i < 6; ++i)
            (*levels->worldColors)[i] = Color(0.1f * static_cast<float>(i + 1), 0.2f, 0.3f, 0.8f);
        levels->levelIndex = 0;
        root = MakeGameObject("PauseRoot");
        target = MakeGameObject("Backdrop");
        material = GiveMaterial(target, Color(1.0f, 1.0f, 1.0f, 1.0f));
        // The behaviour sits on an object of its own, apart from the root it switches, so it keeps
        // running while that root is inactive.
        backdrop = Add<Game::PauseBackdrop>(MakeGameObject("PauseBackdrop"));
        backdrop->root = root;
        backdrop->target = target;
        root->SetActive(false);
        Step();
    }

    // Read on the engine side: the managed material only writes floats.
    float Shade()
    {
        // If the native material is gone the cast gives null and the result is NaN. NaN fails both
        // EXPECT_GT and EXPECT_NEAR, so a lost material cannot pass for a shade value.
        auto* native = dynamic_cast<::Material*>(::Object::IDToPointer(material->GetInstanceID()));
        return native ? native->GetFloat(VelmoEngine::Shader::PropertyToID(
                            managed::String::FromUtf8(ST::kBackdropShadeProperty)))
                      : std::nanf("");
    }

    Ref<Game::LevelsManager> levels;
    Ref<GameObject> root, target;
    Ref<VelmoEngine::Material> material;
    Ref<Game::PauseBackdrop> backdrop;
};

TEST_F(PauseBackdropTest, OpenFadesInToTheGroupColourAndCloseHidesAfterTheFade)
{
    backdrop->Open();
    EXPECT_TRUE(backdrop->IsShown());
    EXPECT_FALSE(backdrop->IsClosing());
    // A single frame, so the shade is caught near its start; by the end of the opening fade it has
    // run down to 0.
    Step();
    EXPECT_GT(Shade(), 0.5f) << "the shade starts near 1";
    StepSeconds(0.7);
    // levelIndex is 0 here, so the first entry is expected: red 0.1, green 0.2, blue 0.3, alpha
    // 0.8.
    ExpectColour(ColourOf(target), (*levels->worldColors)[0], "the group's colour");
    EXPECT_NEAR(Shade(), 0.0f, kNear);
    backdrop->Close();
    EXPECT_TRUE(backdrop->IsClosing());
    // The closing fade ends between 0.3 s and 0.3 + 0.4 = 0.7 s after Close: the root is still on
    // at the first check and off at the second.
    StepSeconds(0.3);
    EXPECT_TRUE(backdrop->IsShown());
    StepSeconds(0.4);
    EXPECT_FALSE(backdrop->IsShown());
    // The switch-off stops the shade in the frame of its last step; Open starts it at 1 again.
    EXPECT_GT(Shade(), 0.9f);
    ExpectColour(ColourOf(target), backdrop->hiddenColour, "hidden");
}

TEST_F(PauseBackdropTest, ColourOnlyFadesKeepTheClosingFlagAndReadTheGroupAnew)
{
    // Nothing was opened before, so this Close meets a root that is already off. It also sets the
    // closing flag that the later checks find unchanged.
    backdrop->Close();
    StepSeconds(0.7);
    EXPECT_FALSE(backdrop->IsShown()) << "a hidden backdrop closed switches off again";
    // Changed after the backdrop has started and closed once. A colour remembered from then would
    // have red 0.1, while the third entry expected below has 0.3.
    levels->levelIndex = 9;
    backdrop->FadeInColour();
    EXPECT_TRUE(backdrop->IsClosing()) << "only Open clears it";
    StepSeconds(0.7);
    ExpectColour(ColourOf(target), (*levels->worldColors)[2], "the third group's colour");
    backdrop->FadeOutColour();
    // FadeOutColour ends like Close, with the root switched off, so the name's promise of colour
    // only does not mean that the root stays on.
    StepSeconds(0.7);
    EXPECT_FALSE(backdrop->IsShown());
    EXPECT_TRUE(backdrop->IsClosing());
}

// ---- ComboPopup and its pool ----

class ComboPopupTest : public WidgetsBTest
{
protected:
    void SetUp() override
    {
        WidgetsBTest::SetUp();
        MakeMainCamera();
        // The popup's camera is known by its object's name, which is why the name has to be
        // exactly this one; a test below removes the object by the same name to take the camera
        // away.
        Ref<GameObject> popupCameraObject = MakeGameObject(std::string(ST::kComboPopupCameraName));
        popupCameraObject->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        Add<VelmoEngine::Camera>(popupCameraObject);
        anchor = MakeGameObject("Enemy");
        // The anchor's depth of 20 carries over to the popup camera's view: from its z of -10 the
        // point lands at -10 + 20 = 10, the w used in the depth cases.
        anchor->get_transform()->set_position(Vector3(0.0f, 0.0f, 20.0f));
    }

    // A popup with a backing piece, woken at world z (its depth limit).
    Ref<Game::ComboPopup> MakePopup(float z)
    {
        Ref<GameObject> go = MakeGameObject("Popup");
        go->get_transform()->set_position(Vector3(0.0f, 0.0f, z));
        // Kept inactive while the parts are attached, so that waking is put off until backing,
        // label and position are all set.
        go->SetActive(false);
        Ref<GameObject> backing = MakeChild(go, "Backing");
        // Overwritten by each MakePopup, so it belongs to the popup made last.
        backingMaterial = GiveMaterial(backing, Color(0.5f, 0.5f, 0.5f, 1.0f));
        Ref<GameObject> label = MakeChild(go, "Count");
        Ref<Game::ComboPopup> popup = Add<Game::ComboPopup>(go);
        popup->backing = backing->get_transform();
        popup->label = Add<Game::MeshTextSprite>(label);
        // Wakes the popup, which takes its current z as zLimit; a position set after this line
        // would not change the limit.
        go->SetActive(true);
        return popup;
    }

    static Vector3 Position(const Ref<Game::ComboPopup>& popup) { return popup->get_transform()->get_position(); }

    Ref<GameObject> anchor;
    Ref<VelmoEngine::Material> backingMaterial;
};

TEST_F(ComboPopupTest, ThePopupIsPulledAlongTheRayToItsDepthLimit)
{
    // The anchor's point seen by the popup camera is w = (0, 0, 10), its camera at c = (0, 0, -10).
    struct Case
    {
        const char* what;
        float zLimit;
        // The range in which z must end. It is wide where the position is found in steps and tight
        // where it is known exactly.
        float minZ, maxZ;
    };
    // The ray runs from z = 10 to z = -10, 20 units, so halfway is z = 0 and a 1 % step is 0.2. A
    // limit of -4 may therefore be overshot by up to 0.2, to -4.2. A limit of -100 lies behind the
    // camera, so the pull ends just short of -10; one 1 % step before it is -9.8, inside the
    // range. With a limit of 50, w at 10 needs no pull at all.
    const Case cases[] = {
        {"halfway already meets the limit", 0.0f, -kNear, kNear},
        {"pulled further, in 1 % steps", -4.0f, -4.0f - 0.2f - kNear, -4.0f + kNear},
        {"never reached: just short of the camera", -100.0f, -10.0f + 1e-6f, -9.7f},
        {"w already in front of the limit: stays at w", 50.0f, 10.0f - kNear, 10.0f + kNear},
    };
    for (const Case& c : cases)
    {
        // A new popup for each case, because the limit is taken from the position at which it
        // wakes.
        Ref<Game::ComboPopup> popup = MakePopup(c.zLimit);
        EXPECT_NEAR(popup->zLimit, c.zLimit, kNear) << c.what << ": its own z on waking";
        popup->Show(anchor, 4);
        const Vector3 p = Position(popup);
        EXPECT_GE(p.z, c.minZ) << c.what;
        EXPECT_LE(p.z, c.maxZ) << c.what;
        EXPECT_NEAR(p.x, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(p.y, 0.1f, 1e-3f) << c.what << ": lifted by 0.1";
        // With the lift of 0.1 the popup starts at y = 0.1, so the rise is aimed at about 0.3.
        EXPECT_NEAR(popup->riseTarget, p.y + 0.2f, kNear) << c.what;
    }
}

TEST_F(ComboPopupTest, ItRisesGrowingFadesNearTheTopAndIsRecycled)
{
    Ref<Game::ComboPopup> popup = MakePopup(0.0f);
    popup->Show(anchor, 3);
    EXPECT_EQ(popup->label->get_Text()->ToUtf8(), std::string(ST::kComboPopupPrefix) + "3");
    // Kept aside because the field is overwritten with a very large value when the fade begins,
    // which is also how the loop below notices that moment.
    const float target = popup->riseTarget;
    Step();
    const Vector3 scale = popup->get_transform()->get_localScale();
    EXPECT_NEAR(scale.x, 1.008f, kNear) << "one step of growth";
    EXPECT_NEAR(scale.z, 1.0f, kNear);
    float previousY = Position(popup).y;
    int frames = 0;
    // Steps one frame at a time to stop exactly where the fade begins. previousY is then the
    // height one frame earlier, so the two checks after the loop enclose the threshold: starting
    // at y = 0.1 the target is 0.3 and the fade begins at about 0.2667. The limit of 120 frames,
    // two seconds, keeps a popup that never fades from hanging the test.
    while (popup->riseTarget < 9000.0f && frames++ < 120)
    {
        previousY = Position(popup).y;
        Step();
    }
    ASSERT_GT(popup->riseTarget, 9000.0f) << "the fade began";
    EXPECT_GE(Position(popup).y, target - 0.033333f - kNear) << "it fades from riseTarget - 0.033333";
    EXPECT_LT(previousY, target - 0.033333f);
    EXPECT_NEAR(backingMaterial->get_color().a, 1.0f, 0.05f) << "the fade has just begun";
    StepSeconds(0.1);
    EXPECT_LT(backingMaterial->get_color().a, 0.9f) << "fading";
    EXPECT_TRUE(popup->get_gameObject()->get_activeSelf());
    StepSeconds(0.3);
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf()) << "the fade's end recycles it";
    // Recycling must undo both the growth and the fade, since a pooled popup is shown again and
    // would otherwise start out enlarged and transparent.
    const Vector3 rest = popup->get_transform()->get_localScale();
    EXPECT_NEAR(rest.x, 1.0f, kNear);
    EXPECT_NEAR(rest.y, 1.0f, kNear);
    ExpectColour(backingMaterial->get_color(), Color(0.5f, 0.5f, 0.5f, 1.0f), "alpha 1 again");
}

TEST_F(ComboPopupTest, ASecondShowStartsANewRiseThatTheTargetFollows)
{
    Ref<Game::ComboPopup> popup = MakePopup(0.0f);
    popup->Show(anchor, 2);
    StepSeconds(0.3);
    // Moved deeper between the two shows, so the second Show has to work out its position and its
    // target again instead of going on from the first.
    anchor->get_transform()->set_position(Vector3(0.0f, 0.0f, 30.0f));
    popup->Show(anchor, 5);
    const float second = popup->riseTarget;
    EXPECT_NEAR(second, Position(popup).y + 0.2f, kNear);
    // Long enough for the second rise and its fade, after which the popup must be recycled just as
    // after a single Show.
    StepSeconds(1.5);
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf());
}

TEST_F(ComboPopupTest, PauseFreezesTheRiseAndResumeGoesOn)
{
    Ref<Game::ComboPopup> popup = MakePopup(0.0f);
    popup->Show(anchor, 2);
    StepSeconds(0.2);
    popup->Pause();
    // Taken after Pause with no frame in between, so any later difference would be movement during
    // the pause.
    const float y = Position(popup).y;
    StepSeconds(0.5);
    EXPECT_NEAR(Position(popup).y, y, kNear);
    popup->Resume();
    StepSeconds(0.2);
    EXPECT_GT(Position(popup).y, y);
}

TEST_F(ComboPopupTest, ShowWithoutAnAnchorIsRefused)
{
    Ref<Game::ComboPopup> popup = MakePopup(0.0f);
    const Vector3 before = Position(popup);
    // Empties what was logged while the popup was made, so the message found below comes from Show
    // itself.
    log.Clear();
    popup->Show(nullptr, 2);
    EXPECT_TRUE(log.Contains(std::string(ST::kComboPopupNoAnchor)));
    EXPECT_NEAR(Position(popup).y, before.y, kNear);
    StepSeconds(0.5);
    EXPECT_NEAR(Position(popup).y, before.y, kNear) << "no rise";
}

TEST_F(ComboPopupTest, WithoutThePopupCameraItIsRefusedAndPutBack)
{
    // DestroyImmediate takes effect at once, where Destroy would leave the object to be found
    // until the frame ends. It comes before MakePopup, so the camera is missing both when the
    // popup wakes and when it is shown.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(GameObject::Find(managed::String::FromUtf8(ST::kComboPopupCameraName))));
    Ref<Game::ComboPopup> popup = MakePopup(0.0f);
    log.Clear();
    popup->Show(anchor, 2);
    EXPECT_TRUE(log.Contains(std::string(ST::kComboPopupNoCamera)));
    // Unlike a refusal for a missing anchor, which leaves the popup where it was, this one also
    // switches it off.
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf());
}

TEST_F(ComboPopupTest, PauseAndResumeReachBothEffects)
{
    // Made, with both pools filled, before Show, which is where the popup takes its two effects.
    Ref<Game::SFXManager> effects = Make<Game::SFXManager>(std::string(Game::GameStrings::kSfxManagerName));
    Game::Tests::AddEffectPool(effects, Game::kSfxComboPopup, 2, 5.0f);
    Game::Tests::AddEffectPool(effects, Game::kSfxComboBurst, 2, 5.0f);
    Ref<Game::ComboPopup> popup = MakePopup(0.0f);
    popup->Show(anchor, 2);
    // Both handles are asserted first: with a negative one the popup holds no effect, and asking
    // IsPaused about it would prove nothing.
    ASSERT_GE(popup->effectA, 0);
    ASSERT_GE(popup->effectB, 0);
    Step();
    popup->Pause();
    EXPECT_TRUE(effects->IsPaused(Game::kSfxComboPopup, popup->effectA));
    EXPECT_TRUE(effects->IsPaused(Game::kSfxComboBurst, popup->effectB));
    popup->Resume();
    EXPECT_FALSE(effects->IsPaused(Game::kSfxComboPopup, popup->effectA));
    EXPECT_FALSE(effects->IsPaused(Game::kSfxComboBurst, popup->effectB));
}

TEST_F(ComboPopupTest, ThePoolShowsAndRecyclesItsPopups)
{
    Ref<GameObject> prefab = MakeGameObject("PopupPrefab");
    // Deliberately not the 7.0 passed to CreatePopups, so a popup that kept the limit from its own
    // z would show -2 and fail.
    prefab->get_transform()->set_position(Vector3(0.0f, 0.0f, -2.0f));
    Ref<Game::ComboPopup> template_ = Add<Game::ComboPopup>(prefab);
    Ref<Game::ComboPopupSpawner> spawner = managed::New<Game::ComboPopupSpawner>();
    spawner->CreatePopups(prefab, 3, false, 7.0f);
    ASSERT_EQ(spawner->get_Pool()->get_Size(), 3);
    for (const Ref<GameObject>& object : *spawner->get_Pool()->get_Objects())
        EXPECT_NEAR(object->GetComponent<Game::ComboPopup>()->zLimit, 7.0f, kNear) << "the spawner's depth";
    log.Clear();
    spawner->Spawn(nullptr, 3);
    EXPECT_TRUE(log.Contains(std::string(ST::kComboPopupNoAnchor))) << "no anchor: no popup taken";
    spawner->Spawn(anchor, 3);
    spawner->Spawn(anchor, 4);
    int active = 0;
    for (const Ref<GameObject>& object : *spawner->get_Pool()->get_Objects())
        active += object->get_activeSelf() ? 1 : 0;
    // Three calls of Spawn but two active popups: the one without an anchor took nothing from the
    // pool.
    EXPECT_EQ(active, 2);
    // Lets the popups grow for about 18 frames, so the scale of 1 checked after RecycleAll shows
    // that it was restored and not just untouched.
    StepSeconds(0.3);
    spawner->RecycleAll();
    for (const Ref<GameObject>& object : *spawner->get_Pool()->get_Objects())
    {
        EXPECT_FALSE(object->get_activeSelf());
        EXPECT_NEAR(object->get_transform()->get_localScale().x, 1.0f, kNear);
    }
}

TEST_F(ComboPopupTest, AfterTheEffectsManagerWentThePoolMakesNoneAndLogsNothing)
{
    Ref<Game::SFXManager> effects = Make<Game::SFXManager>(std::string(Game::GameStrings::kSfxManagerName));
    Ref<GameObject> prefab = MakeGameObject("PopupPrefab");
    Add<Game::ComboPopup>(prefab);
    Ref<Game::ComboPopupSpawner> spawner = managed::New<Game::ComboPopupSpawner>();
    spawner->CreatePopups(prefab, 2, false, 0.0f);
    // One popup is in use when the manager goes away, so the pool's calls below also reach a popup
    // that was shown while the manager existed.
    spawner->Spawn(anchor, 2);
    Step();
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(effects->get_gameObject()));
    log.Clear();
    spawner->PauseAll();
    spawner->ResumeAll();
    spawner->RecycleAll();
    Step();
    EXPECT_TRUE(log.Entries().empty()) << log.Console();
    // Looking for the manager must not bring a new one into being either, which would leave an
    // object of this name behind.
    EXPECT_FALSE(GameObject::Find(managed::String::FromUtf8(Game::GameStrings::kSfxManagerName)));
}

// ---- AnimatedPanel ----

class AnimatedPanelTest : public WidgetsBTest
{
protected:
    void MakePanel(const std::map<std::string, float>& clips)
    {
        shown = MakeGameObject("Panel");
        // The clips sit on a separate object, so switching the panel off does not touch the
        // animation that plays them.
        Ref<GameObject> animated = MakeGameObject("Animated");
        GiveClips(animated, clips);
        panel = Add<Game::AnimatedPanel>(MakeGameObject("AnimatedPanel"));
        panel->panel = shown;
        panel->animated = animated;
        Step();
    }

    Ref<GameObject> shown;
    Ref<Game::AnimatedPanel> panel;
};

TEST_F(AnimatedPanelTest, ShowPlaysIdleAtTheClipsEndAndHideSwitchesOffAtItsEnd)
{
    MakePanel({{std::string(ST::kPanelShowClip), 0.5f}, {std::string(ST::kPanelIdleClip), 1.0f},
               {std::string(ST::kPanelHideClip), 0.4f}});
    EXPECT_FALSE(panel->IsShown()) << "hidden at start";
    panel->Show();
    EXPECT_TRUE(panel->IsShown());
    // Short of the show clip's 0.5 s, so the idle clip must not have been asked for yet; the next
    // 0.2 s bring the total to 0.6 s and past the end.
    StepSeconds(0.4);
    EXPECT_EQ(widgetFakes.plays, std::vector<std::string>{std::string(ST::kPanelShowClip)});
    StepSeconds(0.2);
    EXPECT_EQ(widgetFakes.plays.back(), std::string(ST::kPanelIdleClip));
    widgetFakes.plays.clear();
    panel->Hide();
    // The hide clip lasts 0.4 s: the panel must still be on at 0.3 s and off at 0.5 s.
    StepSeconds(0.3);
    EXPECT_TRUE(panel->IsShown());
    StepSeconds(0.2);
    EXPECT_FALSE(panel->IsShown());
}

TEST_F(AnimatedPanelTest, EachCallCancelsTheOthersPendingStep)
{
    MakePanel({{std::string(ST::kPanelShowClip), 0.5f}, {std::string(ST::kPanelIdleClip), 1.0f},
               {std::string(ST::kPanelHideClip), 0.4f}});
    panel->Show();
    StepSeconds(0.2);
    panel->Hide();
    // Runs to 0.8 s after Show, past the moment the idle clip was due, 0.5 s, and past the end of
    // the hide clip, 0.2 + 0.4 = 0.6 s. A step that Hide failed to cancel would appear in plays.
    StepSeconds(0.6);
    EXPECT_EQ(widgetFakes.plays,
              (std::vector<std::string>{std::string(ST::kPanelShowClip), std::string(ST::kPanelHideClip)}))
        << "no idle clip after a hide";
    EXPECT_FALSE(panel->IsShown());
    panel->Show();
    StepSeconds(0.1);
    panel->Hide();
    StepSeconds(0.1);
    // The Hide at 0.1 s would switch the panel off at 0.5 s. This Show comes at 0.2 s and the
    // check at 0.8 s, so a switch-off still pending would have hidden the panel by then.
    panel->Show();
    StepSeconds(0.6);
    EXPECT_TRUE(panel->IsShown()) << "the later show cancels the switch-off";
}

TEST_F(AnimatedPanelTest, WithoutAHideClipThePanelStays)
{
    // The switch-off is timed by the hide clip's length; with no such clip there is no end to wait
    // for and the panel is left on.
    MakePanel({{std::string(ST::kPanelShowClip), 0.5f}});
    panel->Show();
    StepSeconds(0.6);
    panel->Hide();
    StepSeconds(1.0);
    EXPECT_TRUE(panel->IsShown());
}

// ---- StarRow ----

class StarRowTest : public WidgetsBTest
{
};

TEST_F(StarRowTest, ShowCountFillsTheFirstStars)
{
    Ref<Game::StarRow> row = Add<Game::StarRow>(MakeGameObject("Stars"));
    row->stars = Game::StarRow::StarArray::Create(3);
    for (int32_t i = 0; i < 3; ++i)
        (*row->stars)[i] = Add<Game::MeshSprite>(MakeGameObject("Star" + std::to_string(i)));
    Step();
    // Replaced at start by resources of their quality, none here: two textures of our own instead.
    row->emptyTexture = MakeTexture();
    row->filledTexture = MakeTexture();
    struct Case
    {
        int32_t n;
        std::vector<bool> filled;
    };
    // 7 is more than the three stars there are: all of them are filled and nothing beyond the
    // array is touched.
    for (const Case& c : {Case{0, {false, false, false}}, Case{2, {true, true, false}}, Case{7, {true, true, true}}})
    {
        // Puts the stars out first, so each count must switch on the empty ones as well as the
        // filled ones.
        row->HideAll();
        row->ShowCount(c.n);
        for (int32_t i = 0; i < 3; ++i)
        {
            const Ref<Game::MeshSprite>& star = (*row->stars)[i];
            EXPECT_TRUE(star->get_gameObject()->get_activeSelf()) << c.n << " star " << i;
            // Compares identity, not content. The casts bring both textures to the base type, as
            // the two arms of the conditional and the star's pointer must agree.
            EXPECT_EQ(star->texture.Get(),
                      c.filled[static_cast<size_t>(i)] ? static_cast<VelmoEngine::Texture*>(row->filledTexture.Get())
                                                       : static_cast<VelmoEngine::Texture*>(row->emptyTexture.Get()))
                << c.n << " star " << i;
        }
    }
    row->HideAll();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE((*row->stars)[i]->get_gameObject()->get_activeSelf());
}

// ---- LocalizedLabel ----

class LocalizedLabelTest : public WidgetsBTest
{
protected:
    Ref<Game::LocalizedLabel> MakeLabel(const std::string& key, int32_t section)
    {
        Ref<GameObject> go = MakeGameObject("Label");
        // Inactive while the fields are filled in, so the label already has its key, section and
        // text sprite when it is enabled.
        go->SetActive(false);
        text = Add<Game::MeshTextSprite>(go);
        Ref<Game::LocalizedLabel> label = Add<Game::LocalizedLabel>(go);
        label->key = managed::String::FromUtf8(key);
        label->sectionIndex = section;
        go->SetActive(true);
        Step();
        return label;
    }

    Ref<Game::MeshTextSprite> text;
};

TEST_F(LocalizedLabelTest, ShowsItsEntryAndFollowsTheLanguage)
{
    SetTexts(std::string(Game::GameStrings::kGmItemsSection), {{"tower", "Tower"}});
    // The same section and key in the second language, installed ahead of time so that the switch
    // below finds the text.
    InstallSection("DE", std::string(Game::GameStrings::kGmItemsSection),
                   Game::Tests::EntriesXml({{"tower", "Turm"}}));
    Ref<Game::LocalizedLabel> label = MakeLabel("tower", 1);
    EXPECT_EQ(Utf8((*label->sectionNames)[1]), std::string(Game::GameStrings::kGmItemsSection));
    EXPECT_EQ(Utf8(text->get_Text()), "Tower");
    // No frame is stepped between the switch and the check, so the label must react to the
    // language change itself and not wait for an update.
    ASSERT_TRUE(Game::Language::SwitchLanguage(Game::LanguageCode::DE));
    EXPECT_EQ(Utf8(text->get_Text()), "Turm") << "re-applied at once";
    label->get_gameObject()->SetActive(false);
    // Besides testing the disabled label, this puts the language back to EN.
    Game::Language::SwitchLanguage(Game::LanguageCode::EN);
    EXPECT_EQ(Utf8(text->get_Text()), "Turm") << "a disabled label no longer follows";
}

TEST_F(LocalizedLabelTest, WithoutASectionOrAKeyTheTextNeverChanges)
{
    SetTexts(std::string(Game::GameStrings::kGmItemsSection), {{"tower", "Tower"}});
    struct Case
    {
        const char* key;
        int32_t section;
        bool error;
    };
    // A section of -1 means none and is passed over silently, while 5 is reported as a bad
    // section.
    for (const Case& c : {Case{"tower", -1, false}, Case{"", 1, false}, Case{"tower", 5, true}})
    {
        Ref<Game::LocalizedLabel> label = MakeLabel(c.key, c.section);
        // Written after the label has started, so the fixed text can be lost only through the
        // Refresh below.
        text->set_Text(managed::String::FromUtf8("fixed"));
        log.Clear();
        label->Refresh();
        EXPECT_EQ(Utf8(text->get_Text()), "fixed") << c.key << " " << c.section;
        EXPECT_EQ(log.Contains(std::string(ST::kLabelBadSection)), c.error) << c.section;
    }
}

TEST_F(LocalizedLabelTest, WithoutATextSpriteItWarns)
{
    Ref<Game::LocalizedLabel> label = Add<Game::LocalizedLabel>(MakeGameObject("Bare"));
    Step();
    EXPECT_TRUE(log.Contains(std::string(ST::kLabelNoTextSprite)));
    EXPECT_TRUE(log.Contains(std::string(ST::kLabelMissing)));
}

// ---- ControlReparenter ----

TEST_F(WidgetsBTest, TheReparenterMovesTheControlInFrontAndHidesItsHelpers)
{
    Ref<GameObject> controlObject = MakeGameObject("Control");
    Ref<GuiKit::dfControl> control = Add<GuiKit::dfControl>(controlObject);
    Ref<GameObject> newParent = MakeGameObject("NewParent");
    Ref<GameObject> helperA = MakeGameObject("HelperA");
    Ref<GameObject> helperB = MakeGameObject("HelperB");
    Ref<Game::ControlReparenter> mover = Add<Game::ControlReparenter>(MakeGameObject("Reparenter"));
    mover->control = control;
    mover->newParent = newParent;
    mover->hiddenFirst = helperA->get_transform();
    mover->hiddenSecond = helperB->get_transform();
    // The whole move happens at the reparenter's start, so its four fields have to be set before
    // this frame.
    Step();
    EXPECT_EQ(controlObject->get_transform()->get_parent().Get(), newParent->get_transform().Get());
    EXPECT_EQ(control->get_ZOrder(), 0);
    EXPECT_FALSE(helperA->get_activeSelf());
    EXPECT_FALSE(helperB->get_activeSelf());
}

// ---- Debug behaviours ----

TEST_F(WidgetsBTest, TheCensusRunsOnFourFingersOrTheKeyAndRearmsEveryOtherFrame)
{
    Ref<Game::ObjectCensus> census = Add<Game::ObjectCensus>(MakeGameObject("Census"));
    Step();
    log.Clear();
    const std::string head(ST::kCensusCountHead);
    // Counts the census headings logged since the last Clear. The log is not cleared again in this
    // test, so the numbers below are running totals.
    auto runs = [&] {
        int n = 0;
        for (const LogCapture::Entry& line : log.Entries())
            n += line.message.find(head) != std::string::npos ? 1 : 0;
        return n;
    };
    widgetFakes.keysDown = {100};
    Step();
    // The fake key would count as going down again in the next frame if it stayed in the set.
    widgetFakes.keysDown.clear();
    EXPECT_EQ(runs(), 1) << "the key going down";
    EXPECT_TRUE(census->armed);
    Step();
    EXPECT_FALSE(census->armed) << "no four fingers: disarmed";
    fakes.touchCount = 4;
    // Of these four frames two run the census and two only disarm it, so the total goes from 1 to
    // 1 + 2 = 3.
    Step(4);
    EXPECT_EQ(runs(), 3) << "four fingers held: every other frame";
    fakes.touchCount = 0;
    Step(3);
    EXPECT_EQ(runs(), 3);
    EXPECT_FALSE(census->armed);
    // The count excludes the objects hidden with exactly 8 or 13.
    Ref<GameObject> hidden = MakeGameObject("Hidden");
    // Taken with the new object already counted, so hiding it must give one less. With DontSave
    // the total returns to seen, as that flag does not exclude an object.
    const int32_t seen = census->TakeCensus();
    hidden->set_hideFlags(VelmoEngine::HideFlags::HideAndDontSave);
    EXPECT_EQ(census->TakeCensus(), seen - 1);
    hidden->set_hideFlags(VelmoEngine::HideFlags::DontSave);
    EXPECT_EQ(census->TakeCensus(), seen);
}

TEST_F(WidgetsBTest, CompareLoggerCodesByComparison)
{
    Ref<Game::CompareLogger> logger = Add<Game::CompareLogger>(MakeGameObject("Compare"));
    Step();
    EXPECT_EQ(logger->code, 3) << "3 against 0 at start";
    EXPECT_TRUE(log.Contains(std::string(ST::kCompareHead) + "3" + std::string(ST::kCompareMiddle) + "3"));
    // The outcome depends on the value compared before, so the order of the calls matters: 3 gave
    // code 3 against 0 at start, gives 5 now that it meets an equal value, and the smaller 1 then
    // gives 0.
    logger->Compare(3);
    EXPECT_EQ(logger->code, 5);
    logger->Compare(1);
    EXPECT_EQ(logger->code, 0);
}

} // namespace widgets_b_tests
