/*
 * Assembles a complete advice manager in code and gives tests the means to drive and inspect it.
 * SetUp makes the call recorder and the catalogue, then MakeAdvice fills a manager on an inactive
 * object and activates it. A test calls advice directly, lets frames pass with StepGame, ToShown
 * or ToHidden, and then checks the outcome: State and IsPlaying read the manager's fields and
 * animations, TitleShown and BodyShown read the current entry's texts, and calls->seen holds the
 * callbacks that ran. Button callbacks and the Opening and Closed events write to the same
 * recorder, so their order relative to each other can be checked too.
 */
#pragma once
// The advice windows on the real engine at 1/60 s of game time a frame: a window root with its touch-blocking
// collider, the five window variants with their show and hide clips (default 0.5 s / 0.25 s), one entry per kind
// 0 to 12 with one advice object "Advice<kind>" and title and body texts, the picker's buttons and texts, the
// cards' texts, bars, icons and marker, and a catalogue with one tower.
//
//   class MyTest : public Game::Tests::AdviceTest {};
//   TEST_F(MyTest, Shows)
//   {
//       advice->ShowNotice(Str("T"), Str("B"), Ok());   // Prepared
//       Step(3);                                          // the show clip starts: Showing
//       StepGame(0.55);                                   // Shown
//   }

#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Physics/Physics.h"
#include "Platform/Managed/Class.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Tests {

// What the callbacks and events saw, in order.
struct AdviceCalls final : managed::Object
{
    // One list for all callbacks, so a test compares order as well as content; Chosen(3) adds
    // "chosen 3".
    std::vector<std::string> seen;
    void OkA() { seen.push_back("okA"); }
    // A second OK and a second cancel callback with texts of their own let a test tell which of
    // two notices was answered.
    void OkB() { seen.push_back("okB"); }
    void CancelA() { seen.push_back("cancelA"); }
    void CancelB() { seen.push_back("cancelB"); }
    void Chosen(int32_t n) { seen.push_back("chosen " + std::to_string(n)); }
    void Opening() { seen.push_back("opening"); }
    void Closed() { seen.push_back("closed"); }
};

class AdviceTest : public GameLevelTest
{
protected:
    using Animation = VelmoEngine::Animation;
    using GameObject = VelmoEngine::GameObject;
    using Callback = AdviceManager::Callback;

    // The clip lengths of the default, confirmation and card windows only; MakeAdvice gives the
    // power-up and passive windows their own, shorter ones.
    static constexpr float kShow = 0.5f;
    static constexpr float kHide = 0.25f;
    // The tower card's icon set starts here.
    static constexpr int32_t kFirstIconFrame = 5;

    void SetUp() override
    {
        GameLevelTest::SetUp();
        // StepGame counts 60 frames to a second of game time, so a change of this scale also
        // changes how much game time its frames cover.
        GetTimeManager().SetTimeScale(0.5f);
        // Must exist before MakeAdvice, which binds the Opening and Closed events to it.
        calls = managed::New<AdviceCalls>();
        MakeCatalogue();
        MakeAdvice({});
        // Drops whatever building the scene logged, so that a test finds only entries from its own
        // steps.
        log.Clear();
    }

    static Ref<managed::String> Str(std::string_view text) { return managed::String::FromUtf8(text); }
    // A missing string reads "<null>", which keeps it apart from an empty one in a comparison.
    static std::string Utf8(const Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string("<null>"); }

    // Steps whole 1/60 s frames of game time.
    void StepGame(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.999)); }

    // These helpers bind to the current calls object, so a callback made here reports into the
    // list the test reads.
    Ref<Callback> Ok() { return Callback::Bind<&AdviceCalls::OkA>(calls); }
    Ref<Callback> OkB() { return Callback::Bind<&AdviceCalls::OkB>(calls); }
    Ref<Callback> Cancel() { return Callback::Bind<&AdviceCalls::CancelA>(calls); }
    Ref<Callback> CancelB() { return Callback::Bind<&AdviceCalls::CancelB>(calls); }
    Ref<AdviceManager::QuantityCallback> Chosen()
    {
        return AdviceManager::QuantityCallback::Bind<&AdviceCalls::Chosen>(calls);
    }

    template <class A, class T>
    static Ref<A> ArrayOf(const std::vector<T>& items)
    {
        // The array gets its final length here; items added to the vector later don't reach it. An
        // empty vector gives an array of length 0.
        Ref<A> array = A::Create(static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = items[i];
        return array;
    }

    Ref<VelmoEngine::AnimationClip> MakeClip(float length)
    {
        Ref<VelmoEngine::AnimationClip> clip = managed::New<VelmoEngine::AnimationClip>();
        clip->Ctor();
        // The curve holds the z scale at 1 from start to end: the clip takes its full length to
        // play but changes nothing visible, so tests can rely on its timing alone.
        clip->SetCurve(Str(""), managed::TypeOf<VelmoEngine::Transform>(), Str("localScale.z"),
                       VelmoEngine::AnimationCurve::Linear(0.0f, 1.0f, length, 1.0f));
        return clip;
    }
    Ref<Animation> AddAnimation(const Ref<GameObject>& go, std::initializer_list<std::pair<std::string_view, float>> clips)
    {
        Ref<Animation> animation = Add<Animation>(go);
        // Clips are stored under the names that IsPlaying later asks for, and none is started
        // here.
        for (const auto& [name, length] : clips)
            animation->AddClip(MakeClip(length), Str(name));
        return animation;
    }
    Ref<MeshTextSprite> MakeText(const Ref<GameObject>& parent, const std::string& name)
    {
        return Add<MeshTextSprite>(MakeChild(parent, name));
    }
    Ref<TPSprite> MakeSprite(const Ref<GameObject>& parent, const std::string& name)
    {
        Ref<TPSprite> sprite = Add<TPSprite>(MakeChild(parent, name));
        sprite->frames = managed::New<TPSprite::FrameList>();
        // The frame name carries its index, so "f7" is the frame at index 7 and a test can tell
        // which one was picked.
        for (int32_t i = 0; i < 20; ++i)
            sprite->frames->Add(TPSpriteFrame::Create(Str("f" + std::to_string(i)), Str("atlas")));
        return sprite;
    }
    // The frame a sprite was last asked to show ("" for none).
    static std::string FrameOf(const Ref<TPSprite>& sprite)
    {
        const Ref<TPMeshTexture> mesh = sprite->GetMeshTexture();
        return mesh && mesh->frameName ? mesh->frameName->ToUtf8() : std::string();
    }

    // The manager, its entries for every kind but those left out; Awake runs on activation.
    void MakeAdvice(const std::vector<AdviceKind>& leftOut)
    {
        namespace ST = ScreenTexts;
        Ref<GameObject> go = MakeGameObject("Advice" + std::to_string(++adviceCount));
        // Switched off before the manager is added, so Awake waits until the fields below are
        // filled. With an active object it would run at once and find them empty.
        go->SetActive(false);
        advice = Add<AdviceManager>(go);
        root = MakeChild(go, "WindowRoot");
        // Sits on the root above the windows, so CollidersOn for a single window doesn't count it.
        rootCollider = Add<VelmoEngine::BoxCollider>(root);
        advice->windowRoot = root;
        advice->defaultWindow = MakeChild(root, "DefaultWindow");
        advice->confirmationWindow = MakeChild(root, "ConfirmationWindow");
        advice->cardWindow = MakeChild(root, "CardWindow");
        advice->powerUpWindow = MakeChild(root, "PowerUpWindow");
        advice->passiveCardWindow = MakeChild(root, "PassiveCardWindow");
        for (const Ref<GameObject>& window : {advice->defaultWindow, advice->confirmationWindow, advice->cardWindow})
            AddAnimation(window, {{ST::kAdviceShowClip, kShow}, {ST::kAdviceHideClip, kHide}});
        // These two variants use their own clip names as well as lengths; IsPlaying has to pick
        // the same names for their kinds.
        AddAnimation(advice->powerUpWindow, {{ST::kAdvicePowerUpShowClip, 0.3f}, {ST::kAdvicePowerUpHideClip, 0.15f}});
        AddAnimation(advice->passiveCardWindow,
                     {{ST::kAdvicePassiveShowClip, 0.4f}, {ST::kAdvicePassiveHideClip, 0.2f}});
        // A button of each window, pressable once the window has appeared.
        for (const Ref<GameObject>& window : {advice->defaultWindow, advice->confirmationWindow, advice->cardWindow,
                                              advice->powerUpWindow, advice->passiveCardWindow})
            Add<VelmoEngine::BoxCollider>(MakeChild(window, "OkButton"));
        // Made before the entries because the Confirmation entry lists it as its second object. It
        // hangs under the manager's object, not under the confirmation window.
        advice->confirmationExtra = MakeChild(go, "ConfirmationExtra");
        AddAnimation(advice->confirmationExtra, {{ST::kAdviceExtraShowClip, 0.2f}, {ST::kAdviceExtraHideClip, 0.2f}});

        std::vector<Ref<AdviceEntry>> list;
        // With nothing left out, an entry's index equals its kind. Leaving out kind 4 moves kind 5
        // to index 4, so look entries up with EntryOf instead of by number.
        for (int32_t k = 0; k <= 12; ++k)
        {
            const AdviceKind kind = static_cast<AdviceKind>(k);
            if (std::find(leftOut.begin(), leftOut.end(), kind) != leftOut.end())
                continue;
            Ref<AdviceEntry> entry = managed::New<AdviceEntry>();
            entry->entryKind = kind;
            Ref<GameObject> object = MakeChild(go, "Advice" + std::to_string(k));
            std::vector<Ref<GameObject>> objects{object};
            if (kind == AdviceKind::Confirmation)
                objects.push_back(advice->confirmationExtra);
            entry->objects = ArrayOf<AdviceEntry::ObjectArray>(objects);
            entry->title = MakeText(object, "Title");
            entry->body = MakeText(object, "Body");
            entry->caption = MakeText(object, "Caption");
            entry->picture = Add<MeshSpriteBase>(MakeChild(object, "Picture"));
            list.push_back(entry);
        }
        // Set after the loop because the array's length depends on how many kinds were left out.
        advice->entries = ArrayOf<AdviceManager::EntryArray>(list);

        advice->plusButton = MakeChild(go, "Plus");
        advice->minusButton = MakeChild(go, "Minus");
        AddAnimation(advice->plusButton, {{ST::kAdvicePressClip, 0.1f}});
        AddAnimation(advice->minusButton, {{ST::kAdvicePressClip, 0.1f}});
        advice->pressButtons = AdviceManager::ObjectArray::Create({advice->plusButton, advice->minusButton});
        advice->quantityText = MakeText(go, "Quantity");
        advice->numberText = MakeText(go, "Number");

        advice->enemyNoValueMark = MakeChild(go, "NoValue")->get_transform();
        advice->enemySubtitle = MakeText(go, "Subtitle");
        advice->enemyValueText1 = MakeText(go, "Value1");
        advice->enemyValueText2 = MakeText(go, "Value2");
        advice->enemyBar1 = MakeChild(go, "EnemyBar1");
        advice->enemyBar2 = MakeChild(go, "EnemyBar2");
        std::vector<Ref<TPSprite>> enemyIcons;
        for (int32_t i = 0; i < 3; ++i)
            enemyIcons.push_back(MakeSprite(go, "EnemyIcon" + std::to_string(i)));
        advice->enemyIcons = ArrayOf<AdviceManager::SpriteArray>(enemyIcons);

        advice->towerPriceText = MakeText(go, "Price");
        advice->towerDamageText = MakeText(go, "Damage");
        advice->towerBar1 = MakeChild(go, "TowerBar1");
        advice->towerBar2 = MakeChild(go, "TowerBar2");
        std::vector<Ref<TPSprite>> levelIcons;
        for (int32_t i = 0; i < AdviceManager::kTowerLevels; ++i)
        {
            // Each icon under its own animated parent, one unit apart.
            Ref<GameObject> holder = MakeChild(go, "LevelIcon" + std::to_string(i));
            holder->get_transform()->set_position(VelmoEngine::Vector3(static_cast<float>(i), -2.0f, 0.0f));
            AddAnimation(holder, {{ScreenTexts::kAdviceIconGrowClip, 0.1f},
                                  {ScreenTexts::kAdviceIconPulseClip, 0.1f},
                                  {ScreenTexts::kAdviceIconSettleClip, 0.1f}});
            levelIcons.push_back(MakeSprite(holder, "Icon"));
            // This is a world position, so the icon lies exactly on its holder: icon 2 and its
            // holder are both at (2, -2, 0).
            levelIcons.back()->get_transform()->set_position(VelmoEngine::Vector3(static_cast<float>(i), -2.0f, 0.0f));
        }
        advice->towerLevelIcons = ArrayOf<AdviceManager::SpriteArray>(levelIcons);
        advice->towerLevelMarker = MakeChild(go, "Marker");
        // Starts away from the icons, at y 3 where they are at y -2, so a move onto one of them
        // shows up in its position.
        advice->towerLevelMarker->get_transform()->set_position(VelmoEngine::Vector3(9.0f, 3.0f, 1.0f));
        advice->powerUpCountText = MakeText(go, "PowerUpCount");

        // Awake runs in this call; fields assigned after it would come too late for whatever Awake
        // reads.
        go->SetActive(true);
        // Subscribed after activation, so an event raised during Awake isn't recorded.
        advice->add_Opening(Callback::Bind<&AdviceCalls::Opening>(calls));
        advice->add_Closed(Callback::Bind<&AdviceCalls::Closed>(calls));
    }

    // One tower at index 0: price 100, fire rate 1.25, range 0.9, damage 10, three upgrades.
    void MakeCatalogue()
    {
        catalog = Make<ItemCatalog>("ItemCatalog");
        catalog->entries = managed::New<ItemCatalog::EntryList>();
        Ref<ItemCatalogEntry> entry = managed::New<ItemCatalogEntry>();
        entry->price = 100;
        entry->fireRate = 1.25f;
        entry->range = 0.9f;
        // The damage and levels containers are used without being created here; the entry has to
        // bring its own.
        entry->damage->Add(-1, 10.0f);
        // Each row is price, range and damage factor: the first upgrade costs 150, reaches 1.2 and
        // has factor 1.5. Fire rate has no column.
        const float upgrades[3][3] = {{150.0f, 1.2f, 1.5f}, {200.0f, 1.5f, 2.0f}, {300.0f, 1.8f, 3.0f}};
        for (const auto& u : upgrades)
        {
            Ref<ItemLevel> level = managed::New<ItemLevel>();
            level->price = static_cast<int32_t>(u[0]);
            level->range = u[1];
            level->damageFactor = u[2];
            entry->levels->Add(level);
        }
        catalog->entries->Add(entry);
    }

    // The window state the fields tell.
    std::string State() const
    {
        // Checked first, since the other fields describe a window only while an entry is current.
        if (advice->currentEntry < 0)
            return "Hidden";
        if (!advice->busy)
            return advice->showStarted ? "Shown" : "Prepared";
        // Being busy covers both directions, and only a playing hide clip marks the way out. A
        // busy moment in which neither clip plays therefore reads "Showing".
        return IsPlaying(advice->GetCurrentKind(), false) ? "Hiding" : "Showing";
    }
    // Whether the kind's variant plays its show (or hide) clip.
    bool IsPlaying(AdviceKind kind, bool show) const
    {
        namespace ST = ScreenTexts;
        // MakeAdvice sets the windows but not these animation fields; the manager must have filled
        // them before this is called.
        Ref<Animation> animation = advice->defaultAnimation;
        std::string_view clip = show ? ST::kAdviceShowClip : ST::kAdviceHideClip;
        switch (kind)
        {
        // Confirmation and the two plain cards change only the animation, since their windows
        // carry the default clip names.
        case AdviceKind::Confirmation: animation = advice->confirmationAnimation; break;
        case AdviceKind::EnemyCard:
        case AdviceKind::TowerCard: animation = advice->cardAnimation; break;
        case AdviceKind::PowerUpCard:
            animation = advice->powerUpAnimation;
            clip = show ? ST::kAdvicePowerUpShowClip : ST::kAdvicePowerUpHideClip;
            break;
        case AdviceKind::TowerCardPassive:
        case AdviceKind::EnemyCardPassive:
            animation = advice->passiveCardAnimation;
            clip = show ? ST::kAdvicePassiveShowClip : ST::kAdvicePassiveHideClip;
            break;
        // The remaining kinds share the default window and its clips.
        default: break;
        }
        return animation->IsPlaying(Str(clip));
    }
    Ref<GameObject> ObjectOf(AdviceKind kind) const
    {
        return VelmoEngine::GameObject::Find(Str("Advice" + std::to_string(static_cast<int32_t>(kind))));
    }
    Ref<AdviceEntry> EntryOf(AdviceKind kind) const
    {
        // Gives the first entry of the kind, or null for a kind that was left out of MakeAdvice.
        for (int32_t e = 0; e < advice->entries->GetLength(); ++e)
            if ((*advice->entries)[e]->entryKind == kind)
                return (*advice->entries)[e];
        return nullptr;
    }
    // Needs an entry for the current kind, as EntryOf's result is used without a null check; the
    // same holds for BodyShown.
    std::string TitleShown() const { return Utf8(EntryOf(advice->GetCurrentKind())->title->get_Text()); }
    std::string BodyShown() const { return Utf8(EntryOf(advice->GetCurrentKind())->body->get_Text()); }

    // Whether every collider of a window is on.
    static bool CollidersOn(const Ref<GameObject>& window)
    {
        // The true argument includes inactive children, so a hidden button's collider counts as
        // well.
        const Ref<VelmoEngine::ObjectArray> found = window->GetComponentsInChildren<VelmoEngine::Collider>(true);
        // A window without colliders gives false, so a missing button can't pass as an enabled
        // one.
        bool on = found && found->GetLength() > 0;
        for (int32_t i = 0; found && i < found->GetLength(); ++i)
            on = on && managed::As<VelmoEngine::Collider>(found->GetObjectAt(i))->get_enabled();
        return on;
    }
    // Brings the window on screen (Shown), or back to Hidden.
    void ToShown() { Step(3); StepGame(0.7); }
    // Only lets 30 frames pass, so the hide must already have been asked for. That is 0.5 s
    // against a longest window hide clip of 0.25 s; longer clips need more time here.
    void ToHidden() { StepGame(0.5); }

    // Goes up with each MakeAdvice call. A further call replaces advice, root and rootCollider but
    // doesn't destroy the earlier manager, whose events still go to calls.
    int adviceCount = 0;
    Ref<AdviceCalls> calls;
    Ref<AdviceManager> advice;
    Ref<GameObject> root;
    Ref<VelmoEngine::BoxCollider> rootCollider;
    Ref<ItemCatalog> catalog;
};

} // namespace Game::Tests
