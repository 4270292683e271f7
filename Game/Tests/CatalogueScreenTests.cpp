// The catalogue screen on the real engine: the unlock rules and the three selections (locked entries, the switch,
// duplicates, drags, the shop's towers), the touch-then-release flow with a scripted button, the open finishing on
// the delayed call or the clip's end, the refused closes; and the catalogue panel's item slot.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Menu/ItemSlot.h"
#include "Game/Screens/Menu/ScreenController.h"
#include "Game/Screens/Menu/TouchDragController.h"
#include "Game/Screens/Shop/CatalogList.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Rendering/Texture.h"

#include <string>
#include <vector>

namespace catalogue_screen_tests {

using Game::CatalogueEntry;
using Game::GameManager;
using Game::ScreenController;
using managed::Ref;
using VelmoEngine::GameObject;
namespace ec = VelmoEngine::EngineCall;
namespace GS = Game::GameStrings;

// The scripted input button and the panel clip's play state.
struct Scripted
{
    // Stays true on every frame until a test clears it, unlike a real press, which is reported for
    // one frame.
    bool buttonDown = false;
    bool buttonUp = false;
    bool clipPlaying = false;
};
// One shared state, because the registered engine calls capture nothing and must reach it from
// outside the fixture. It outlives a test, so SetUp resets it.
Scripted& Script()
{
    static Scripted script;
    return script;
}

// Lets a table row or a loop name which of the three selections it drives, through Touch and
// Selected.
enum class List
{
    A,
    B,
    Catalogue
};

class CatalogueScreenTest : public Game::Tests::GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        Script() = Scripted();
        // A static that outlives the fixture. It is cleared here and again in TearDown, so a test
        // that sets it cannot unlock entries for another.
        GameManager::unlockAll = false;
        ec::RegisterEngineCall(ec::Input_GetButtonDown, [](const managed::String*) { return Script().buttonDown; });
        ec::RegisterEngineCall(ec::Input_GetButtonUp, [](const managed::String*) { return Script().buttonUp; });
        screenObject = MakeGameObject("Catalogue");
        Add<Game::AdviceManager>(screenObject);
        screen = Add<ScreenController>(screenObject);
        drag = Make<Game::TouchDragController>("View");
        panel = MakeGameObject("Panel");
        markerA = MakeGameObject("MarkerA");
        markerB = MakeGameObject("MarkerB");
        // The screen is off while its references are filled in and on again afterwards, so that
        // enabling it finds the view controller whose drag events it listens to while enabled.
        screen->set_enabled(false);
        screen->viewController = drag;
        screen->panelObject = panel;
        screen->markerA = markerA;
        screen->markerB = markerB;
        // The repeated ids are deliberate: id 2 stands at 1 and 2 here, id 4 at 0 and 1 in the
        // next list, id 5 at 1 and 2 in the catalogue. An index therefore tells which of the
        // duplicates was chosen.
        screen->flagEntriesA = Entries({1, 2, 2});
        screen->flagEntriesB = Entries({4, 4, 5});
        screen->catalogueEntries = Entries({3, 5, 5, 7});
        screen->set_enabled(true);
        Step();  // Start: caches, hides the panel
    }
    void TearDown() override
    {
        GameManager::unlockAll = false;
        GameLevelTest::TearDown();
    }

    // Builds entries that carry an id and nothing else, in the given order, so a position in the
    // id list is the index the screen reports.
    static Ref<ScreenController::EntryList> Entries(const std::vector<int32_t>& ids)
    {
        Ref<ScreenController::EntryList> list = managed::New<ScreenController::EntryList>();
        for (int32_t id : ids)
        {
            Ref<CatalogueEntry> entry = managed::New<CatalogueEntry>();
            entry->entityId = id;
            list->Add(entry);
        }
        return list;
    }

    // Makes a new object on each call. The screen is handed the object and matches it by the
    // entityId of its icon component, so two icons with the same id stand for the same entry.
    Ref<GameObject> Icon(int32_t id)
    {
        Ref<GameObject> go = MakeGameObject("Icon" + std::to_string(id));
        Add<Game::CatalogueIcon>(go)->entityId = id;
        return go;
    }

    // Calls the screen's handler directly, with no input or hit test. Whether the selection is
    // later applied depends on the scripted button or on a call of ApplySelection.
    void Touch(List list, const Ref<GameObject>& icon)
    {
        switch (list)
        {
        case List::A: screen->SelectA(icon); break;
        case List::B: screen->SelectB(icon); break;
        case List::Catalogue: screen->SelectCatalogue(icon); break;
        }
    }

    // The stored key is the prefix followed by the decimal id. A value of 0 turns the flag off
    // again, which table rows use to undo their own change.
    static void SetFlag(std::string_view prefix, int32_t id, int32_t value = 1)
    {
        VelmoEngine::PlayerPrefs::SetInt(managed::String::FromUtf8(std::string(prefix) + std::to_string(id)), value);
    }

    // The selected index of the list (the catalogue's entry index).
    int32_t Selected(List list) const
    {
        switch (list)
        {
        case List::A: return screen->selectedA;
        case List::B: return screen->selectedB;
        case List::Catalogue: return screen->catalogueIndex;
        }
        // Neither an index nor the -1 of no selection, so a list the switch does not handle fails
        // the comparison.
        return -2;
    }

    Ref<GameObject> screenObject;
    Ref<ScreenController> screen;
    Ref<Game::TouchDragController> drag;
    Ref<GameObject> panel;
    Ref<GameObject> markerA;
    Ref<GameObject> markerB;
};

TEST_F(CatalogueScreenTest, SelectionByUnlockRulesAndDuplicates)
{
    // The lists treat a locked entry differently: A and B refuse the touch, while the catalogue
    // still selects it, except for the shop's towers 3 and 7. Under the switch those two are
    // selected like the others.
    struct Case
    {
        const char* name;
        List list;
        int32_t id;
        bool unlockAll;
        // Sets the saved flag of an A or B entry for this row. The code below knows just those two
        // prefixes, so a catalogue row must leave this false.
        bool flagged;
        int32_t selected;  // -1: nothing selected
    };
    // The item catalogue has no unlocked items: every tower is locked (state 0).
    const Case cases[] = {
        {"locked power-up", List::A, 1, false, false, -1},
        {"flagged power-up", List::A, 1, false, true, 0},
        {"later of two power-ups", List::A, 2, false, true, 2},
        {"power-up under the switch", List::A, 2, true, false, 2},
        {"locked enemy", List::B, 5, false, false, -1},
        {"later of two enemies", List::B, 4, false, true, 1},
        {"enemy under the switch", List::B, 5, true, false, 2},
        {"locked tower, not a shop one", List::Catalogue, 5, false, false, 2},
        {"shop tower 3 goes to the shop", List::Catalogue, 3, false, false, -1},
        {"shop tower 7 goes to the shop", List::Catalogue, 7, false, false, -1},
        {"shop tower 3 under the switch", List::Catalogue, 3, true, false, 0},
        {"shop tower 7 under the switch", List::Catalogue, 7, true, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one screen, so the selection and the pending mark of the row before are
        // both put back first.
        screen->ClearSelection();
        screen->selectionPending = false;
        GameManager::unlockAll = c.unlockAll;
        if (c.flagged)
            SetFlag(c.list == List::A ? GS::kCsPowerUpPrefix : GS::kCsEnemyPrefix, c.id);
        Touch(c.list, Icon(c.id));
        EXPECT_EQ(Selected(c.list), c.selected);
        // Left set, the flag would decide later rows: id 2 would be unlocked in the row that is
        // meant to prove the switch.
        if (c.flagged)
            SetFlag(c.list == List::A ? GS::kCsPowerUpPrefix : GS::kCsEnemyPrefix, c.id, 0);
        EXPECT_EQ(screen->selectionPending, c.selected >= 0);
        // The catalogue keeps both a position and an id: touching tower 5 gives index 2 and id 5.
        if (c.list == List::Catalogue)
            EXPECT_EQ(screen->selectedCatalogueId, c.selected >= 0 ? c.id : -1);
    }
}

TEST_F(CatalogueScreenTest, RefusedTouchesAndMissingEntries)
{
    // With everything unlocked, a refusal below must come from the missing icon or the missing
    // entry and not from a lock.
    GameManager::unlockAll = true;
    // No icon on the touched object: nothing.
    screen->SelectA(MakeGameObject("Plain"));
    screen->SelectA(nullptr);
    EXPECT_FALSE(screen->selectionPending);
    // Entities with no entry: the enemy's and the tower's errors, nothing selected.
    screen->SelectB(Icon(9));
    // The enemy's message ends with the id that was not found. The tower's is checked by its text
    // alone.
    EXPECT_TRUE(log.Contains(std::string(GS::kCsNoEnemyEntry) + "9"));
    screen->SelectCatalogue(Icon(9));
    EXPECT_TRUE(log.Contains(std::string(GS::kCsNoTowerEntry)));
    screen->SelectA(Icon(9));
    EXPECT_FALSE(screen->selectionPending);
    EXPECT_EQ(screen->selectedB, -1);
    EXPECT_EQ(screen->catalogueIndex, -1);
    EXPECT_EQ(screen->selectedA, -1);
}

TEST_F(CatalogueScreenTest, SelectedEntryTouchedAgainChangesNothing)
{
    GameManager::unlockAll = true;
    for (List list : {List::A, List::B, List::Catalogue})
    {
        SCOPED_TRACE(static_cast<int>(list));
        // Gives id 2 for list A and id 5 for the other two, each of which has an entry in its
        // list.
        const Ref<GameObject> icon = Icon(5 - (list == List::A ? 3 : 0));
        Touch(list, icon);
        ASSERT_TRUE(screen->selectionPending);
        const int32_t selected = Selected(list);
        // Applying clears the pending mark but keeps the selected index. That index is how the
        // second touch can be recognised as a repeat.
        screen->ApplySelection();
        ASSERT_FALSE(screen->selectionPending);
        Touch(list, icon);
        EXPECT_FALSE(screen->selectionPending) << "no second card";
        EXPECT_EQ(Selected(list), selected);
    }
}

TEST_F(CatalogueScreenTest, DragClearsAndBlocksSelection)
{
    GameManager::unlockAll = true;
    screen->Open();
    screen->SelectA(Icon(1));
    ASSERT_EQ(screen->selectedA, 0);
    // The start of a drag drops the selection made just before it and waits for a release, so
    // lifting the finger after the drag does not count as choosing an entry.
    drag->DragStarted.Raise();
    EXPECT_TRUE(screen->isDragging);
    EXPECT_TRUE(screen->awaitingRelease);
    EXPECT_EQ(screen->selectedA, -1);
    EXPECT_FALSE(screen->selectionPending);
    // A touch during the drag selects nothing; the release after it opens nothing.
    for (List list : {List::A, List::B, List::Catalogue})
        Touch(list, Icon(5));
    EXPECT_FALSE(screen->selectionPending);
    Script().buttonUp = true;
    Step();
    EXPECT_EQ(screen->selectedA, -1);
    EXPECT_EQ(screen->selectedB, -1);
    EXPECT_EQ(screen->catalogueIndex, -1);
    // The end of the view's movement, not the button's release, is what ends the drag for the
    // screen.
    drag->Settled.Raise();
    EXPECT_FALSE(screen->isDragging);
    // Disabled, the screen no longer hears the drags.
    screen->set_enabled(false);
    // isDragging was false just before, so it would turn true here if the screen were still
    // subscribed.
    drag->DragStarted.Raise();
    EXPECT_FALSE(screen->isDragging);
}

TEST_F(CatalogueScreenTest, TouchThenReleaseAppliesOnce)
{
    GameManager::unlockAll = true;
    screen->Open();
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_TRUE(screen->isInteractive);
    // Opening leaves the screen waiting, and a new press has to end that wait before a release can
    // apply a selection.
    EXPECT_TRUE(screen->awaitingRelease);
    // The button going down ends the wait for a release.
    Script().buttonDown = true;
    Step();
    EXPECT_FALSE(screen->awaitingRelease);
    // Clears the press, so that the next frame has neither button event and shows that a selection
    // alone applies nothing.
    Script() = Scripted();
    screen->SelectB(Icon(4));
    Step();
    EXPECT_TRUE(screen->selectionPending) << "no release yet";
    Script().buttonUp = true;
    Step();
    EXPECT_FALSE(screen->selectionPending);
    // Applying starts the wait again, so a release that is still reported on the next frame is not
    // taken twice.
    EXPECT_TRUE(screen->awaitingRelease);
    EXPECT_EQ(screen->selectedB, 1);
    // Closed, the screen is no longer interactive: nothing more is applied.
    screen->Close();
    EXPECT_FALSE(screen->isInteractive);
    EXPECT_EQ(screen->selectedB, -1);
    screen->SelectA(Icon(1));
    // The scripted release is still on from above, so this frame would apply the selection if the
    // closed screen still listened.
    Step();
    EXPECT_TRUE(screen->selectionPending);
    // The panel goes 0.6 s after the close.
    Step(20);
    // Frames are 1/30 s, so these 20 and the one before make 0.7 s, past the 0.6 s delay.
    EXPECT_FALSE(panel->get_activeSelf());
}

TEST_F(CatalogueScreenTest, OpenFinishesOnClipEndOrDelayedCall)
{
    // No clip on the animated object: the first frame finishes the open.
    screen->Open();
    // Open alone does not finish anything: the check for the clip's end runs in a later frame.
    EXPECT_TRUE(screen->isOpening);
    Step();
    EXPECT_FALSE(screen->isOpening);
    EXPECT_TRUE(screen->openFinished);

    // A clip that plays on: the delayed call after 0.6 s finishes it.
    Ref<GameObject> animated = MakeGameObject("Animated");
    Ref<VelmoEngine::Animation> animation = Add<VelmoEngine::Animation>(animated);
    ASSERT_TRUE(animation);
    // The play state comes from the script, and Play just reports success, so a test decides by
    // itself when the clip ends.
    ec::RegisterEngineCall(ec::Animation_get_isPlaying, [](managed::Object*) { return Script().clipPlaying; });
    ec::RegisterEngineCall(ec::Animation_Play, [](managed::Object*, const managed::String*, int32_t) { return true; });
    Script().clipPlaying = true;
    screen->animatedObject = animated;
    screen->Close();
    // 20 frames are about 0.67 s, which lets the delayed hiding of this close run out before the
    // screen is opened again.
    Step(20);
    screen->Open();
    // 10 frames are about 0.33 s, short of the 0.6 s. The 10 after them bring the total to 0.67 s,
    // so the delayed call falls between the two checks.
    Step(10);
    EXPECT_TRUE(screen->isOpening) << "the clip plays on";
    Step(10);
    EXPECT_FALSE(screen->isOpening);
    EXPECT_TRUE(screen->openFinished);

    // The clip ends before the delayed call: its end finishes the open.
    screen->Close();
    Step(20);
    screen->Open();
    // About 0.1 s, far too early for the delayed call, so the finish that follows can come from
    // nothing but the clip's end.
    Step(3);
    EXPECT_TRUE(screen->isOpening);
    Script().clipPlaying = false;
    Step();
    EXPECT_FALSE(screen->isOpening);
    // The clip is set playing again and time runs past the moment of the delayed call, to show
    // that the open stays finished either way.
    Script().clipPlaying = true;
    Step(20);
    EXPECT_TRUE(screen->openFinished);
    EXPECT_FALSE(screen->isOpening);
}

TEST_F(CatalogueScreenTest, CloseForModeRefusals)
{
    struct Case
    {
        const char* name;
        bool dragging;
        bool awaitingRelease;
        bool opening;
        bool closes;
    };
    const Case cases[] = {
        {"dragging", true, false, false, false},
        {"awaiting the release", false, true, false, false},
        {"still opening", false, false, true, false},
        {"at rest", false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen->Open();
        // No clip is set in this test, so one frame finishes the open and the row starts from a
        // settled screen.
        Step();
        screen->SetMode2();
        // All three marks are overwritten, so that each refusing row has exactly one reason to
        // refuse, whatever Open left behind.
        screen->isDragging = c.dragging;
        screen->awaitingRelease = c.awaitingRelease;
        screen->isOpening = c.opening;
        screen->CloseForMode();
        EXPECT_EQ(screen->isInteractive, !c.closes);
        // A close resets the mode to -1. A refused one must leave the mode 2 set above.
        EXPECT_EQ(screen->mode, c.closes ? -1 : 2);
    }
    // Without the checks.
    screen->Open();
    screen->SetMode1();
    // No frame has run since Open, so the screen is still opening and waiting for a release.
    // CloseForMode would refuse here, and this call closes all the same.
    screen->CloseAndFollowUp();
    EXPECT_FALSE(screen->isInteractive);
    EXPECT_EQ(screen->mode, -1);
}

TEST_F(CatalogueScreenTest, IconsAndMarkersFollowTheRules)
{
    // Tower 3 and 7 locked: their markers show; the switch unlocks the icons but not the shop's markers.
    for (bool unlockAll : {false, true})
    {
        SCOPED_TRACE(unlockAll);
        GameManager::unlockAll = unlockAll;
        // The first pass starts with the markers shown and the second with them hidden, so the
        // refresh must both leave them on and turn them on.
        markerA->SetActive(!unlockAll);
        markerB->SetActive(!unlockAll);
        screen->RefreshIcons();
        EXPECT_TRUE(markerA->get_activeSelf());
        EXPECT_TRUE(markerB->get_activeSelf());
        EXPECT_EQ(screen->IsCatalogueUnlocked(5), unlockAll);
        EXPECT_EQ(screen->IsUnlockedA(1), unlockAll);
        EXPECT_EQ(screen->IsUnlockedB(4), unlockAll);
    }
    GameManager::unlockAll = false;
    // With the switch off, the saved flags alone decide: A's flag for id 1 must not unlock id 2,
    // nor id 1 among the enemies.
    SetFlag(GS::kCsPowerUpPrefix, 1);
    SetFlag(GS::kCsEnemyPrefix, 4);
    EXPECT_TRUE(screen->IsUnlockedA(1));
    EXPECT_FALSE(screen->IsUnlockedA(2));
    EXPECT_TRUE(screen->IsUnlockedB(4));
    EXPECT_FALSE(screen->IsUnlockedB(1)) << "the enemy's own prefix";
}

TEST_F(CatalogueScreenTest, LookupsSaveAndRestore)
{
    // Lookups give the last of the duplicates: id 4 is found at index 1, and tower 5 below at
    // index 2.
    EXPECT_EQ(screen->FindEntryB(4).Get(), (*screen->flagEntriesB)[1].Get());
    EXPECT_FALSE(screen->FindEntryB(9));
    EXPECT_EQ(screen->FindCatalogueEntry(5).Get(), (*screen->catalogueEntries)[2].Get());
    EXPECT_FALSE(screen->FindCatalogueEntry(1));
    GameManager::unlockAll = true;
    screen->SelectA(Icon(2));
    EXPECT_EQ(screen->SelectedAId(), 2);
    screen->SaveSelection();
    // Selecting in one list clears the others, so A's id falls to -1. Restoring works the other
    // way: it brings back A's 2 and drops the catalogue's 5.
    screen->SelectCatalogue(Icon(5));
    EXPECT_EQ(screen->SelectedAId(), -1);
    screen->RestoreSelection();
    EXPECT_EQ(screen->SelectedAId(), 2);
    EXPECT_EQ(screen->selectedCatalogueId, -1);
    // The support object is made once.
    EXPECT_TRUE(GameObject::Find(managed::String::FromUtf8(GS::kCsSupportName)));
    EXPECT_FLOAT_EQ(ScreenController::enemyRatingMax, 10.0f);
    EXPECT_FLOAT_EQ(ScreenController::towerRatingScale, 1.8f);
}

class ItemSlotTest : public Game::Tests::GameLevelTest
{
};

TEST_F(ItemSlotTest, EmptyAvailableAndLocked)
{
    Ref<Game::CatalogList> owner = Make<Game::CatalogList>("Owner");
    owner->availableItems = managed::New<Game::CatalogList::IndexList>();
    owner->availableItems->Add(-1);
    owner->availableItems->Add(2);
    // Three places with just index 2 filled. Item 1 is inside the array but not offered, and item
    // 7 lies past its end, so the two locked rows cover both cases.
    owner->iconTextures = Game::CatalogList::TextureArray::Create(3);
    const Ref<VelmoEngine::Texture> icon = VelmoEngine::Texture2D::Create(2, 2);
    (*owner->iconTextures)[2] = icon;
    owner->lockedTexture = VelmoEngine::Texture2D::Create(4, 4);
    Ref<GameObject> slotObject = MakeGameObject("Slot");
    Ref<Game::ItemSlot> slot = Add<Game::ItemSlot>(slotObject);
    Ref<GameObject> content = MakeGameObject("Content");
    slot->contentObject = content;
    slot->ownerPanel = owner;
    // The sprite sits on the slot's own object and not on the content, so it keeps showing the
    // locked texture while the content is switched off.
    slot->iconSprite = Add<Game::MeshSpriteBase>(slotObject);

    struct Case
    {
        const char* name;
        int32_t index;
        bool locked;
        bool contentActive;
        bool lockedLook;  // else the icon, unless empty
    };
    const Case cases[] = {
        {"empty, whatever the list holds", -1, false, true, false},
        {"offered", 2, false, true, false},
        {"not offered", 1, true, false, true},
        {"past the icons", 7, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        content->SetActive(false);
        // Starts from the opposite of the expected answer, so a row passes only if SetItem writes
        // the state itself.
        slot->isLocked = !c.locked;
        slot->SetItem(c.index);
        EXPECT_EQ(slot->itemIndex, c.index);
        EXPECT_EQ(slot->IsLocked(), c.locked);
        EXPECT_EQ(content->get_activeSelf(), c.contentActive);
        // Textures are compared by identity. The empty slot expects neither, so its texture is
        // left unchecked.
        if (c.lockedLook)
            EXPECT_EQ(slot->iconSprite->texture.Get(), owner->lockedTexture.Get());
        else if (c.index >= 0)
            EXPECT_EQ(slot->iconSprite->texture.Get(), icon.Get());
    }
    slot->SetItem(2);
    // Item 2 is offered, so SetItem has just switched the content on and this call is what turns
    // it off.
    slot->HideAvailable();
    EXPECT_FALSE(content->get_activeSelf());
    // No owner: every index is locked.
    slot->ownerPanel = nullptr;
    // The same index was unlocked a moment ago, so the lock comes from the missing owner.
    slot->SetItem(2);
    EXPECT_TRUE(slot->IsLocked());
}

} // namespace catalogue_screen_tests
