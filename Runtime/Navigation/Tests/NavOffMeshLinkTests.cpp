/*
 * Exercises the off-mesh link component by comparing what it is told with the link that ends up in
 * the navigation mesh. The fixture writes a small grid as tile bytes, loads it as the scene, then
 * creates a component between two end objects and wakes it the way a load would. Loading has to
 * come first, because a link is built against the mesh present when the component updates. Tests
 * then change the component or its ends, run an update and look the link up again by reference,
 * since a rebuild can change that reference. The closing tests put an agent on a link that moves
 * under it.
 */
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navlinktest
{
using navmoduletest::NavGridDesc;

class NavOffMeshLinkTest : public navmoduletest::NavModuleTest
{
protected:
    // Dereferences the settings' mesh without a check, so a scene with a mesh has to be loaded
    // first.
    dtNavMesh& Mesh() { return *GetNavMeshSettings()->GetNavMesh(); }

    // The fixture's grid under maxPolygons per tile (the polygon bits), and
    // optionally one baked link from (1.5, 0, 1.5) to (2.5, 0, 2.5) in tile 0.
    NavMesh& MakeLinkMesh(bool bakedLink = false, const NavGridDesc& grid = NavGridDesc(), int maxPolygons = 64)
    {
        NavTileSetWriterInput input;
        input.setup = navmoduletest::GridSetup(grid);
        input.setup.maxPolygons = maxPolygons;
        // Tiles are appended row by row with x running fastest, so tiles[0] is the tile at (0, 0),
        // the one that receives the baked link.
        for (int tz = 0; tz < grid.TilesZ(); ++tz)
            for (int tx = 0; tx < grid.TilesX(); ++tx)
                input.tiles.push_back(navmoduletest::GridTile(grid, tx, tz));
        if (bakedLink)
        {
            NavTileWriterOffMeshLink baked;
            baked.start = Vector3f(1.5f, 0, 1.5f);
            baked.end = Vector3f(2.5f, 0, 2.5f);
            input.tiles[0].offMeshLinks.push_back(baked);
        }
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(NavStatusFailed(NavMeshTileWriter::WriteTileSet(input, bytes)));
        return MakeNavMeshAssetFromBytes(bytes.data(), bytes.size(), "Links");
    }
    void LoadLinkScene(bool bakedLink = false) { LoadScene(MakeLinkMesh(bakedLink)); }
    // A baked link counts as active when its polygon has nonzero flags. If the reference cannot be
    // resolved, the expectation fails and the null polygon gives false instead of a crash.
    bool BakedLinkActive(NavPolyRef ref)
    {
        NavBakedOffMeshLink* link = nullptr;
        NavPolygon* polygon = nullptr;
        EXPECT_TRUE(Mesh().bakedLinkFromRef(ref, &link, &polygon));
        return polygon != nullptr && polygon->flags != 0;
    }

    // A link between two new end objects, set up by configure and then woken
    // as a load wakes it (PostLoad, then the game object's activation), and
    // its first frame when registered (the wake leaves it marked for an update).
    OffMeshLink& MakeLink(const Vector3f& start, const Vector3f& end,
                          const std::function<void(OffMeshLink&)>& configure = nullptr, bool activate = true)
    {
        // These members hold the ends of the latest link only. A test that makes several links and
        // then moves m_Start moves the last one's start.
        m_Start = &TransformOf(MakeGameObject("Start", start));
        m_End = &TransformOf(MakeGameObject("End", end));
        GameObject& go = MakeGameObject("Link");
        // Deactivated before the component is added, so the component cannot wake until its ends
        // and the configured fields are in place.
        go.Deactivate(0);
        OffMeshLink& link = AddComponent<OffMeshLink>(go);
        link.m_Start = m_Start;
        link.m_End = m_End;
        if (configure)
            configure(link);
        link.PostLoad(0);
        if (activate)
            go.Activate();
        // A negative index means the link is not registered for updates, as with an inactive
        // object or a baked link used as it is. Such a link gets no first update here.
        if (link.GetManagerIndex() >= 0)
            link.UpdatePerFrame();
        return link;
    }
    // A run-time link in use (its record stays readable after removal).
    bool InUse(NavPolyRef ref)
    {
        int slot = -1, index = -1;
        // Zero stands for no link and is turned away before decoding, as is a reference that does
        // not decode as a run-time link.
        if (ref == 0 || !Mesh().decodeDynamicLinkRef(ref, &slot, &index))
            return false;
        const NavTileLinkStore* store = Mesh().linkStore(slot);
        // Walks the slot's list of used links through their next indices until -1. Membership of
        // this list, not a readable record, is what shows that a link is live.
        for (int32_t i = store->usedLinks; i != -1; i = store->links.records[i].next)
            if (i == index)
                return true;
        return false;
    }
    // Null unless the link is in use, so that a test cannot mistake the leftover data of a removed
    // link for a live one.
    const NavDynamicOffMeshLink* Record(const OffMeshLink& link)
    {
        return InUse(link.GetRuntimeLinkRef()) ? Mesh().dynamicLinkFromRef(link.GetRuntimeLinkRef()) : nullptr;
    }

    Transform* m_Start = nullptr;
    Transform* m_End = nullptr;
};

// An accepted layer lies in 0 to 31 and is not 1. 32 is the first value past the table, and 258 is
// 256 + 2, so cutting it to a byte before the check would wrongly accept it.
TEST_F(NavOffMeshLinkTest, OnlyAreasOfTheCostTableOtherThanNotWalkableGetALink)
{
    LoadLinkScene();
    struct Case
    {
        uint32_t layer;
        bool created;
    };
    // 258 would be area 2 as a byte: the whole value is checked.
    const Case cases[] = {{0, true}, {2, true}, {31, true}, {1, false}, {32, false}, {258, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases)
    {
        OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(5.5f, 0, 1.5f),
                                     [&](OffMeshLink& l) { l.m_NavMeshLayer = c.layer; });
        EXPECT_EQ(c.created, link.GetRuntimeLinkRef() != 0) << c.layer;
        // A refused layer clears the update mark too, so the component stays registered without
        // trying again each frame.
        EXPECT_FALSE(link.NeedsUpdate()) << c.layer;
        EXPECT_GE(link.GetManagerIndex(), 0) << c.layer;
        if (const NavDynamicOffMeshLink* record = Record(link))
        {
            EXPECT_EQ(c.layer, record->area);
            // The link carries the component's instance ID, which lets the owner be found from the
            // link.
            EXPECT_EQ(uint32_t(link.GetInstanceID()), record->link.userValue);
            EXPECT_FLOAT_EQ(5.5f, record->link.end[0]);
        }
    }
}

// Each case takes away one thing a link needs and expects no reference. The update mark tells two
// outcomes apart: an attempt that found something missing clears it, while an inactive object
// makes no attempt and keeps it for later.
TEST_F(NavOffMeshLinkTest, MissingPiecesLeaveNoLink)
{
    enum Scene
    {
        kNoMesh,
        kLinkMesh,
        // The cells fill the polygon bits: a run-time link's reference would name another slot's polygon.
        kFullBits,
    };
    struct Case
    {
        const char* name;
        Scene scene;
        // Runs before the component wakes, so the missing piece is already missing at the first
        // attempt.
        std::function<void(OffMeshLink&)> configure;
        bool activate;
        bool needsUpdate;
    };
    const Case cases[] = {
        {"no mesh", kNoMesh, nullptr, true, false},
        {"no polygon room", kFullBits, nullptr, true, false},
        {"not activated", kLinkMesh, [](OffMeshLink& l) { l.m_Activated = false; }, true, false},
        {"no end", kLinkMesh, [](OffMeshLink& l) { l.m_End = PPtr<Transform>(); }, true, false},
        {"end off the mesh", kLinkMesh,
         [](OffMeshLink& l) { TransformOf(*l.m_End->GetGameObjectOrNull()).SetPosition(Vector3f(30, 0, 30)); }, true,
         false},
        {"game object inactive", kLinkMesh, nullptr, false, true},
    };
    for (const Case& c : cases)
    {
        if (c.scene == kLinkMesh)
            LoadLinkScene();
        else if (c.scene == kFullBits)
            LoadScene(MakeLinkMesh(false, NavGridDesc(), 16));
        else
            LoadScene(nullptr);
        OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 1.5f), c.configure, c.activate);
        // For registered links this is a second update, showing that a repeat does not build one
        // either. For the inactive object it is the first, called directly, and it must leave the
        // mark set.
        link.UpdatePerFrame();
        EXPECT_EQ(0u, link.GetRuntimeLinkRef()) << c.name;
        EXPECT_EQ(c.needsUpdate, link.NeedsUpdate()) << c.name;
        // The objects go before the next case loads its scene, so no component from one case joins
        // the mesh of another.
        DestroyObjects();
    }
}

TEST_F(NavOffMeshLinkTest, AnInactiveLinkIsBuiltWhenItsObjectWakes)
{
    LoadLinkScene();
    OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 1.5f), nullptr, false);
    EXPECT_TRUE(link.NeedsUpdate());
    // Activation registers the link but the build waits for the update that follows.
    link.GetGameObjectOrNull()->Activate();
    link.UpdatePerFrame();
    EXPECT_NE(0u, link.GetRuntimeLinkRef());
    EXPECT_FALSE(link.NeedsUpdate());
}

TEST_F(NavOffMeshLinkTest, AutoUpdateRebuildsOnlyWhenAnEndMovesByTheRadius)
{
    LoadLinkScene();
    OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(5.5f, 0, 1.5f),
                                 [](OffMeshLink& l) { l.m_AutoUpdatePositions = true; });
    const NavDynamicOffMeshLink* record = Record(link);
    ASSERT_NE(record, nullptr);
    // The radius is read from the built link rather than assumed, and the moves below are
    // expressed in it.
    const float r = record->link.radius;
    ASSERT_GT(r, 0.0f);
    struct Case
    {
        const char* name;
        Vector3f start;
        float recordStartX;
    };
    // Distance is measured from the start the link was last built with, not from the last
    // transform position. A move of 0.9 r leaves the record at 1.5, and a move of exactly r
    // rebuilds it, so the limit is inclusive. The third case lies 1.5 r from the rebuilt start and
    // rebuilds again, though it is only 0.5 r from the first one.
    const Case cases[] = {
        {"short of the radius", Vector3f(1.5f + 0.9f * r, 0, 1.5f), 1.5f},
        {"the radius", Vector3f(1.5f + r, 0, 1.5f), 1.5f + r},
        {"back, beyond it", Vector3f(1.5f - 0.5f * r, 0, 1.5f), 1.5f - 0.5f * r},
    };
    for (const Case& c : cases)
    {
        m_Start->SetPosition(c.start);
        link.UpdatePerFrame();
        // Looked up again after each update, because a rebuild can leave the earlier pointer on a
        // removed record.
        record = Record(link);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_FLOAT_EQ(c.recordStartX, record->link.start[0]) << c.name;
    }
    // Without the flag nothing follows the ends.
    link.SetAutoUpdatePositions(false);
    // Moves along z this time, so the unchanged z of 1.5 in the record shows that the update
    // ignored the move.
    m_Start->SetPosition(Vector3f(1.5f, 0, 2.5f));
    link.UpdatePerFrame();
    EXPECT_FLOAT_EQ(1.5f, Record(link)->link.start[2]);
}

// Each setter is called on a link that is already built, so the change has to reach the record
// through the next update. The checks read the record, not the component.
TEST_F(NavOffMeshLinkTest, SettersTakeEffectAtTheNextFrame)
{
    LoadLinkScene();
    struct Case
    {
        const char* name;
        std::function<void(OffMeshLink&, Transform& other)> set;
        std::function<bool(const NavDynamicOffMeshLink&)> check;
    };
    const Case cases[] = {
        {"layer", [](OffMeshLink& l, Transform&) { l.SetNavMeshLayer(2); },
         [](const NavDynamicOffMeshLink& r) { return r.area == 2; }},
        {"one way", [](OffMeshLink& l, Transform&) { l.SetBiDirectional(false); },
         [](const NavDynamicOffMeshLink& r) { return (r.link.flags & NavOffMeshBidirectional) == 0; }},
        {"end", [](OffMeshLink& l, Transform& other) { l.SetEndTransform(&other); },
         [](const NavDynamicOffMeshLink& r) { return r.link.end[2] == 2.5f; }},
        {"start", [](OffMeshLink& l, Transform& other) { l.SetStartTransform(&other); },
         [](const NavDynamicOffMeshLink& r) { return r.link.start[2] == 2.5f; }},
        {"cost", [](OffMeshLink& l, Transform&) { l.SetCostOverride(6.0f); },
         [](const NavDynamicOffMeshLink& r) { return r.link.costOverride == 6.0f; }},
    };
    for (const Case& c : cases)
    {
        OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 1.5f));
        // Its z of 2.5 differs from the 1.5 of both original ends, which is how the start and end
        // checks recognise the new transform.
        Transform& other = TransformOf(MakeGameObject("Other", Vector3f(3.5f, 0, 2.5f)));
        c.set(link, other);
        link.UpdatePerFrame();
        ASSERT_NE(Record(link), nullptr) << c.name;
        EXPECT_TRUE(c.check(*Record(link))) << c.name;
    }
}

TEST_F(NavOffMeshLinkTest, CostOverrideReachesTheRunTimeLink)
{
    LoadLinkScene();
    struct Case
    {
        float cost, stored;
    };
    // Any negative cost is stored as -1, so -7 becomes -1 while 3 passes unchanged. The field is
    // set directly, past the setter, which means the value has to be normalised on the way to the
    // record.
    const Case cases[] = {{-1.0f, -1.0f}, {3.0f, 3.0f}, {-7.0f, -1.0f}};
    for (const Case& c : cases)
    {
        OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 1.5f),
                                     [&](OffMeshLink& l) { l.m_CostOverride = c.cost; });
        ASSERT_NE(Record(link), nullptr) << c.cost;
        EXPECT_EQ(c.stored, Record(link)->link.costOverride) << c.cost;
    }
}

TEST_F(NavOffMeshLinkTest, DestroyingTheComponentRemovesItsLink)
{
    LoadLinkScene();
    OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 1.5f));
    // Reference and count are taken beforehand, because the component can no longer be asked once
    // it is destroyed.
    const NavPolyRef ref = link.GetRuntimeLinkRef();
    ASSERT_NE(0u, ref);
    const int registered = navmoduletest::Manager().GetLinkCount();
    DestroyObjectChecked(&link);
    EXPECT_FALSE(InUse(ref));
    EXPECT_EQ(registered - 1, navmoduletest::Manager().GetLinkCount());
}

TEST_F(NavOffMeshLinkTest, DeactivatingARunTimeLinkRemovesIt)
{
    LoadLinkScene();
    OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 1.5f));
    const NavPolyRef ref = link.GetRuntimeLinkRef();
    ASSERT_TRUE(InUse(ref));
    // Deactivating removes the link at once, without waiting for an update, and the update after
    // it must not bring the link back. Activating again does wait for the next update.
    link.SetActivated(false);
    EXPECT_EQ(0u, link.GetRuntimeLinkRef());
    EXPECT_FALSE(InUse(ref));
    link.UpdatePerFrame();
    EXPECT_EQ(0u, link.GetRuntimeLinkRef());
    link.SetActivated(true);
    link.UpdatePerFrame();
    EXPECT_NE(0u, link.GetRuntimeLinkRef());
}

TEST_F(NavOffMeshLinkTest, ABakedLinkTakesOwnerCostAndActivation)
{
    struct Case
    {
        bool activated;
    };
    for (Case c : {Case{true}, Case{false}})
    {
        // Each case loads a new scene, since the component writes its owner, cost and activation
        // into the mesh's own baked link.
        LoadLinkScene(true);
        const NavPolyRef baked = Mesh().bakedLinkRef(0, 0);
        ASSERT_NE(0u, baked);
        OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 1.5f), Vector3f(2.5f, 0, 2.5f), [&](OffMeshLink& l) {
            l.m_DtPolyRef = baked;
            l.m_CostOverride = 4.0f;
            l.m_Activated = c.activated;
        });
        // A baked link that does not follow its ends needs no updates, so the component stays
        // unregistered and creates no run-time link. MakeLink therefore skips the update, and what
        // is checked below was applied by waking alone.
        EXPECT_EQ(-1, link.GetManagerIndex()) << c.activated;
        EXPECT_EQ(0u, link.GetRuntimeLinkRef()) << c.activated;
        uint32_t owner = 0;
        EXPECT_FALSE(NavStatusFailed(Mesh().offMeshLinkUserId(baked, &owner)));
        EXPECT_EQ(uint32_t(link.GetInstanceID()), owner) << c.activated;
        NavBakedOffMeshLink* record = nullptr;
        NavPolygon* polygon = nullptr;
        ASSERT_TRUE(Mesh().bakedLinkFromRef(baked, &record, &polygon));
        EXPECT_EQ(4.0f, record->costOverride);
        EXPECT_EQ(c.activated, BakedLinkActive(baked));
        // Disabled, the baked link stays as the component says.
        link.SetEnabled(false);
        EXPECT_EQ(c.activated, BakedLinkActive(baked)) << c.activated;
        DestroyObjects();
    }
}

// A component that follows its ends switches its baked link off and builds a run-time link
// instead. The ends used here differ from the baked ones, so the record's z of 3.5 shows that the
// transforms were used and not the baked positions.
TEST_F(NavOffMeshLinkTest, ABakedLinkWithAutoUpdateIsReplacedAtTheEnds)
{
    LoadLinkScene(true);
    const NavPolyRef baked = Mesh().bakedLinkRef(0, 0);
    ASSERT_NE(0u, baked);
    OffMeshLink& link = MakeLink(Vector3f(1.5f, 0, 3.5f), Vector3f(5.5f, 0, 3.5f), [&](OffMeshLink& l) {
        l.m_DtPolyRef = baked;
        l.m_AutoUpdatePositions = true;
    });
    EXPECT_GE(link.GetManagerIndex(), 0);
    EXPECT_FALSE(BakedLinkActive(baked));
    const NavDynamicOffMeshLink* record = Record(link);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(3.5f, record->link.start[2]);
    EXPECT_FLOAT_EQ(5.5f, record->link.end[0]);
}
TEST_F(NavOffMeshLinkTest, AnAgentCrossingAMovedLinkStaysOnIt)
{
    LoadLinkScene();
    OffMeshLink& link = MakeLink(Vector3f(3.5f, 0, 1.5f), Vector3f(5.5f, 0, 1.5f),
                                 [](OffMeshLink& l) { l.m_AutoUpdatePositions = true; });
    const NavPolyRef before = link.GetRuntimeLinkRef();
    ASSERT_NE(0u, before);
    GameObject& go = MakeGameObject("Crossing", Vector3f(3.5f, 0, 1.5f));
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(go);
    ASSERT_TRUE(agent.IsInCrowd());
    NavCrowd& crowd = *navmoduletest::Manager().GetCrowd();
    // The agent is put on the link by hand, both reference and state, so the test needs no path or
    // walk to get there.
    agent.SetCurrentOffMeshLink(before);
    crowd.GetAgent(agent.GetCrowdHandle())->state = CrowdAgentState::OnOffMeshLink;

    // Into the next tile: the rebuilt link lives in another slot, under another reference.
    m_Start->SetPosition(Vector3f(4.6f, 0, 1.5f));
    // With time stopped the agent does not advance during the frame, while the link still follows
    // its moved end. The agent can thus leave the link only if the rebuild throws it off.
    GetTimeManager().SetTimeScale(0.0f);
    RunFrame();
    const NavPolyRef after = link.GetRuntimeLinkRef();
    ASSERT_NE(0u, after);
    EXPECT_NE(before, after);
    EXPECT_FLOAT_EQ(4.6f, Record(link)->link.start[0]);
    // The old reference no longer names the link, so the agent has to be carried over to the new
    // one when the link is rebuilt.
    EXPECT_EQ(after, agent.GetCurrentOffMeshLink());
    EXPECT_TRUE(agent.IsOnOffMeshLink());
}
TEST_F(NavOffMeshLinkTest, AnAgentCrossesAMovingLinkToTheOtherSide)
{
    // A gap (cells x 3..4) splits the grid; only the link joins the halves.
    NavGridDesc grid;
    // The block covers x from 3 up to but not including 5 over the whole depth, leaving no way
    // around it.
    grid.blocked.push_back({3, 0, 5, 8});
    LoadScene(MakeLinkMesh(false, grid));
    OffMeshLink& link = MakeLink(Vector3f(2.5f, 0, 3.5f), Vector3f(5.5f, 0, 3.5f),
                                 [](OffMeshLink& l) { l.m_AutoUpdatePositions = true; });
    ASSERT_NE(0u, link.GetRuntimeLinkRef());
    GameObject& go = MakeGameObject("Walker", Vector3f(1.5f, 0, 1.5f));
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(go);
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f)));

    bool crossed = false, moved = false;
    // The limit on frames makes a stuck agent fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 600; ++frame)
    {
        RunFrame();
        if (agent.IsOnOffMeshLink())
        {
            crossed = true;
            EXPECT_EQ(link.GetRuntimeLinkRef(), agent.GetCurrentOffMeshLink()) << frame;
            if (!moved)
            {
                // The end moves by more than the radius while the agent is on it.
                moved = true;
                m_End->SetPosition(Vector3f(5.5f, 0, 4.5f));
                // An extra frame inside the loop lets the link rebuild, so the checks see the
                // agent right after the change, still crossing and already on the new reference.
                RunFrame();
                EXPECT_FLOAT_EQ(4.5f, Record(link)->link.end[2]);
                EXPECT_TRUE(agent.IsOnOffMeshLink());
                EXPECT_EQ(link.GetRuntimeLinkRef(), agent.GetCurrentOffMeshLink());
            }
        }
        // Asks for a crossing first, so a short remaining distance before the link cannot end the
        // loop early.
        if (crossed && !agent.IsOnOffMeshLink() && agent.GetRemainingDistance() < 0.1f)
            break;
    }
    EXPECT_TRUE(crossed);
    EXPECT_TRUE(moved);
    const Vector3f p = TransformOf(go).GetPosition();
    // Past x = 5 the agent is beyond the gap, which it can reach only over the link.
    EXPECT_GT(p.x, 5.0f);
    EXPECT_NEAR(6.5f, p.x, 0.2f);
    EXPECT_NEAR(6.5f, p.z, 0.2f);
}
} // namespace navlinktest
