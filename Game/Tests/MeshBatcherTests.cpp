// The mesh batcher on the real engine: members joining by the batcher's name, the sorted mode's order by height
// (new members among equals first, a member's sibling filters around it, a member sibling once), the order kept
// until a tile turns, the simple mode's per-frame copy of the members' meshes, and the entries' comparison.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Scene/MeshBatcher.h"

#include "Platform/Managed/Exception.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace mesh_batcher_tests {

using Game::MeshBatcher;
using Game::MeshBatchEntry;
using Game::MeshBatchMember;
using managed::Ref;
namespace ve = VelmoEngine;
namespace GS = Game::GameStrings;

using Order = std::vector<std::string>;

// A unit quad about the origin, its corners marked by their uv.
Ref<ve::Mesh> MakeQuad()
{
    Ref<ve::Mesh> mesh = ve::Mesh::Create();
    mesh->set_vertices(managed::Array<ve::Vector3>::Create(
        {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}}));
    mesh->set_uv(managed::Array<ve::Vector2>::Create({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}));
    const ve::Vector3 back(0.0f, 0.0f, -1.0f);
    mesh->set_normals(managed::Array<ve::Vector3>::Create({back, back, back, back}));
    mesh->set_triangles(managed::Array<int32_t>::Create({0, 1, 2, 0, 2, 3}));
    return mesh;
}

class MeshBatcherTest : public Game::Tests::GameLevelTest
{
protected:
    Ref<MeshBatcher> MakeBatcher(bool simple)
    {
        Ref<ve::GameObject> object = MakeGameObject("Batcher");
        object->get_transform()->set_position(ve::Vector3(4.0f, 5.0f, 6.0f));
        Add<ve::MeshFilter>(object)->set_mesh(ve::Mesh::Create());
        Add<ve::MeshRenderer>(object)->set_enabled(false);
        Ref<MeshBatcher> batcher = Add<MeshBatcher>(object);
        batcher->simpleMode = simple;
        return batcher;
    }

    // A quad at (x, height) under parent (none: at the top), named, a member unless told otherwise. Each member
    // gets its own x, so the combined mesh tells who was written where.
    Ref<ve::GameObject> MakeQuadObject(const std::string& name, float height, const Ref<ve::GameObject>& parent,
                                       bool member = true)
    {
        Ref<ve::GameObject> object = parent ? MakeChild(parent, name) : MakeGameObject(name);
        const float x = static_cast<float>(names.size()) * 10.0f;
        names.push_back(name);
        object->get_transform()->set_position(ve::Vector3(x, height, 0.0f));
        Add<ve::MeshFilter>(object)->set_mesh(MakeQuad());
        Add<ve::MeshRenderer>(object);
        if (member)
            Add<MeshBatchMember>(object)->batcherName = managed::String::FromUtf8("Batcher");
        return object;
    }
    Ref<ve::GameObject> MakeMember(const std::string& name, float height)
    {
        return MakeQuadObject(name, height, MakeGameObject(name + "Group"));
    }

    // Who each quad of the combined mesh is, by the x of its first corner.
    Order Drawn(const Ref<MeshBatcher>& batcher)
    {
        Order order;
        const auto vertices = batcher->combinedMesh->get_vertices();
        for (int32_t i = 0; i + 3 < vertices->GetLength(); i += 4)
        {
            const int index = static_cast<int>(std::lround(((*vertices)[i].x + 0.5f) / 10.0f));
            order.push_back(index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)]
                                                                                 : "?");
        }
        return order;
    }

    static bool RendererOn(const Ref<ve::GameObject>& object)
    {
        return ve::As<ve::Renderer>(object->get_renderer())->get_enabled();
    }
    static int32_t OwnVertices(const Ref<ve::GameObject>& object)
    {
        return object->GetComponent<ve::MeshFilter>()->get_mesh()->get_vertexCount();
    }

    std::vector<std::string> names;
};

TEST_F(MeshBatcherTest, SortedModeDrawsHigherMembersFirstAndANewMemberBeforeItsEquals)
{
    Ref<MeshBatcher> batcher = MakeBatcher(false);
    MakeMember("one", 1.0f);
    MakeMember("three", 3.0f);
    MakeMember("two", 2.0f);
    Step();
    EXPECT_EQ(Drawn(batcher), (Order{"three", "two", "one"}));
    // The batcher drew from the world origin, its renderer on, in one mesh of every quad's indices.
    EXPECT_EQ(batcher->get_transform()->get_position().y, 0.0f);
    EXPECT_TRUE(RendererOn(batcher->get_gameObject()));
    const auto triangles = batcher->combinedMesh->get_triangles();
    ASSERT_EQ(triangles->GetLength(), 18);
    EXPECT_EQ((*triangles)[6], 4);
    EXPECT_EQ((*triangles)[17], 11);

    MakeMember("later two", 2.0f);
    Step();
    EXPECT_EQ(Drawn(batcher), (Order{"three", "later two", "two", "one"}));
}

TEST_F(MeshBatcherTest, AMembersSiblingFiltersAreWrittenAroundIt)
{
    Ref<MeshBatcher> batcher = MakeBatcher(false);
    MakeMember("top", 9.0f);
    Ref<ve::GameObject> group = MakeGameObject("Tower");
    Ref<ve::GameObject> member = MakeQuadObject("body", 2.0f, group);
    Ref<ve::GameObject> flag = MakeQuadObject("flag", 3.0f, group, false);
    Ref<ve::GameObject> shadow = MakeQuadObject("shadow", 1.0f, group, false);
    MakeMember("bottom", -4.0f);
    Step();
    EXPECT_EQ(Drawn(batcher), (Order{"top", "flag", "body", "shadow", "bottom"}));
    EXPECT_EQ(batcher->vertexCount, 20);
    EXPECT_EQ(batcher->indexCount, 30);
    // The siblings' own renderers are off; only the member's own mesh is emptied.
    EXPECT_FALSE(RendererOn(flag));
    EXPECT_FALSE(RendererOn(shadow));
    EXPECT_EQ(OwnVertices(flag), 4);
    EXPECT_EQ(OwnVertices(member), 0);
}

TEST_F(MeshBatcherTest, ASiblingThatIsAMemberJoinsOnceAsItsOwnEntry)
{
    Ref<MeshBatcher> batcher = MakeBatcher(false);
    Ref<ve::GameObject> group = MakeGameObject("Pair");
    MakeQuadObject("left", 2.0f, group);
    MakeQuadObject("right", 1.0f, group);
    MakeQuadObject("plate", 0.0f, group, false);
    Step();
    const Order drawn = Drawn(batcher);
    EXPECT_EQ(batcher->vertexCount, 12);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], "left");
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "right"), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "plate"), 1);

    // A filter that joined already is refused.
    log.Clear();
    batcher->Add(group->get_transform()->GetChild(2)->get_gameObject()->GetComponent<ve::MeshFilter>());
    EXPECT_EQ(batcher->vertexCount, 12);
    EXPECT_TRUE(log.Contains(std::string(GS::kBatchJoinedTwice) + "plate"));
}

TEST_F(MeshBatcherTest, WithoutResortingTheInsertionOrderStaysWhenMembersMoveUntilATileTurns)
{
    Ref<MeshBatcher> batcher = MakeBatcher(false);
    Ref<ve::GameObject> low = MakeMember("low", 1.0f);
    Ref<ve::GameObject> high = MakeMember("high", 2.0f);
    Step();
    ASSERT_EQ(Drawn(batcher), (Order{"high", "low"}));
    low->get_transform()->Translate(0.0f, 5.0f, 0.0f);
    Step(2);
    EXPECT_EQ(Drawn(batcher), (Order{"high", "low"}));
    // The vertices follow the move all the same.
    EXPECT_FLOAT_EQ((*batcher->combinedMesh->get_vertices())[4].y, 5.5f);

    // Re-sorting on, but no tile turns: still as it was.
    Ref<Game::RotatingTileManager> tiles = Make<Game::RotatingTileManager>("RotatingTileManager");
    Ref<Game::RotatingTile> tile = Make<Game::RotatingTile>("Tile");
    Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
    layout->tiles = Game::TileLayout::TileArray::Create({tile});
    tiles->layouts = Game::RotatingTileManager::LayoutArray::Create({layout});
    batcher->resortWhileTilesTurn = true;
    Step();
    EXPECT_EQ(Drawn(batcher), (Order{"high", "low"}));
    tile->state = static_cast<int32_t>(Game::RotatingTileState::Turning);
    Step();
    EXPECT_EQ(Drawn(batcher), (Order{"low", "high"}));
    // The indices were written again for the new order.
    EXPECT_EQ((*batcher->combinedMesh->get_triangles())[6], 4);
}

TEST_F(MeshBatcherTest, InSimpleModeAJoinedMembersMeshIsEmptyAndTheBatcherCopiesWhatItHoldsEachFrame)
{
    Ref<MeshBatcher> batcher = MakeBatcher(true);
    Ref<ve::GameObject> member = MakeMember("card", 0.0f);
    member->get_transform()->set_position(ve::Vector3(2.0f, 1.0f, 0.0f));
    Step();
    EXPECT_FALSE(RendererOn(member));
    EXPECT_EQ(OwnVertices(member), 0);
    EXPECT_EQ(batcher->vertexCount, 4);
    // Nothing of the member is drawn: its indices point nowhere.
    const auto unused = batcher->combinedMesh->get_triangles();
    for (int32_t index : *unused)
        EXPECT_EQ(index, 0);

    // What is written into the member's mesh afterwards is drawn where the member is, scaled and turned.
    member->GetComponent<ve::MeshFilter>()->set_mesh(MakeQuad());
    member->get_transform()->set_localScale(ve::Vector3(2.0f, 2.0f, 1.0f));
    member->get_transform()->set_rotation(ve::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    Step();
    const auto vertices = batcher->combinedMesh->get_vertices();
    ASSERT_EQ(vertices->GetLength(), 4);
    // Corner (0.5, -0.5) scaled to (1, -1), turned a quarter about the member: (1, 1) from it.
    EXPECT_NEAR((*vertices)[1].x, 3.0f, 1e-5f);
    EXPECT_NEAR((*vertices)[1].y, 2.0f, 1e-5f);
    EXPECT_EQ((*batcher->combinedMesh->get_triangles())[2], 2);
    EXPECT_EQ((*batcher->combinedMesh->get_uv())[2].x, 1.0f);
}

TEST_F(MeshBatcherTest, AMemberNamingNoBatcherKeepsDrawingItself)
{
    Ref<MeshBatcher> batcher = MakeBatcher(false);
    Ref<ve::GameObject> member = MakeMember("stray", 0.0f);
    member->GetComponent<MeshBatchMember>()->batcherName = managed::String::FromUtf8("Elsewhere");
    Step(2);
    EXPECT_TRUE(RendererOn(member));
    EXPECT_EQ(OwnVertices(member), 4);
    EXPECT_EQ(batcher->vertexCount, 0);
    EXPECT_EQ(batcher->combinedMesh->get_vertexCount(), 0);
}

TEST_F(MeshBatcherTest, AnEntryIsGreaterWhenLowerAndNeverEqual)
{
    Ref<ve::GameObject> low = MakeQuadObject("low", 1.0f, nullptr, false);
    Ref<ve::GameObject> high = MakeQuadObject("high", 2.0f, nullptr, false);
    Ref<ve::GameObject> level = MakeQuadObject("level", 2.0f, nullptr, false);
    const auto entry = [](const Ref<ve::GameObject>& object) {
        return MeshBatchEntry::For(object->GetComponent<ve::MeshFilter>());
    };
    struct Row
    {
        const char* what;
        Ref<MeshBatchEntry> self;
        Ref<managed::Object> other;
        int32_t expected;
    };
    for (const Row& row : {Row{"lower", entry(low), entry(high), 1}, Row{"higher", entry(high), entry(low), -1},
                           Row{"as high", entry(high), entry(level), -1}, Row{"none", entry(low), nullptr, 1}})
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.self->CompareTo(row.other), row.expected);
    }
    EXPECT_EQ(entry(low)->VertexCount(), 4);
    EXPECT_THROW(entry(low)->CompareTo(managed::String::FromUtf8("low")), managed::ThrownException);
}

} // namespace mesh_batcher_tests
