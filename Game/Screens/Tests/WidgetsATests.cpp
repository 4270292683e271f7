// The item buttons' panels (ring, row, column), the path mover and the pulsing widgets on the real engine: layouts
// and their measure, the clones, the mover's paths per entry kind with the entry and exit points, its fades and
// tickets, and the chained value tweens of the pulses.
#include "Game/Screens/Tests/WidgetsATestSupport.h"

#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Widgets/AlphaPulse.h"
#include "Game/Screens/Widgets/FadingWidget.h"
#include "Game/Screens/Widgets/PathMover.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Rendering/Texture.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include <cmath>
#include <string>
#include <vector>

namespace widgets_a_tests {

using Game::PathEntryKind;
using Game::PathMover;

// ---- Panels ------------------------------------------------------------------------------------------------------

class MenuPanelTest : public WidgetsTest
{
protected:
    // A holder with the template button (a sprite of the given size at the given place), and the panel object with
    // its container child.
    template <class Panel>
    Ref<Panel> MakePanel(int32_t capacity, float width = 2.0f, float height = 1.0f,
                         Vector3 templateAt = Vector3(7.0f, 3.0f, 4.0f))
    {
        // Returns without stepping the engine, so a test can still set the spacing, count or kinds
        // that the panel uses at its first Step. The members are overwritten by each call: in a
        // loop over cases they refer to the newest panel, while the earlier ones stay in the
        // scene.
        holder = MakeGameObject("Holder");
        const Ref<ve::GameObject> button = MakeChild(holder, "Button");
        button->get_transform()->set_position(templateAt);
        templateButton = Add<ProbeButton>(button);
        // The corners lie at half the size on either side of the origin: a width of 2 gives x from
        // -1 to 1, a height of 1 gives y from -0.5 to 0.5.
        const float w = width / 2.0f;
        const float h = height / 2.0f;
        sprite = Add<Game::MeshSpriteBase>(button);
        if (sprite)
            sprite->vertices = Array({{-w, -h, 0.0f}, {w, -h, 0.0f}, {-w, h, 0.0f}, {w, h, 0.0f}});
        const Ref<ve::GameObject> panelObject = MakeGameObject("Panel");
        container = MakeChild(panelObject, "Container");
        Ref<Panel> panel = Add<Panel>(panelObject);
        // Assigned by hand after the component is added, before the Step in which the panel clones
        // the template.
        panel->templateItem = templateButton;
        panel->container = container->get_transform();
        panel->capacity = capacity;
        return panel;
    }
    template <class Panel>
    static std::vector<bool> Active(const Ref<Panel>& panel)
    {
        // Reads each button's own switch, not whether its parents are on, so the result does not
        // depend on the holder or the container. The panel must have its options: the array is
        // dereferenced unchecked.
        std::vector<bool> active;
        for (const Ref<ProbeButton>& button : *panel->options)
            active.push_back(button->get_gameObject()->get_activeSelf());
        return active;
    }
    static Ref<managed::Array<int32_t>> Kinds(std::vector<int32_t> kinds)
    {
        // The array is exactly as long as the list, which lets a test hand over fewer kinds than
        // there are buttons.
        Ref<managed::Array<int32_t>> array = managed::Array<int32_t>::Create(static_cast<int32_t>(kinds.size()));
        for (size_t i = 0; i < kinds.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = kinds[i];
        return array;
    }

    Ref<ve::GameObject> holder;
    Ref<ve::GameObject> container;
    Ref<ProbeButton> templateButton;
    Ref<Game::MeshSpriteBase> sprite;
};

TEST_F(MenuPanelTest, StartClonesTheTemplateUnderItsParentAndSwitchesItOff)
{
    Ref<ProbeRow> row = MakePanel<ProbeRow>(3);
    // With nothing visible, the layout switches no button on, so the states below come from the
    // cloning and hiding alone.
    row->visibleCount = 0;
    Step();

    // The options array appears in the Step above; stop here if it is missing, as the loop
    // dereferences it.
    ASSERT_TRUE(row->options);
    ASSERT_EQ(row->options->GetLength(), 3);
    EXPECT_FALSE(templateButton->get_gameObject()->get_activeSelf());
    for (int32_t i = 0; i < 3; ++i)
    {
        // A clone must be an object distinct from the template, yet carry its name unchanged and
        // hang under the template's parent, the holder, not under the panel's container.
        const Ref<ProbeButton>& clone = (*row->options)[i];
        ASSERT_TRUE(ve::IsSome(clone));
        EXPECT_FALSE(ve::Object::op_Equality(clone.Get(), templateButton.Get()));
        EXPECT_EQ(clone->get_gameObject()->get_name()->ToUtf8(), "Button");
        EXPECT_TRUE(ve::Object::op_Equality(clone->get_transform()->get_parent().Get(), holder->get_transform().Get()));
        EXPECT_EQ(row->IndexOf(clone->get_gameObject()), i);
    }
    // Anything that is not one of the clones gives -1: the container, the template they were
    // copied from, and null.
    EXPECT_EQ(row->IndexOf(container), -1);
    EXPECT_EQ(row->IndexOf(templateButton->get_gameObject()), -1);
    EXPECT_EQ(row->IndexOf(nullptr), -1);
    // Nothing visible: the container is on, every button off.
    EXPECT_TRUE(container->get_activeSelf());
    EXPECT_EQ(Active(row), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(row->IsOpen());
    row->Hide();
    EXPECT_FALSE(row->IsOpen());
}

TEST_F(MenuPanelTest, TheRowAndTheColumnMeasureTheTemplateAndCentreTheirButtons)
{
    struct Case
    {
        bool column;
        int32_t count;
        float size;
        float spacing;
        std::vector<float> along;
    };
    // The buttons are centred on 0 along their axis, at (i - (count - 1) / 2) * (size + spacing).
    // A row of 3 with size 2 and spacing 0.5 has a step of 2.5, so -2.5, 0 and 2.5; a column of 2
    // with size 1 and spacing 1 has a step of 2, so -1 and 1.
    const std::vector<Case> cases = {
        {false, 3, 2.0f, 0.5f, {-2.5f, 0.0f, 2.5f}},
        {false, 1, 2.0f, 0.5f, {0.0f}},
        {true, 2, 1.0f, 1.0f, {-1.0f, 1.0f}},
        {true, 3, 1.0f, 0.0f, {-1.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.column ? "column of " : "row of ") + std::to_string(c.count));
        const Vector3 at(7.0f, 3.0f, 4.0f);
        std::vector<Vector3> placed;
        std::vector<bool> active;
        if (c.column)
        {
            // The sprite is 5 wide here and 5 high for the row, a size no case expects, so
            // measuring the wrong axis shows at once.
            Ref<ProbeColumn> column = MakePanel<ProbeColumn>(4, 5.0f, c.size, at);
            column->spacing = c.spacing;
            column->visibleCount = c.count;
            Step();
            EXPECT_FLOAT_EQ(column->itemSize, c.size);
            EXPECT_FLOAT_EQ(column->step, c.size + c.spacing);
            // The stored positions are checked twice: against the buttons standing on them, and
            // below against the expected numbers.
            placed = Points(column->positions);
            active = Active(column);
            for (int32_t i = 0; i < c.count; ++i)
                EXPECT_TRUE(Near((*column->options)[i]->get_transform()->get_position(), placed[i]));
        }
        else
        {
            // The capacity of 4 exceeds every count in the cases, so there is at least one spare
            // button that must stay off.
            Ref<ProbeRow> row = MakePanel<ProbeRow>(4, c.size, 5.0f, at);
            row->spacing = c.spacing;
            row->visibleCount = c.count;
            Step();
            EXPECT_FLOAT_EQ(row->itemSize, c.size);
            EXPECT_FLOAT_EQ(row->step, c.size + c.spacing);
            placed = Points(row->positions);
            active = Active(row);
            for (int32_t i = 0; i < c.count; ++i)
                EXPECT_TRUE(Near((*row->options)[i]->get_transform()->get_position(), placed[i]));
        }
        ASSERT_EQ(placed.size(), c.along.size());
        // Only the coordinate along the panel is computed; the other two come from the template's
        // place. The row's first button is thus expected at (-2.5, 3, 4).
        for (size_t i = 0; i < placed.size(); ++i)
            EXPECT_TRUE(Near(placed[i], c.column ? Vector3(at.x, c.along[i], at.z) : Vector3(c.along[i], at.y, at.z)));
        for (size_t i = 0; i < active.size(); ++i)
            EXPECT_EQ(active[i], static_cast<int32_t>(i) < c.count) << "button " << i;
    }
}

TEST_F(MenuPanelTest, AMeasureWithoutASpriteOrEnoughVerticesKeepsTheSize)
{
    // Measure is called directly, with no Step, so the values set by hand below are what it finds.
    Ref<ProbeColumn> column = MakePanel<ProbeColumn>(1);
    ASSERT_TRUE(sprite);
    // Two vertices: a row could measure them, a column cannot.
    sprite->vertices = Array({{0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}});
    // Values that neither the template nor the two vertices would give, so any overwrite is
    // noticed.
    column->itemSize = 0.75f;
    column->step = 1.25f;
    column->Measure();
    EXPECT_FLOAT_EQ(column->itemSize, 0.75f);
    EXPECT_FLOAT_EQ(column->step, 1.25f);
    // The second reason to keep the size: the button has no sprite left to measure.
    ve::Object::DestroyImmediate(sprite);
    column->Measure();
    EXPECT_FLOAT_EQ(column->itemSize, 0.75f);
}

TEST_F(MenuPanelTest, TheLaidOutButtonsTakeTheirKindsAndABadIndexDoesNothing)
{
    Ref<ProbeRow> row = MakePanel<ProbeRow>(3);
    // There are more kinds than visible buttons: the 9 belongs to the third button, which is not
    // laid out and so must never receive it. Its empty list proves that, where GetKind would only
    // show a value.
    row->kinds = Kinds({7, 8, 9});
    row->visibleCount = 2;
    Step();
    EXPECT_EQ((*row->options)[0]->GetKind(), 7);
    EXPECT_EQ((*row->options)[1]->GetKind(), 8);
    EXPECT_TRUE((*row->options)[2]->handed.empty());
    EXPECT_EQ(Active(row), (std::vector<bool>{true, true, false}));

    // Relayout refreshes without hiding: the third stays as it is.
    (*row->kinds)[0] = 4;
    row->Relayout();
    EXPECT_EQ((*row->options)[0]->GetKind(), 4);
    EXPECT_EQ(Active(row), (std::vector<bool>{true, true, false}));

    // Three different misses: index 3 is past the three buttons, -1 is before them, and index 2
    // has a button but lies past the kinds array, which has just been cut to one entry.
    row->AssignKind(3);
    row->AssignKind(-1);
    row->kinds = Kinds({1});
    row->AssignKind(2);
    EXPECT_TRUE((*row->options)[2]->handed.empty());
}

TEST_F(MenuPanelTest, APanelWithoutATemplateLogsAndKeepsItsButtons)
{
    Ref<ProbeRow> row = MakePanel<ProbeRow>(2);
    row->templateItem = nullptr;
    // The panel is given a ready array holding the button itself, so the test can see that the
    // array is neither replaced nor emptied.
    const Ref<ProbeRow::OptionArray> given = ProbeRow::OptionArray::Create(1);
    (*given)[0] = templateButton;
    row->options = given;
    row->visibleCount = 1;
    Step();
    // The missing template is reported, but the panel carries on with the buttons it has: the one
    // visible button stays on instead of being switched off as a cloned template is.
    EXPECT_TRUE(log.Contains(std::string(Game::ScreenTexts::kPanelWithoutTemplate)));
    EXPECT_EQ(row->options.Get(), given.Get());
    EXPECT_TRUE(templateButton->get_gameObject()->get_activeSelf());
}

TEST_F(MenuPanelTest, TheRingSpreadsItsButtonsOverTheArcAroundTheLiftedCentre)
{
    struct Case
    {
        int32_t count;
        float arc;
        float startAngle;
        std::vector<float> angles;
    };
    // The step is the arc divided by count - 1, so both ends of the arc are occupied: 180 degrees
    // over 3 buttons gives steps of 90 and angles of 0, 90 and 180.
    const std::vector<Case> cases = {
        {3, 180.0f, 0.0f, {0.0f, 90.0f, 180.0f}},
        // One button takes the whole arc as its step and stands at the start angle.
        {1, 90.0f, 30.0f, {30.0f}},
        {0, 90.0f, 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("ring of " + std::to_string(c.count));
        Ref<ProbeRing> ring = MakePanel<ProbeRing>(3, 1.0f, 1.0f, Vector3(9.0f, 9.0f, 5.0f));
        // The container and the template stand in different places on purpose: the centre takes x
        // and y from the container, the depth of 5 from the template.
        container->get_transform()->set_position(Vector3(1.0f, 2.0f, 0.0f));
        ring->visibleCount = c.count;
        ring->arc = c.arc;
        ring->startAngle = c.startAngle;
        ring->radius = 2.0f;
        ring->centreLift = 0.5f;
        Step();
        // A single button would divide by zero, hence its own case. With no buttons the divisor is
        // -1, so an arc of 90 leaves a step of -90, while the list of positions stays empty.
        EXPECT_FLOAT_EQ(ring->angleStep, c.count == 1 ? c.arc : c.arc / static_cast<float>(c.count - 1));
        const std::vector<Vector3> placed = Points(ring->positions);
        ASSERT_EQ(placed.size(), c.angles.size());
        for (size_t i = 0; i < placed.size(); ++i)
        {
            // Degrees to radians. For the middle button of three, at 90 degrees, the centre (1, 2)
            // lifted by 0.5 and the radius of 2 give (1, 4.5, 5).
            const float a = c.angles[i] * 0.0174532924f;
            const Vector3 expected(1.0f + 2.0f * std::cos(a), 2.5f + 2.0f * std::sin(a), 5.0f);
            EXPECT_TRUE(Near(placed[i], expected));
            EXPECT_TRUE(Near((*ring->options)[static_cast<int32_t>(i)]->get_transform()->get_position(), expected));
        }
    }
}

TEST_F(MenuPanelTest, TheRingHandsItsPointsToTheMoverWhichPlacesTheButtons)
{
    Ref<ProbeRing> ring = MakePanel<ProbeRing>(2);
    Ref<PathMover> mover = Make<PathMover>("Mover");
    // With a mover set, the ring passes it the laid-out points as waypoints and leaves the placing
    // of each button to it.
    ring->mover = mover;
    ring->visibleCount = 2;
    ring->arc = 90.0f;
    ring->radius = 1.0f;
    Step();
    EXPECT_EQ(Points(mover->waypoints).size(), 2u);
    // Kind 0: put there at once; the mover keeps the last target.
    EXPECT_TRUE(Near((*ring->options)[1]->get_transform()->get_position(), (*ring->positions)[1]));
    EXPECT_TRUE(Near(mover->target, (*ring->positions)[1]));

    // Show lays the panel out again with the new count, without another Step.
    ring->visibleCount = 0;
    ring->Show();
    // The mover must receive an empty array rather than null or the two old points. Points would
    // read null as empty as well, so the reference is checked first.
    ASSERT_TRUE(mover->waypoints);
    EXPECT_EQ(mover->waypoints->GetLength(), 0);
    EXPECT_EQ(Active(ring), (std::vector<bool>{false, false}));
    EXPECT_TRUE(container->get_activeSelf());
}

// ---- Path mover --------------------------------------------------------------------------------------------------

class PathMoverTest : public WidgetsTest
{
protected:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        // Each test starts with four waypoints one unit apart on the x axis and a linear move of
        // one second, so distance along a straight path grows evenly with time. The entry and exit
        // objects exist but are not handed to the mover; a test that wants them assigns them.
        mover = Make<PathMover>("Mover");
        mover->moverName = managed::String::FromUtf8("ring");
        mover->waypoints = Array({a, b, c, d});
        mover->duration = 1.0f;
        mover->easing = Tween::Tweener::EaseType::Linear;
        entry = MakeGameObject("Entry");
        entry->get_transform()->set_position(Vector3(-1.0f, 1.0f, 0.0f));
        exit = MakeGameObject("Exit");
        exit->get_transform()->set_position(Vector3(4.0f, 1.0f, 0.0f));
        piece = MakeGameObject("Piece");
        // The piece waits well off the path, so its position tells whether a call has moved it.
        piece->get_transform()->set_position(Vector3(0.0f, -5.0f, 0.0f));
        // Lets the mover start before a test calls Place.
        Step();
    }

    const Vector3 a{0.0f, 0.0f, 0.0f};
    const Vector3 b{1.0f, 0.0f, 0.0f};
    const Vector3 c{2.0f, 0.0f, 0.0f};
    const Vector3 d{3.0f, 0.0f, 0.0f};
    // The entry and exit objects stand at z 0, but their points in the path carry this z, unlike
    // the waypoints, which are used as given.
    const Vector3 entryPoint{-1.0f, 1.0f, 0.003001f};
    const Vector3 exitPoint{4.0f, 1.0f, 0.003001f};
    Ref<PathMover> mover;
    Ref<ve::GameObject> entry;
    Ref<ve::GameObject> exit;
    Ref<ve::GameObject> piece;
};

TEST_F(PathMoverTest, EachEntryKindFliesItsStretchOfWaypoints)
{
    struct Case
    {
        PathEntryKind kind;
        std::vector<Vector3> path;
    };
    // All four fly to or from c, index 2 of a, b, c, d. The target kinds begin at c and run on to
    // the last waypoint or back to the first; the entry kinds begin at the entry point and come in
    // from either end of the list, stopping at c.
    const std::vector<Case> cases = {
        {PathEntryKind::TargetForward, {c, d}},
        {PathEntryKind::TargetBackward, {c, b, a}},
        {PathEntryKind::EntryBackward, {entryPoint, d, c}},
        {PathEntryKind::EntryForward, {entryPoint, a, b, c}},
    };
    for (const bool withExit : {false, true})
        for (const Case& cs : cases)
        {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int32_t>(cs.kind)) + (withExit ? " with exit" : ""));
            // The previous case's move is still running. The Step after Stop lets it go, so that
            // the count of 1 below is this case's move alone.
            Tween::Tweener::Stop(piece);
            Step();
            // The forward entry case starts with the piece switched off, which shows that Place
            // switches it on.
            piece->SetActive(cs.kind != PathEntryKind::EntryForward);
            piece->get_transform()->set_position(Vector3(0.0f, -5.0f, 0.0f));
            mover->entryObject = entry;
            // Set to null again for the cases without an exit, since the mover is the same object
            // throughout.
            mover->exitObject = withExit ? exit : nullptr;
            mover->entryKind = cs.kind;
            mover->Place(piece, c);

            std::vector<Vector3> expected = cs.path;
            // An exit lengthens any of the four paths by one point at its end and changes nothing
            // before it.
            if (withExit)
                expected.push_back(exitPoint);
            // The path is read right after Place, before any Step, so it is the planned route and
            // not what is left of it.
            const std::vector<Vector3> path = Points(mover->path);
            ASSERT_EQ(path.size(), expected.size());
            for (size_t i = 0; i < path.size(); ++i)
                EXPECT_TRUE(Near(path[i], expected[i], 1e-6f)) << "point " << i;
            EXPECT_EQ(mover->targetIndex, 2);
            EXPECT_TRUE(piece->get_activeSelf());
            // From the entry, or with an exit, the piece starts at the path's first point.
            const bool starts = withExit || cs.kind == PathEntryKind::EntryForward ||
                                cs.kind == PathEntryKind::EntryBackward;
            EXPECT_TRUE(Near(piece->get_transform()->get_position(), starts ? expected.front() : Vector3(0.0f, -5.0f, 0.0f)));
            EXPECT_EQ(Tween::Tweener::Count(piece), 1);
        }
}

TEST_F(PathMoverTest, TheMoveEndsOnThePathsLastPoint)
{
    // From b, index 1, the forward path is b, c, d: the piece comes to rest on d, not on the
    // target it was given.
    mover->entryKind = PathEntryKind::TargetForward;
    mover->Place(piece, b);
    // A little longer than the duration of 1, so the move has finished and its tween has removed
    // itself, as the count of 0 confirms.
    StepSeconds(1.2);
    EXPECT_TRUE(Near(piece->get_transform()->get_position(), d, 1e-3f));
    EXPECT_EQ(Tween::Tweener::Count(piece), 0);
}

TEST_F(PathMoverTest, ATargetOffTheWaypointsIsFlownToStraight)
{
    mover->entryKind = PathEntryKind::TargetBackward;
    // No waypoint matches this point, so the index is -1 and the waypoints are left out of the
    // move.
    const Vector3 off(5.0f, 5.0f, 0.0f);
    mover->Place(piece, off);
    EXPECT_EQ(mover->targetIndex, -1);
    StepSeconds(1.2);
    EXPECT_TRUE(Near(piece->get_transform()->get_position(), off, 1e-3f));
}

TEST_F(PathMoverTest, ATargetListedTwiceUsesItsFirstPlace)
{
    // The first match, index 1, leaves c, b, c to fly, which is 3 points; the last match, index 3,
    // would leave only one.
    mover->waypoints = Array({a, c, b, c});
    mover->entryKind = PathEntryKind::TargetForward;
    mover->Place(piece, c);
    EXPECT_EQ(mover->targetIndex, 1);
    EXPECT_EQ(Points(mover->path).size(), 3u);
}

TEST_F(PathMoverTest, UnhandledKindsPutTheObjectThereAndSaySo)
{
    // Kind 0 is the plain placing and logs nothing. The other three are placed just the same, but
    // each is logged with its number.
    for (const int32_t kind : {0, 16, 17, 5})
    {
        SCOPED_TRACE("kind " + std::to_string(kind));
        log.Clear();
        mover->entryKind = static_cast<PathEntryKind>(kind);
        // The kind is used as x, so the position left by the previous pass cannot pass for this
        // one.
        const Vector3 at(static_cast<float>(kind), 2.0f, 0.0f);
        mover->Place(piece, at);
        EXPECT_TRUE(Near(piece->get_transform()->get_position(), at));
        EXPECT_EQ(Tween::Tweener::Count(piece), 0);
        EXPECT_EQ(log.Contains(std::string(Game::ScreenTexts::kPathUnknownKind) + std::to_string(kind)), kind != 0);
    }
}

TEST_F(PathMoverTest, AMoveFromTheEntryWithoutOneStartsNothing)
{
    mover->entryKind = PathEntryKind::EntryBackward;
    // No entry object was assigned, so there is no first point to start from: the call logs and
    // leaves the piece where it was, without a tween.
    mover->Place(piece, c);
    EXPECT_TRUE(log.Contains(std::string(Game::ScreenTexts::kPathNoEntry)));
    EXPECT_EQ(Tween::Tweener::Count(piece), 0);
    EXPECT_TRUE(Near(piece->get_transform()->get_position(), Vector3(0.0f, -5.0f, 0.0f)));
    log.Clear();
    // A null object is reported with its own text and must not be dereferenced.
    mover->Place(nullptr, c);
    EXPECT_TRUE(log.Contains(std::string(Game::ScreenTexts::kPathNoObject)));
}

TEST_F(PathMoverTest, AFadingMoveVanishesOnItsFirstFrameNearTheEnd)
{
    GiveMaterial(piece);
    // The child has a material of its own, to show that the fade reaches the renderers below the
    // piece too.
    const Ref<ve::GameObject> child = MakeChild(piece, "Shine");
    GiveMaterial(child);
    piece->get_transform()->set_position(a);
    mover->fadeOut = true;
    mover->fadeOutDistance = 0.5f;
    const Vector3 end(2.0f, 0.0f, 0.0f);
    // Without waypoints the target cannot be found in a list, so the move is one straight line of
    // 2 units.
    mover->waypoints = nullptr;
    mover->Place(piece, Vector3(0.0f, 0.0f, 0.0f));  // kind 0: only records the target
    mover->entryKind = PathEntryKind::TargetForward;
    mover->Place(piece, end);
    EXPECT_FLOAT_EQ(AlphaOf(piece), 1.0f);

    float lastDistance = 0.0f;
    // The move takes one second, and the piece should come within 0.5 of the end after about three
    // quarters of it. The frame limit only keeps a piece that never vanishes from looping for
    // good.
    for (int frame = 0; frame < 40 && piece->get_activeSelf(); ++frame)
    {
        // Taken before the Step, so after the loop it holds the distance one frame before the
        // piece vanished.
        lastDistance = Vector3::Distance(piece->get_transform()->get_position(), end);
        Step();
        if (piece->get_activeSelf())
            EXPECT_FLOAT_EQ(AlphaOf(piece), 1.0f);
    }
    ASSERT_FALSE(piece->get_activeSelf());
    // The last two distances must lie on either side of 0.5, which proves that the piece vanished
    // on the first frame inside the limit. Its alpha is left at distance / 0.5: at 0.45 from the
    // end, for instance, it would be 0.9.
    const float distance = Vector3::Distance(piece->get_transform()->get_position(), end);
    EXPECT_LE(distance, 0.5f);
    EXPECT_GT(lastDistance, 0.5f);
    EXPECT_NEAR(AlphaOf(piece), distance / 0.5f, 1e-5f);
    EXPECT_NEAR(AlphaOf(child), distance / 0.5f, 1e-5f);
}

TEST_F(PathMoverTest, AFadeInShowsTheObjectAsItLeavesItsStart)
{
    GiveMaterial(piece);
    for (const float distance : {1.0f, 0.0f})
    {
        SCOPED_TRACE("fade-in over " + std::to_string(distance));
        // The first pass leaves the material at alpha 1 and the piece at its end; both are reset,
        // by hand or by Place, before the second pass is measured.
        Tween::Tweener::Stop(piece);
        Step();
        piece->get_transform()->set_position(a);
        mover->fadeIn = true;
        mover->fadeInDistance = distance;
        mover->waypoints = nullptr;
        mover->entryKind = PathEntryKind::TargetForward;
        mover->Place(piece, Vector3(2.0f, 0.0f, 0.0f));
        // Place hides the piece at once, before the first frame of the move, and remembers where
        // it set out.
        EXPECT_FLOAT_EQ(AlphaOf(piece), 0.0f);
        EXPECT_TRUE(Near(mover->fadeStart, a));
        Step(6);
        // The piece must have moved, but by less than the fade distance of 1, so that the alpha is
        // still a fraction: after 0.2 units it is 0.2.
        const float travelled = Vector3::Distance(piece->get_transform()->get_position(), a);
        ASSERT_GT(travelled, 0.0f);
        ASSERT_LT(travelled, 1.0f);
        // Over a distance of 0 the object shows whole once it has moved at all.
        EXPECT_NEAR(AlphaOf(piece), distance > 0.0f ? travelled / distance : 1.0f, 1e-5f);
        // By now the piece has travelled the full 2 units, past the fade distance, and the alpha
        // must stop at 1.
        StepSeconds(1.0);
        EXPECT_FLOAT_EQ(AlphaOf(piece), 1.0f);
    }
}

TEST_F(PathMoverTest, AFadeOutDistanceOfZeroNeverTriggers)
{
    GiveMaterial(piece);
    piece->get_transform()->set_position(a);
    mover->fadeOut = true;
    // A distance of 0 turns the fade off although fadeOut is set: the piece comes to rest on its
    // end still switched on and at full alpha.
    mover->fadeOutDistance = 0.0f;
    mover->waypoints = nullptr;
    mover->entryKind = PathEntryKind::TargetForward;
    const Vector3 end(2.0f, 0.0f, 0.0f);
    mover->Place(piece, end);
    StepSeconds(1.2);
    EXPECT_TRUE(piece->get_activeSelf());
    EXPECT_TRUE(Near(piece->get_transform()->get_position(), end, 1e-3f));
    EXPECT_FLOAT_EQ(AlphaOf(piece), 1.0f);
}

TEST_F(PathMoverTest, AnotherMoversTicketChangesNothing)
{
    GiveMaterial(piece);
    mover->fadeOut = true;
    mover->fadeOutDistance = 0.5f;
    // The piece already stands on the target, well within the fade distance, so the ticket alone
    // decides whether it vanishes.
    mover->target = a;
    piece->get_transform()->set_position(a);
    // The mover was named ring in SetUp. A ticket with another name, one with no name and a null
    // ticket must all be ignored.
    mover->OnMoveStep(managed::New<Game::PathMoveTicket>(managed::String::FromUtf8("drawer"), piece));
    mover->OnMoveStep(managed::New<Game::PathMoveTicket>(nullptr, piece));
    mover->OnMoveStep(nullptr);
    EXPECT_TRUE(piece->get_activeSelf());
    EXPECT_FLOAT_EQ(AlphaOf(piece), 1.0f);
    // Its own ticket at the end: gone.
    mover->OnMoveStep(managed::New<Game::PathMoveTicket>(managed::String::FromUtf8("ring"), piece));
    EXPECT_FALSE(piece->get_activeSelf());
    EXPECT_FLOAT_EQ(AlphaOf(piece), 0.0f);
}

// ---- Pulsing widgets ---------------------------------------------------------------------------------------------

class PulseTest : public WidgetsTest
{
protected:
    static float ScaleOf(const Ref<ve::GameObject>& object) { return object->get_transform()->get_localScale().x; }
    static Ref<ve::Texture> TextureOf(const Ref<ve::GameObject>& object)
    {
        // Needs an object with a renderer and a material, since neither is checked; a null result
        // means the material has no main texture.
        return managed::As<ve::Renderer>(object->get_renderer())->get_material()->get_mainTexture();
    }
};

TEST_F(PulseTest, TheWidgetGrowsWhileFadingOutAndShrinksBackWhileFadingIn)
{
    const Ref<ve::GameObject> object = MakeGameObject("Highlight");
    GiveMaterial(object);
    Ref<Game::FadingWidget> widget = Add<Game::FadingWidget>(object);
    // One half grows and fades out, the next shrinks and fades in, so a full pulse takes one
    // second.
    widget->halfPeriod = 0.5f;
    Step();
    widget->StartPulse();
    float largest = 0.0f;
    // Starts above the pulse's range, so the first scale recorded after the peak always replaces
    // it.
    float smallestAfterPeak = 1.0f;
    bool peaked = false;
    for (int frame = 0; frame < 75; ++frame)
    {
        Step();
        const float scale = ScaleOf(object);
        // In step: the scale is 0.6 exactly where the alpha is 0, 0.4 where it is 1.
        EXPECT_NEAR(scale, 0.6f - 0.2f * AlphaOf(object), 1e-4f) << "frame " << frame;
        EXPECT_GE(scale, 0.4f - 1e-5f);
        EXPECT_LE(scale, 0.6f + 1e-5f);
        largest = std::max(largest, scale);
        // Stays true once the scale has come close to 0.6, so the minimum is taken from the way
        // back and not from the start of the first grow.
        peaked = peaked || scale > 0.6f - 1e-4f;
        if (peaked)
            smallestAfterPeak = std::min(smallestAfterPeak, scale);
    }
    EXPECT_NEAR(largest, 0.6f, 1e-4f);
    EXPECT_NEAR(smallestAfterPeak, 0.4f, 1e-4f);
    // Still pulsing after two halves: the shrink's end started the next grow.
    EXPECT_GT(Tween::Tweener::Count(object), 0);

    // The widget freezes where it is instead of returning to a resting size. The tweens are
    // counted only after a Step, which lets the stop take effect.
    widget->StopPulse();
    const float held = ScaleOf(object);
    Step();
    EXPECT_EQ(Tween::Tweener::Count(object), 0);
    Step(5);
    EXPECT_FLOAT_EQ(ScaleOf(object), held);
}

TEST_F(PulseTest, SetStateSwapsTheLoadedTexturePairs)
{
    const Ref<ve::Texture> off = MakeTexture();
    const Ref<ve::Texture> on = MakeTexture();
    const Ref<ve::Texture> childOn = MakeTexture();
    SetResource("hl_off", off);
    SetResource("hl_on", on);
    SetResource("hl_child_on", childOn);
    // A resource that exists under its path but is a text asset, to tell a wrong type from a
    // missing file.
    SetResource("not_a_texture", MakeTextAsset("{}"));

    struct Case
    {
        const char* offPath;
        const char* onPath;
        const char* childOff;
        const char* childOn;
        bool withChild;
        Ref<ve::Texture> own;
        Ref<ve::Texture> child;
    };
    // Each case switches the state on, so the expected textures are the second of each pair.
    // Without a child the last case has nothing to compare for the child pair.
    const std::vector<Case> cases = {
        {"hl_off", "hl_on", "not_a_texture", "hl_child_on", true, on, childOn},
        // One path of a pair empty: that pair is not loaded, the material gets no texture.
        {"hl_off", "", "", "hl_child_on", true, nullptr, nullptr},
        {"hl_off", "hl_on", "hl_off", "hl_child_on", false, on, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.offPath) + "/" + c.onPath + (c.withChild ? " with a child" : ""));
        const Ref<ve::GameObject> object = MakeGameObject("Highlight");
        const Ref<ve::Material> own = GiveMaterial(object);
        // Both materials begin with the off texture, so the expected change, to another texture or
        // to none, can only come from SetState.
        own->set_mainTexture(off);
        Ref<ve::GameObject> child;
        if (c.withChild)
        {
            child = MakeChild(object, "Ring");
            GiveMaterial(child)->set_mainTexture(off);
        }
        Ref<Game::FadingWidget> widget = Add<Game::FadingWidget>(object);
        widget->offTexturePath = managed::String::FromUtf8(c.offPath);
        widget->onTexturePath = managed::String::FromUtf8(c.onPath);
        widget->offChildTexturePath = managed::String::FromUtf8(c.childOff);
        widget->onChildTexturePath = managed::String::FromUtf8(c.childOn);
        widget->halfPeriod = 0.5f;
        // The paths must be set before this Step, in which the widget loads its textures.
        Step();
        widget->SetState(true);
        EXPECT_EQ(TextureOf(object).Get(), c.own.Get());
        if (c.withChild)
            EXPECT_EQ(TextureOf(child).Get(), c.child.Get());
        // A resource that is no texture is left unset.
        if (std::string(c.childOff) == "not_a_texture")
            EXPECT_FALSE(widget->offChildTexture);
        // SetState starts the pulse as well as swapping the textures.
        EXPECT_GT(Tween::Tweener::Count(object), 0);
        widget->StopPulse();
    }
}

TEST_F(PulseTest, AStateSetBeforeStartStillPulses)
{
    const Ref<ve::GameObject> object = MakeGameObject("Highlight");
    GiveMaterial(object);
    Ref<Game::FadingWidget> widget = Add<Game::FadingWidget>(object);
    widget->halfPeriod = 0.5f;
    // Called straight after the widget is added, with no Step in between, so nothing done at its
    // start has happened yet.
    widget->SetState(false);
    Step(8);
    EXPECT_GT(ScaleOf(object), 0.4f);
    // The early call must not make the tween kit complain about its value tween either.
    EXPECT_FALSE(log.Contains("ValueTo"));
}

TEST_F(PulseTest, ASecondStartRunsASecondPairBesideTheFirstOnTheSameTables)
{
    const Ref<ve::GameObject> object = MakeGameObject("Highlight");
    GiveMaterial(object);
    Ref<Game::FadingWidget> widget = Add<Game::FadingWidget>(object);
    widget->halfPeriod = 0.5f;
    Step();
    widget->StartPulse();
    Step(3);
    widget->StartPulse();
    Step();
    // The second call does not replace the first: each pair is one scale tween and one alpha
    // tween, so two pairs make 4.
    EXPECT_EQ(Tween::Tweener::Count(object), 4);
    // The tables keep what the kit wrote into them when it launched them.
    EXPECT_TRUE(Tween::Table::Has(widget->growTween, Tween::Params::kUid));
    EXPECT_TRUE(Tween::Table::Has(widget->growTween, Tween::Params::kHost));
    EXPECT_TRUE(Tween::Table::Has(widget->fadeOutTween, Tween::Params::kUid));
    // Clears the log so that the search below covers only the two seconds, or about four halves,
    // in which both pairs chain on through the shared tables.
    log.Clear();
    StepSeconds(2.0);
    EXPECT_GT(Tween::Tweener::Count(object), 0);
    // Without its first letter the word matches both Error and error.
    EXPECT_FALSE(log.Contains("rror"));
    const float scale = ScaleOf(object);
    EXPECT_GE(scale, 0.4f - 1e-5f);
    EXPECT_LE(scale, 0.6f + 1e-5f);
}

TEST_F(PulseTest, TheAlphaPulseBlinksBetweenOneAndZero)
{
    const Ref<ve::GameObject> object = MakeGameObject("Blink");
    GiveMaterial(object);
    Ref<Game::AlphaPulse> pulse = Add<Game::AlphaPulse>(object);
    // No start call follows: the pulse begins by itself once the engine steps.
    pulse->halfPeriod = 0.5f;
    float lowest = 1.0f;
    float highestAfterLow = 0.0f;
    for (int frame = 0; frame < 50; ++frame)
    {
        Step();
        const float alpha = AlphaOf(object);
        lowest = std::min(lowest, alpha);
        // The alpha begins at 1, so the highest value counts only after the low point; otherwise
        // the start alone would satisfy the check.
        if (lowest < 1e-4f)
            highestAfterLow = std::max(highestAfterLow, alpha);
    }
    EXPECT_NEAR(lowest, 0.0f, 1e-4f);
    EXPECT_NEAR(highestAfterLow, 1.0f, 1e-4f);
    EXPECT_GT(Tween::Tweener::Count(object), 0);
    // As with the widget, stopping holds the current alpha and does not restore full opacity.
    pulse->StopPulse();
    const float held = AlphaOf(object);
    Step(3);
    EXPECT_EQ(Tween::Tweener::Count(object), 0);
    EXPECT_FLOAT_EQ(AlphaOf(object), held);
}

} // namespace widgets_a_tests
