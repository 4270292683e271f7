// The advice windows: one state table from Hidden to Hidden, the OK and cancel slots, the deferred requests, the
// passive kinds, a kind without an entry, the quantity picker and the cards.
#include "Game/Screens/Tests/AdviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace advice_tests {

using managed::Ref;
using Game::AdviceKind;
using Game::AdviceManager;

// The class is empty, so State, Step, ToShown, ToHidden and the logging callbacks come from the
// base fixture or its header. googletest builds a new fixture for each TEST_F, but the rows of a
// table loop share one, which is why each row hides its window before the next begins.
class AdviceWindowTest : public Game::Tests::AdviceTest
{
};

// calls->seen is the ordered log of this cycle: "opening" at the request, "okA" at the press and
// "closed" when the window has hidden. Comparing the whole vector at each stage also catches an
// event that comes too early or twice.
TEST_F(AdviceWindowTest, ANoticeGoesFromHiddenThroughEveryStateBackToHidden)
{
    EXPECT_EQ(State(), "Hidden");
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::None);
    EXPECT_FALSE(root->get_activeSelf());

    // The request activates the root and fills in the title and body before any frame has run;
    // only the animation waits. That is why everything down to the log check can be read without a
    // Step.
    advice->ShowNotice(Str("Title"), Str("Body"), Ok());
    EXPECT_EQ(State(), "Prepared");
    EXPECT_TRUE(root->get_activeSelf());
    EXPECT_EQ(TitleShown(), "Title");
    EXPECT_EQ(BodyShown(), "Body");
    const Ref<VelmoEngine::GameObject> object = ObjectOf(AdviceKind::Notice);
    EXPECT_TRUE(object->get_activeSelf());
    EXPECT_EQ(object->get_transform()->get_parent().Get(), advice->defaultWindow->get_transform().Get());
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"opening"}));

    // Two frames counted, the show clip on the third.
    Step(2);
    EXPECT_EQ(State(), "Prepared");
    EXPECT_FALSE(IsPlaying(AdviceKind::Notice, true));
    Step();
    EXPECT_EQ(State(), "Showing");
    EXPECT_TRUE(IsPlaying(AdviceKind::Notice, true));
    EXPECT_FALSE(CollidersOn(advice->defaultWindow)) << "nothing pressable while it animates";

    // The extra 0.05 s takes the clock past the end of the clip, so the check does not depend on a
    // frame landing exactly on kShow. The waits on kHide use the same margin.
    StepGame(kShow + 0.05);
    EXPECT_EQ(State(), "Shown");
    EXPECT_TRUE(CollidersOn(advice->defaultWindow));

    advice->OnOkPressed();
    EXPECT_EQ(State(), "Hiding");
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"opening", "okA"})) << "the callback right after the hide starts";
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Notice) << "the closing window's kind until it has hidden";

    // The kind, the root and the "closed" event change together at the end of the hide, not at the
    // press, so the window counts as open for the whole closing animation.
    StepGame(kHide + 0.05);
    EXPECT_EQ(State(), "Hidden");
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::None);
    EXPECT_FALSE(root->get_activeSelf());
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"opening", "okA", "closed"}));
    EXPECT_FLOAT_EQ(advice->GetHideDuration(), kHide);
}

// OK and cancel each have a current slot and a pending slot. With two requests and no press
// between them, the first window's callback stays current and the second's goes to pending. A
// press runs the current callback and moves up the pending one of its own kind.
TEST_F(AdviceWindowTest, TheOkAndCancelSlotsKeepTheEarlierCallbackFirst)
{
    // The four Left flags tell which slots still hold a callback just after the press on window B.
    struct Row
    {
        const char* name;
        bool question;  // a question (OK and cancel) twice, else a notice twice
        bool pressOk;
        std::vector<std::string> seen;
        bool okLeft, pendingOkLeft, cancelLeft, pendingCancelLeft;
    };
    const std::vector<Row> rows = {
        // The next OK runs the earlier window's callback and makes the later one current.
        {"notice, notice, OK", false, true, {"okA"}, true, false, false, false},
        // OK clears the cancel and pending cancel slots without calling them.
        {"question, question, OK", true, true, {"okA"}, true, false, false, false},
        // Cancel clears OK and pending OK without calling them; the pending cancel moves up.
        {"question, question, cancel", true, false, {"cancelA"}, false, false, true, false},
    };
    // The first row traced: A puts okA in the current slot and B puts okB in pending. OK on window
    // B logs okA, moves okB to current and leaves pending empty. OK on window C then logs okB.
    for (const Row& row : rows)
    {
        calls->seen.clear();
        if (row.question)
            advice->ShowQuestion(Str("A"), Str(""), Ok(), Cancel());
        else
            advice->ShowNotice(Str("A"), Str(""), Ok());
        // The second request has to arrive in Shown, where it is taken at once. In Showing or
        // Hiding it would be held back, and the Prepared check below would fail.
        ToShown();
        // A failed ASSERT leaves the whole test, not just this row; the rows after it would start
        // from a window in the wrong state.
        ASSERT_EQ(State(), "Shown") << row.name;
        // A request while Shown: new content at once, animated in again two frames later.
        if (row.question)
            advice->ShowQuestion(Str("B"), Str(""), OkB(), CancelB());
        else
            advice->ShowNotice(Str("B"), Str(""), OkB());
        EXPECT_EQ(State(), "Prepared") << row.name;
        EXPECT_EQ(TitleShown(), "B") << row.name;
        Step(3);
        EXPECT_EQ(State(), "Showing") << row.name;
        StepGame(kShow + 0.05);
        // B's own "opening" entry is dropped here, so row.seen has to list only what the press
        // itself causes.
        calls->seen.clear();
        row.pressOk ? advice->OnOkPressed() : advice->OnCancelPressed();
        EXPECT_EQ(calls->seen, row.seen) << row.name;
        EXPECT_EQ(static_cast<bool>(advice->okCallback), row.okLeft) << row.name;
        EXPECT_EQ(static_cast<bool>(advice->pendingOk), row.pendingOkLeft) << row.name;
        EXPECT_EQ(static_cast<bool>(advice->cancelCallback), row.cancelLeft) << row.name;
        EXPECT_EQ(static_cast<bool>(advice->pendingCancel), row.pendingCancelLeft) << row.name;
        ToHidden();
        ASSERT_EQ(State(), "Hidden") << row.name;
        // What moved up runs at the next press of its kind.
        calls->seen.clear();
        // An info window brings no callback of its own, so whatever its press runs must be the one
        // that moved up from window B.
        advice->ShowInfo(Str("C"), Str(""));
        ToShown();
        calls->seen.clear();
        row.pressOk ? advice->OnOkPressed() : advice->OnCancelPressed();
        // This has to be an ASSERT because front() on an empty vector is undefined.
        ASSERT_FALSE(calls->seen.empty()) << row.name;
        EXPECT_EQ(calls->seen.front(), row.pressOk ? "okB" : "cancelB") << row.name;
        ToHidden();
        // Slots outlive their window. A callback left over here would stay in front of the next
        // row's A and run in its place.
        advice->okCallback = nullptr;
        advice->cancelCallback = nullptr;
    }
}

// Requests made in Showing or Hiding are held and leave the open window's kind and text alone.
// They are made again when the animation is over, with the same arguments, as the title and body
// checks show.
TEST_F(AdviceWindowTest, ARequestWhileShowingOrHidingIsMadeAgainOnceTheWindowIsIdle)
{
    advice->ShowNotice(Str("First"), Str(""), Ok());
    // Three frames are the two counted ones plus the one that starts the show clip, so this is the
    // earliest moment the window is in Showing.
    Step(3);
    ASSERT_EQ(State(), "Showing");
    advice->ShowQuestion(Str("Second"), Str("Asked"), OkB(), Cancel());
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Notice) << "waits while the window animates";
    EXPECT_EQ(TitleShown(), "First");
    // The 60 frame limit turns a request that is never made again into a failed check below
    // instead of an endless loop.
    for (int i = 0; i < 60 && advice->GetCurrentKind() == AdviceKind::Notice; ++i)
    {
        EXPECT_TRUE(advice->busy || State() == "Shown") << "made again only once the window is idle";
        Step();
    }
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Question);
    EXPECT_EQ(State(), "Prepared");
    EXPECT_EQ(TitleShown(), "Second");
    EXPECT_EQ(BodyShown(), "Asked");
    // The question's OK goes to pending behind the notice's OK, but its cancel goes straight to
    // the current slot, as the notice had brought none.
    EXPECT_TRUE(advice->okCallback && advice->pendingOk && advice->cancelCallback) << "the earlier OK stays first";

    // A request from a callback, made while the window hides, opens after the hide.
    ToShown();
    calls->seen.clear();
    advice->OnCancelPressed();
    // The cancel press has already started the hide, so this request is held just as one made
    // inside the callback would be.
    advice->ShowInfo(Str("Third"), Str(""));
    EXPECT_EQ(State(), "Hiding");
    // The wait is a little longer than the hide, which leaves frames for the held request to be
    // made. In the log "closed" must come before "opening": the old window finishes before the new
    // one begins.
    StepGame(kHide + 0.1);
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"cancelA", "closed", "opening"}));
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Info);
    EXPECT_EQ(TitleShown(), "Third");
}

// Held requests are not merged: each one is prepared in turn and raises its own "opening", and the
// later one overwrites the kind and text of the earlier. Their callbacks still queue in the order
// of the requests.
TEST_F(AdviceWindowTest, SeveralWaitingRequestsResumeInOneFrameAndTheLastOneIsSeen)
{
    advice->ShowNotice(Str("First"), Str(""), Ok());
    Step(3);
    ASSERT_EQ(State(), "Showing");
    calls->seen.clear();
    advice->ShowInfo(Str("Second"), Str(""));
    advice->ShowNotice(Str("Third"), Str(""), OkB());
    EXPECT_TRUE(calls->seen.empty());
    // The third request is a notice like the first, so the kind alone could not tell them apart
    // and the title is compared too.
    for (int i = 0; i < 60 && advice->GetCurrentKind() == AdviceKind::Notice && TitleShown() == "First"; ++i)
        Step();
    // The loop stops at the first frame in which the content changes. If the requests resumed in
    // separate frames, it would stop on the info window with a single "opening" in the log.
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"opening", "opening"})) << "both prepared, in one frame";
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Notice);
    EXPECT_EQ(TitleShown(), "Third");
    EXPECT_EQ(State(), "Prepared");
    ToShown();
    calls->seen.clear();
    advice->OnOkPressed();
    // The info window added no OK, so the slots held okA and then okB. This press runs okA and
    // moves okB up.
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"okA"}));
    EXPECT_TRUE(advice->okCallback) << "the later OK waits its turn";
}

// Close has to cancel the counted delay as well as start the hide; otherwise the show clip would
// start on a window that is closing or already hidden.
TEST_F(AdviceWindowTest, CloseDuringTheTwoFrameDelayHidesWithoutEverShowing)
{
    advice->ShowNotice(Str("T"), Str(""), nullptr);
    Step();
    advice->Close();
    EXPECT_EQ(State(), "Hiding");
    EXPECT_TRUE(IsPlaying(AdviceKind::Notice, false));
    // The flag is checked in every frame of the hide, since a show clip started halfway through
    // could be missed by a look at the end state alone.
    for (int i = 0; i < 30 && State() != "Hidden"; ++i)
    {
        Step();
        EXPECT_FALSE(advice->showStarted);
    }
    EXPECT_EQ(State(), "Hidden");
    // Five more frames exceed the three a request needs to reach its show clip, so a delay still
    // counting after the hide would be caught here.
    Step(5);
    EXPECT_FALSE(advice->showStarted);
    EXPECT_FALSE(IsPlaying(AdviceKind::Notice, true));
    // Close while Hidden does nothing.
    calls->seen.clear();
    advice->Close();
    EXPECT_EQ(State(), "Hidden");
    EXPECT_TRUE(calls->seen.empty());
}

// Every kind through its show request: the variant it sits in, the clip that animates it, and whether the root
// blocks the scene behind.
TEST_F(AdviceWindowTest, EachKindUsesItsVariantAndOnlyTheCardsWithoutCallbackLeaveTheSceneTouchable)
{
    // Records with nothing filled in are enough, because this test looks at windows, clips and
    // colliders and not at card contents.
    const Ref<Game::EnemyCardRecord> enemy = managed::New<Game::EnemyCardRecord>();
    const Ref<Game::TowerCardRecord> tower = managed::New<Game::TowerCardRecord>();
    const Ref<Game::PowerUpCardRecord> powerUp = managed::New<Game::PowerUpCardRecord>();
    // variant is the object the window must be parented to while open, and modal is whether the
    // root's collider is on.
    struct Row
    {
        AdviceKind kind;
        Ref<VelmoEngine::GameObject> variant;
        bool modal;
    };
    // For tower and enemy cards the callback decides the kind: with one the card is modal in the
    // card window, without one it is the passive kind in the passive window. The power-up card is
    // not modal even though its row passes an OK callback.
    const std::vector<Row> rows = {
        {AdviceKind::Question, advice->defaultWindow, true},
        {AdviceKind::Notice, advice->defaultWindow, true},
        {AdviceKind::Info, advice->defaultWindow, true},
        {AdviceKind::QuantityChoice, advice->defaultWindow, true},
        {AdviceKind::CaptionedPicture, advice->defaultWindow, true},
        {AdviceKind::Confirmation, advice->confirmationWindow, true},
        {AdviceKind::NumberedPicture, advice->defaultWindow, true},
        {AdviceKind::EnemyCard, advice->cardWindow, true},
        {AdviceKind::TowerCard, advice->cardWindow, true},
        {AdviceKind::PowerUpCard, advice->powerUpWindow, false},
        {AdviceKind::PictureNotice, advice->defaultWindow, true},
        {AdviceKind::TowerCardPassive, advice->passiveCardWindow, false},
        {AdviceKind::EnemyCardPassive, advice->passiveCardWindow, false},
    };
    for (const Row& row : rows)
    {
        const int32_t k = static_cast<int32_t>(row.kind);
        switch (row.kind)
        {
        case AdviceKind::Question: advice->ShowQuestion(Str("q"), Str(""), Ok(), Cancel()); break;
        case AdviceKind::Notice: advice->ShowNotice(Str("n"), Str(""), Ok()); break;
        case AdviceKind::Info: advice->ShowInfo(Str("i"), Str("")); break;
        case AdviceKind::QuantityChoice:
            advice->ShowQuantityChoice(Str("c"), Str(""), Chosen(), Cancel(), 1, 1, 3, nullptr, 5);
            break;
        case AdviceKind::CaptionedPicture:
            advice->ShowCaptionedPicture(Str("p"), Str("cap"), Str(""), Ok(), nullptr, 0.7f, 0.4f);
            break;
        case AdviceKind::Confirmation: advice->ShowConfirmation(Str("sure?"), Ok(), Cancel()); break;
        case AdviceKind::NumberedPicture:
            advice->ShowNumberedPicture(Str("n"), 7, Str(""), Ok(), Cancel(), nullptr, 0.7f, 0.4f);
            break;
        case AdviceKind::EnemyCard: advice->ShowEnemyCard(enemy, Ok()); break;
        case AdviceKind::TowerCard: advice->ShowTowerCard(tower, Ok()); break;
        case AdviceKind::PowerUpCard: advice->ShowPowerUpCard(powerUp, Ok()); break;
        case AdviceKind::PictureNotice: advice->ShowPictureNotice(Str("p"), Str(""), Ok(), nullptr); break;
        // This is the same request as for TowerCard; only the null callback makes it the passive
        // kind. The enemy card works the same way.
        case AdviceKind::TowerCardPassive: advice->ShowTowerCard(tower, nullptr); break;
        case AdviceKind::EnemyCardPassive: advice->ShowEnemyCard(enemy, nullptr); break;
        default: break;
        }
        EXPECT_EQ(advice->GetCurrentKind(), row.kind) << k;
        EXPECT_TRUE(advice->IsShowingKind(row.kind)) << k;
        EXPECT_EQ(rootCollider->get_enabled(), row.modal) << k;
        // Opening moves the kind's object under its variant's transform, so the parent tells which
        // window frame is in use.
        EXPECT_EQ(ObjectOf(row.kind)->get_transform()->get_parent().Get(), row.variant->get_transform().Get()) << k;
        Step(3);
        EXPECT_TRUE(IsPlaying(row.kind, true)) << k;
        if (row.kind == AdviceKind::Confirmation)
        {
            // The extra object plays a show clip of its own, started in the same three frames as
            // the window's clip.
            EXPECT_TRUE(advice->confirmationExtra->GetComponent<VelmoEngine::Animation>()->IsPlaying(
                Str(Game::ScreenTexts::kAdviceExtraShowClip)));
            EXPECT_EQ(advice->confirmationExtra->get_transform()->get_parent().Get(), root->get_transform().Get())
                << "the extra object is shown but never moved into the window";
        }
        StepGame(kShow + 0.05);
        advice->Close();
        EXPECT_TRUE(IsPlaying(row.kind, false)) << k;
        ToHidden();
        ASSERT_EQ(State(), "Hidden") << k;
        // Close is not a press, so callbacks may still sit in the slots. They are emptied here
        // because an old one would stand in front of the next row's.
        advice->okCallback = advice->cancelCallback = advice->pendingOk = advice->pendingCancel = nullptr;
        advice->quantityCallback = nullptr;
    }
}

// The lookup of the entry must come before any change to the manager. A request that fails it may
// not touch the state, texts, slots or events of the window that is open.
TEST_F(AdviceWindowTest, AKindWithoutAnEntryLogsOneErrorAndOpensNothing)
{
    // The listed kinds are the ones left without an entry: requests for them fail below, while the
    // notice still opens.
    MakeAdvice({AdviceKind::Info, AdviceKind::EnemyCard});
    advice->ShowNotice(Str("Kept"), Str(""), Ok());
    ToShown();
    calls->seen.clear();
    log.Clear();
    advice->ShowInfo(Str("Lost"), Str(""));
    EXPECT_EQ(log.Count(), 1u);
    // The error text ends with the number of the kind, 2 for Info here and 7 for EnemyCard below.
    EXPECT_TRUE(log.Contains(std::string(Game::ScreenTexts::kAdviceNoEntryError) + "2"));
    EXPECT_EQ(State(), "Shown");
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Notice);
    EXPECT_EQ(TitleShown(), "Kept");
    EXPECT_TRUE(calls->seen.empty()) << "no Opening either";

    // A card of a kind without an entry: the same, its fields untouched.
    log.Clear();
    const Ref<Game::EnemyCardRecord> enemy = managed::New<Game::EnemyCardRecord>();
    // The value 30 is a marker: if the card were filled before the entry is looked up, the text
    // checked below would read "30".
    enemy->firstValue = 30;
    advice->ShowEnemyCard(enemy, Ok());
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains(std::string(Game::ScreenTexts::kAdviceNoEntryError) + "7"));
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Notice);
    EXPECT_NE(Utf8(advice->enemyValueText1->get_Text()), "30");
    // The refused card's OK must not queue behind the notice's OK, or it would run at the press of
    // some later window.
    EXPECT_FALSE(advice->pendingOk);

    // From Hidden too: nothing opens.
    advice->OnOkPressed();
    ToHidden();
    log.Clear();
    advice->ShowInfo(Str("Lost"), Str(""));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(State(), "Hidden");
    EXPECT_FALSE(root->get_activeSelf());
}

// The quantity starts at the given value and moves by one per press. A button is active only while
// a step in its direction is possible, so at a limit the matching button disappears.
TEST_F(AdviceWindowTest, TheQuantityPickerStepsBetweenItsLimitsAndOkReportsTheQuantity)
{
    struct Row
    {
        int32_t start, minimum, maximum;
        std::string presses;  // + and -
        int32_t quantity;
        bool plus, minus;     // the buttons active after the presses
    };
    const std::vector<Row> rows = {
        {2, 1, 3, "", 2, true, true},
        // At maximum - 1 one increase reaches the maximum: plus hidden, minus shown.
        {2, 1, 3, "+", 3, false, true},
        {1, 1, 3, "", 1, true, false},
        {2, 1, 3, "--", 1, true, false},
        // Start = minimum = maximum: neither button.
        {4, 4, 4, "", 4, false, false},
    };
    for (const Row& row : rows)
    {
        const std::string name = std::to_string(row.start) + " in " + std::to_string(row.minimum) + ".." +
                                 std::to_string(row.maximum) + " after '" + row.presses + "'";
        // Both buttons are switched on first, so a button found hidden was hidden by this row's
        // request or presses and not left over from the row before.
        advice->plusButton->SetActive(true);
        advice->minusButton->SetActive(true);
        calls->seen.clear();
        advice->ShowQuantityChoice(Str("How many?"), Str(""), Chosen(), Cancel(), row.start, row.minimum, row.maximum,
                                   nullptr, 25);
        ToShown();
        calls->seen.clear();
        for (char press : row.presses)
            press == '+' ? advice->IncreaseQuantity() : advice->DecreaseQuantity();
        EXPECT_EQ(advice->quantity, row.quantity) << name;
        EXPECT_EQ(advice->plusButton->get_activeSelf(), row.plus) << name;
        EXPECT_EQ(advice->minusButton->get_activeSelf(), row.minus) << name;
        EXPECT_EQ(Utf8(advice->quantityText->get_Text()), std::to_string(row.quantity) + "x") << name;
        // The number shown is the quantity times the last argument of the request, 25: a quantity
        // of 2 gives "50" and 3 gives "75".
        EXPECT_EQ(Utf8(advice->numberText->get_Text()), std::to_string(row.quantity * 25)) << name;
        advice->OnOkPressed();
        // In this window OK goes to the quantity callback, which receives the chosen number. The
        // cancel callback is dropped by the same press, so it cannot run in a later window.
        EXPECT_EQ(calls->seen, (std::vector<std::string>{"chosen " + std::to_string(row.quantity)})) << name;
        EXPECT_FALSE(advice->cancelCallback) << name;
        ToHidden();
    }

    // Cancel drops the quantity callback.
    calls->seen.clear();
    advice->ShowQuantityChoice(Str("How many?"), Str(""), Chosen(), Cancel(), 2, 1, 3, nullptr, 25);
    ToShown();
    calls->seen.clear();
    advice->OnCancelPressed();
    EXPECT_EQ(calls->seen, (std::vector<std::string>{"cancelA"}));
    EXPECT_FALSE(advice->quantityCallback);
}

// The card's texts, bars and icons are set by the request itself, so each row reads them before
// any frame has run and then presses OK while the window is still Prepared.
TEST_F(AdviceWindowTest, TheEnemyCardShowsItsValuesBarsAndAsManyIconsAsFrames)
{
    struct Row
    {
        int32_t secondValue;
        std::vector<int32_t> frames;
        std::string valueText;
        bool mark;
        std::vector<bool> iconsShown;
    };
    // A second value of -1 means there is none: the text is empty and the mark is shown. Zero is a
    // real value and appears as "0". Five frames still light just the three icons checked, and an
    // empty list lights none of them.
    const std::vector<Row> rows = {
        {-1, {4}, "", true, {true, false, false}},
        {12, {4, 6, 8, 9, 10}, "12", false, {true, true, true}},
        {0, {}, "0", false, {false, false, false}},
    };
    for (const Row& row : rows)
    {
        const Ref<Game::EnemyCardRecord> record = managed::New<Game::EnemyCardRecord>();
        record->firstValue = 30;
        record->secondValue = row.secondValue;
        record->firstRating = 4.0f;
        record->secondRating = 0.21f;
        record->pictureFrame = 3;
        record->iconFrames = managed::New<Game::EnemyCardRecord::FrameList>();
        for (int32_t f : row.frames)
            record->iconFrames->Add(f);
        advice->ShowEnemyCard(record, Ok());
        const std::string name = "second value " + std::to_string(row.secondValue);
        EXPECT_EQ(Utf8(advice->enemyValueText1->get_Text()), "30") << name;
        EXPECT_EQ(Utf8(advice->enemyValueText2->get_Text()), row.valueText) << name;
        EXPECT_EQ(advice->enemyNoValueMark->get_gameObject()->get_activeSelf(), row.mark) << name;
        // A bar's x scale is the rating divided by its full value, times 0.5 for a full bar: 4 of
        // 10 gives 0.2 here, and 0.21 of 0.42 gives 0.25 for the second bar.
        EXPECT_FLOAT_EQ(advice->enemyBar1->get_transform()->get_localScale().x, 4.0f / 10.0f * 0.5f) << name;
        EXPECT_FLOAT_EQ(advice->enemyBar2->get_transform()->get_localScale().x, 0.21f / 0.42f * 0.5f) << name;
        for (size_t i = 0; i < row.iconsShown.size(); ++i)
        {
            const Ref<Game::TPSprite> iconSprite = (*advice->enemyIcons)[static_cast<int32_t>(i)];
            EXPECT_EQ(iconSprite->get_gameObject()->get_activeSelf(), row.iconsShown[i]) << name << ", icon " << i;
            // A row can have fewer frames than icons, as the first one has, so row.frames may be
            // indexed only where an icon is expected to show.
            if (row.iconsShown[i])
                EXPECT_EQ(FrameOf(iconSprite), "f" + std::to_string(row.frames[i])) << name << ", icon " << i;
        }
        advice->OnOkPressed();
        ToHidden();
    }
}

// Choosing a level changes the price, range bar, damage, marker and highlight, while the first bar
// stays as the request set it. The level icons keep the frames and scales they get when the card
// opens.
TEST_F(AdviceWindowTest, TowerLevelsShowTheirOwnPriceRangeAndDamageUnderTheBaseRate)
{
    const Ref<Game::TowerCardRecord> record = managed::New<Game::TowerCardRecord>();
    record->catalogueIndex = 0;
    record->iconSet = managed::New<Game::TowerIconSet>();
    record->iconSet->firstFrame = kFirstIconFrame;
    record->iconScales = managed::New<Game::TowerCardRecord::ScaleList>();
    for (float s : {1.0f, 0.9f, 0.8f, 0.7f})
        record->iconScales->Add(s);
    advice->ShowTowerCard(record, Ok(), false);
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::TowerCard);
    EXPECT_EQ(advice->towerRecord.Get(), record.Get());

    // The level icons: frames F, F + 2, F + 3, F + 4 (F + 1 is no level's), scaled by the record.
    const int32_t offsets[4] = {0, 2, 3, 4};
    for (int32_t i = 0; i < 4; ++i)
    {
        const Ref<Game::TPSprite> level = (*advice->towerLevelIcons)[i];
        EXPECT_EQ(FrameOf(level), "f" + std::to_string(kFirstIconFrame + offsets[i])) << i;
        EXPECT_FLOAT_EQ(level->get_transform()->get_localScale().x, (*record->iconScales)[i]) << i;
    }

    struct Row
    {
        int32_t level;
        std::string price;
        float range;
        std::string damage;
    };
    // The last row goes from level 3 back to level 0, to show that the values also follow a step
    // down.
    const std::vector<Row> rows = {
        {0, "100", 0.9f, "10"},
        {1, "150", 1.2f, "15"},
        {2, "200", 1.5f, "20"},
        {3, "300", 1.8f, "30"},
        {0, "100", 0.9f, "10"},
    };
    for (const Row& row : rows)
    {
        // The first row makes no call, so it checks the level the request itself selects. The last
        // row is level 0 too and must select it, hence the comparison of addresses.
        if (row.level > 0 || &row != &rows.front())
            advice->SelectTowerLevel(row.level);
        EXPECT_EQ(advice->selectedLevel, row.level);
        EXPECT_EQ(Utf8(advice->towerPriceText->get_Text()), row.price) << row.level;
        // A range of 1.8 fills the bar: level 0 gives 0.9 / 1.8 * 0.5 = 0.25 and level 3 gives the
        // full 0.5.
        EXPECT_FLOAT_EQ(advice->towerBar2->get_transform()->get_localScale().x, row.range / 1.8f * 0.5f) << row.level;
        EXPECT_EQ(Utf8(advice->towerDamageText->get_Text()), row.damage) << row.level;
        EXPECT_FLOAT_EQ(advice->towerBar1->get_transform()->get_localScale().x, 1.25f / 2.5f * 0.5f)
            << "the first bar keeps the base rate at level " << row.level;
        // The marker follows the level in x, for example 2 for level 2, and stays at y = 3.
        const VelmoEngine::Vector3 marker = advice->towerLevelMarker->get_transform()->get_position();
        EXPECT_FLOAT_EQ(marker.x, static_cast<float>(row.level)) << "under the level's icon";
        EXPECT_FLOAT_EQ(marker.y, 3.0f);
        // The highlight plays on the icon's parent object, while the record's scale sits on the
        // icon itself.
        const Ref<VelmoEngine::Animation> highlight =
            (*advice->towerLevelIcons)[row.level]->get_transform()->get_parent()->get_gameObject()
                ->GetComponent<VelmoEngine::Animation>();
        EXPECT_TRUE(highlight->IsPlaying(Str(Game::ScreenTexts::kAdviceIconGrowClip))) << row.level;
    }

    // The highlight's phases follow each other on the icon timer.
    StepGame(0.15);
    const Ref<VelmoEngine::Animation> highlight =
        (*advice->towerLevelIcons)[0]->get_transform()->get_parent()->get_gameObject()
            ->GetComponent<VelmoEngine::Animation>();
    EXPECT_TRUE(highlight->IsPlaying(Str(Game::ScreenTexts::kAdviceIconPulseClip)));
    StepGame(0.15);
    EXPECT_TRUE(highlight->IsPlaying(Str(Game::ScreenTexts::kAdviceIconSettleClip)));
}

// The caption belongs to the kind's entry and shows the record's number, while the count text
// belongs to the manager and shows how many are held. An OK callback does not make this card
// modal.
TEST_F(AdviceWindowTest, ThePowerUpCardShowsItsCaptionNumberAndPicture)
{
    const Ref<Game::PowerUpCardRecord> record = managed::New<Game::PowerUpCardRecord>();
    record->captionNumber = 3;
    record->powerUpKind = 1;
    advice->ShowPowerUpCard(record, Ok());
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::PowerUpCard);
    EXPECT_EQ(Utf8(EntryOf(AdviceKind::PowerUpCard)->caption->get_Text()), "3");
    EXPECT_EQ(Utf8(advice->powerUpCountText->get_Text()), "0") << "none held";
    EXPECT_FALSE(rootCollider->get_enabled()) << "not modal";
}

// These requests are other ways into the same windows: a dialog opens as a notice, and an
// announcement as a captioned picture with its second string as the caption. Each window is hidden
// again before the next request, so none of them is held back.
TEST_F(AdviceWindowTest, TheGameCoresRequestsOpenTheirWindows)
{
    advice->ShowDialog(Str("Notice"), Str("Read me"), Ok());
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::Notice);
    EXPECT_EQ(TitleShown(), "Notice");
    EXPECT_EQ(advice->shown, AdviceManager::kNothing) << "no record beside the window";
    ToShown();
    advice->OnOkPressed();
    ToHidden();

    advice->ShowAnnouncement(Str("New"), Str("Tower"), Str("It shoots"), Ok(), nullptr, 0.7f, 0.4f);
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::CaptionedPicture);
    EXPECT_EQ(Utf8(EntryOf(AdviceKind::CaptionedPicture)->caption->get_Text()), "Tower");
    EXPECT_EQ(BodyShown(), "It shoots");
    ToShown();
    advice->OnOkPressed();
    ToHidden();

    // The tower card of a catalogue item, modal with its callback.
    advice->ShowTowerCard(0, Ok(), false);
    EXPECT_EQ(advice->GetCurrentKind(), AdviceKind::TowerCard);
    EXPECT_EQ(Utf8(advice->towerPriceText->get_Text()), "100");
    EXPECT_EQ(advice->towerCardItem, 0);
}

} // namespace advice_tests
