// The game core's shared helpers on a small fake scene: the pool's ring, the index bag's rounds, the collider
// switch's order, and the geometric helpers.
#include "Game/Tests/GameSceneFake.h"

#include "Game/Core/ColliderToggle.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/MathUtil.h"
#include "Game/Core/Pool.h"
#include "Game/Core/RandomIndexBag.h"
#include "Game/Core/Singleton.h"
#include "Game/Core/VectorUtil.h"

#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/PhysicsCalls.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/CameraCalls.h"

#include "Platform/Managed/Image.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Game::Tests::GameScene;
using Game::Tests::SceneNode;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// A new fake scene is built for each test, after the base fixture's own set-up. The engine calls
// bound in SetUp take lambdas without captures, so they reach the test's state through
// GameScene::Current() or compute from their arguments alone.
class GameHelpersTest : public Game::Tests::SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        scene = std::make_unique<GameScene>();
        namespace ec = VelmoEngine::EngineCall;
        // Only the node's name and the value asked for are recorded, in call order, which is what
        // lets a test compare the order of the switches and not just their result.
        ec::RegisterEngineCall(ec::Collider_set_enabled, [](managed::Object* self, bool value) {
            GameScene& s = *GameScene::Current();
            s.colliderSwitches.emplace_back(GameScene::NodeOf(self)->name, value);
        });
        // The source camera maps world to screen by ten times x and y; the target camera maps back by a tenth
        // and moves 5 along x.
        ec::RegisterEngineCall(ec::Camera_INTERNAL_CALL_WorldToScreenPoint,
                               [](managed::Object*, const Vector3* p, Vector3* out) {
                                   *out = Vector3(p->x * 10.0f, p->y * 10.0f, p->z);
                               });
        // Neither camera call looks at its camera argument; the direction of the mapping alone
        // picks the formula. World (0.1, 0.2, 4) becomes screen (1, 2, 4) and then world (5.1,
        // 0.2, 4), with z passed through as the depth.
        ec::RegisterEngineCall(ec::Camera_INTERNAL_CALL_ScreenToWorldPoint,
                               [](managed::Object*, const Vector3* p, Vector3* out) {
                                   *out = Vector3(p->x / 10.0f + 5.0f, p->y / 10.0f, p->z);
                               });
    }
    void TearDown() override { scene.reset(); }

    std::unique_ptr<GameScene> scene;
};

TEST_F(GameHelpersTest, TheSpritesImageDeclaresTheHelpers)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->FindClass("Game", "Pool"), managed::ClassOf<Game::Pool>());
    EXPECT_EQ(image->FindClass("Game", "RandomIndexBag"), managed::ClassOf<Game::RandomIndexBag>());
    EXPECT_EQ(image->FindClass("Game", "ColliderToggle"), managed::ClassOf<Game::ColliderToggle>());
    EXPECT_EQ(image->FindClass("Game", "VectorUtil"), managed::ClassOf<Game::VectorUtil>());
    EXPECT_EQ(image->FindClass("Game", "SingletonSupport"), managed::ClassOf<Game::SingletonSupport>());
    // The number is the parameter count: two segment ends, the point and the offset written back.
    EXPECT_NE(managed::ClassOf<Game::MathUtil>()->FindMethod("ProjectOntoSegment", 4), nullptr);
    EXPECT_NE(managed::ClassOf<Game::Pool>()->FindMethod(".ctor", 3), nullptr);
}

// ---- Pool ----

TEST_F(GameHelpersTest, APoolOfThreeHandsOutThePrefabCloneOneCloneTwoThenThePrefab)
{
    SceneNode& parent = scene->Add("Enemies");
    SceneNode& prefab = scene->Add("Orb", &parent);
    // The position is set before the pool is made, because the clones are expected to carry it
    // over.
    prefab.position = Vector3(1, 2, 3);
    const Ref<Game::Pool> pool = managed::New<Game::Pool>(prefab.gameObject, 3, false);
    EXPECT_EQ(pool->get_Size(), 3);
    EXPECT_EQ(pool->get_Index(), 0);

    // Four calls go once round a ring of three and one further: entries 0, 1, 2 and 0 again, so
    // the index ends at 1.
    std::vector<SceneNode*> handed;
    for (int i = 0; i < 4; ++i)
        handed.push_back(GameScene::NodeOf(pool->GetNext().Get()));
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[0], &prefab);
    EXPECT_EQ(handed[3], &prefab);
    EXPECT_NE(handed[1], handed[2]);
    // The clones become siblings of the prefab, under the same parent and at its position. A clone
    // left at the scene's top would fail the parent check.
    for (SceneNode* clone : {handed[1], handed[2]})
    {
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->name, "Orb(Clone)");
        EXPECT_FLOAT_EQ(clone->position.y, 2.0f);
        EXPECT_EQ(clone->parent, &parent);
    }
    // The prefab itself is inactive too, and GetNext does not activate what it hands out here, so
    // switching an entry on is left to the caller.
    for (SceneNode* entry : handed)
        EXPECT_FALSE(entry->active);
    EXPECT_EQ(pool->get_Index(), 1);
    EXPECT_EQ(scene->ErrorLines(), 0u);
}

TEST_F(GameHelpersTest, APoolWithoutObjectsLogsItsErrorAndHandsOutNothing)
{
    struct Case
    {
        const char* name;
        int32_t count;
        bool prefab;
        std::string_view error;
    };
    const Case cases[] = {
        {"count 0", 0, true, Game::GameStrings::kPoolCountBelowOne},
        {"count -2", -2, true, Game::GameStrings::kPoolCountBelowOne},
        {"no prefab", 2, false, Game::GameStrings::kPoolNoPrefab},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scene lives through all the cases, so the log is emptied for each; the counts of 1
        // and 2 below then cover this case alone.
        scene->log.clear();
        SceneNode& prefab = scene->Add("Orb");
        const Ref<Game::Pool> pool =
            managed::New<Game::Pool>(c.prefab ? prefab.gameObject : Ref<VelmoEngine::GameObject>(), c.count);
        // The size reports the count that was asked for, even -2, and says nothing about how many
        // objects exist. The objects array stays null in each of these cases.
        EXPECT_EQ(pool->get_Size(), c.count);
        EXPECT_FALSE(pool->get_Objects());
        ASSERT_EQ(scene->log.size(), 1u);
        EXPECT_EQ(scene->log[0].text, c.error);
        EXPECT_EQ(scene->CountNamed("Orb(Clone)"), 0u);
        // An unusable pool answers null and logs a second line on the call itself, so a caller has
        // to check the result.
        EXPECT_FALSE(pool->GetNext());
        ASSERT_EQ(scene->log.size(), 2u);
        EXPECT_EQ(scene->log[1].text, Game::GameStrings::kPoolEmptyGetNext);
    }
}

// ---- RandomIndexBag ----

TEST_F(GameHelpersTest, ABagOfFourGivesEachIndexOnceThenStartsANewRound)
{
    const Ref<Game::RandomIndexBag> bag = managed::New<Game::RandomIndexBag>();
    bag->Init(4);
    // Repeats of drawn indices are drawn again; the fifth draw begins the next round with the last one.
    scene->randomAnswers = {2, 2, 0, 2, 3, 0, 1, 1};
    // The eight answers are used up exactly. Draw one takes 2; draw two rejects 2 and takes 0;
    // draw three rejects 2 and takes 3; draw four rejects 0 and takes 1. All four are then used,
    // so draw five starts afresh and may take 1 at once.
    std::vector<int32_t> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.push_back(bag->Next());
    EXPECT_EQ(drawn, (std::vector<int32_t>{2, 0, 3, 1, 1}));
    // Four draws that form a set of four values cannot contain a repeat, which is the rule for one
    // round. Nothing prevents a repeat across the border of two rounds.
    EXPECT_EQ(std::set<int32_t>(drawn.begin(), drawn.begin() + 4), (std::set<int32_t>{0, 1, 2, 3}));
}

TEST_F(GameHelpersTest, ABagWithoutIndicesAnswersMinusOne)
{
    // A bag that was never given a count and one initialised with 0 must answer alike: -1, which
    // is no valid index.
    const Ref<Game::RandomIndexBag> never = managed::New<Game::RandomIndexBag>();
    EXPECT_EQ(never->Next(), -1);
    const Ref<Game::RandomIndexBag> empty = managed::New<Game::RandomIndexBag>();
    empty->Init(0);
    EXPECT_EQ(empty->Next(), -1);
    // A later Init of 0 keeps the earlier indices.
    const Ref<Game::RandomIndexBag> kept = managed::New<Game::RandomIndexBag>();
    kept->Init(1);
    kept->Init(0);
    // With a single index, 0 is the only possible draw; an Init(0) that emptied the bag would give
    // -1 here.
    EXPECT_EQ(kept->Next(), 0);
}

// ---- ColliderToggle ----

TEST_F(GameHelpersTest, CollidersAreSwitchedDepthFirst)
{
    // The tree is Root over A and B, with A1 and A2 under A. A2 gets no collider and so must leave
    // no entry. Going level by level would give Root, A, B, A1 instead of the order expected
    // below.
    SceneNode& root = scene->Add("Root");
    SceneNode& a = scene->Add("A", &root);
    SceneNode& a1 = scene->Add("A1", &a);
    scene->Add("A2", &a);
    SceneNode& b = scene->Add("B", &root);
    for (SceneNode* node : {&root, &a, &a1, &b})
        scene->AddComponent<VelmoEngine::BoxCollider>(*node);

    Game::ColliderToggle::SetCollidersEnabled(root.gameObject, false, true);
    using Switch = std::pair<std::string, bool>;
    EXPECT_EQ(scene->colliderSwitches,
              (std::vector<Switch>{{"Root", false}, {"A", false}, {"A1", false}, {"B", false}}));

    scene->colliderSwitches.clear();
    // With the last argument false the children are left alone, so only the root's own collider is
    // switched.
    Game::ColliderToggle::SetCollidersEnabled(root.gameObject, true, false);
    EXPECT_EQ(scene->colliderSwitches, (std::vector<Switch>{{"Root", true}}));

    scene->colliderSwitches.clear();
    // A null target switches nothing and logs one line; the single entry also shows that the two
    // earlier calls logged nothing.
    Game::ColliderToggle::SetCollidersEnabled(nullptr, true, true);
    EXPECT_TRUE(scene->colliderSwitches.empty());
    ASSERT_EQ(scene->log.size(), 1u);
    EXPECT_EQ(scene->log[0].text, Game::GameStrings::kColliderToggleNoTarget);
}

// ---- VectorUtil, MathUtil ----

TEST_F(GameHelpersTest, TheSignedAngleIsPositiveOnlyOnTheSideOfAxisCrossFrom)
{
    struct Case
    {
        Vector3 from, axis, to;
        float degrees;
    };
    // Here axis cross from is (0, 1, 0) x (1, 0, 0) = (0, 0, -1). A target along +z has a dot
    // product of -1 with it and gets a minus sign, one along -z gets plus. For (-1, 0, 0) the dot
    // product is 0, which counts as negative, so 180 becomes -180.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -90.0f},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 90.0f},
        {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0.0f},
        // On the plane of from and the axis: negative.
        {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, -180.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Game::VectorUtil::SignedAngle(c.from, c.axis, c.to), c.degrees, 0.01f);
}

TEST_F(GameHelpersTest, APointTurnsAboutThePivotNotTheOrigin)
{
    // The quaternion is a quarter turn about y. The offset from the pivot, (1, 0, 0), turns to (0,
    // 0, -1), and adding the pivot gives (1, 0, -1). A turn about the origin would give (0, 0,
    // -2).
    const Vector3 turned = Game::VectorUtil::RotateAroundPivot(
        Vector3(2, 0, 0), Vector3(1, 0, 0), VelmoEngine::Quaternion{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-5f);
}

TEST_F(GameHelpersTest, ProjectionOntoASegmentTestsOnlyTheXStrictly)
{
    struct Case
    {
        const char* name;
        Vector2 a, b, c;
        bool inside;
        Vector2 offset;
    };
    // The offset is the absolute distance per component from the point to its foot on the endless
    // line, not clamped to the ends. For the slanted segment the foot of (2, 0) is (1, 1), so the
    // difference (1, -1) is reported as (1, 1). For the point beyond the end, the foot (5, 0)
    // still counts for the offset while the result is false.
    const Case cases[] = {
        {"above the middle", {0, 0}, {4, 0}, {1, 3}, true, {0, 3}},
        {"either direction", {4, 0}, {0, 0}, {1, -2}, true, {0, 2}},
        {"at an end: not inside", {0, 0}, {4, 0}, {0, 1}, false, {0, 1}},
        {"beyond an end", {0, 0}, {4, 0}, {5, 1}, false, {0, 1}},
        {"a slanted segment", {0, 0}, {2, 2}, {2, 0}, true, {1, 1}},
        {"a vertical segment: x never strictly between", {0, 0}, {0, 4}, {1, 2}, false, {1, 0}},
        {"no length: onto a", {1, 1}, {1, 1}, {2, 3}, false, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects (-1, -1), so an offset left unwritten fails the test, also where the
        // result is false.
        Vector2 offset(-1, -1);
        EXPECT_EQ(Game::MathUtil::ProjectOntoSegment(c.a, c.b, c.c, offset), c.inside);
        EXPECT_NEAR(offset.x, c.offset.x, 1e-5f);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-5f);
    }
}

TEST_F(GameHelpersTest, APointIsMappedBetweenCamerasOntoThePlane)
{
    SceneNode& fromNode = scene->Add("GameCamera");
    SceneNode& toNode = scene->Add("HudCamera");
    toNode.position = Vector3(5, 0, -10);
    const Ref<VelmoEngine::Camera> from = scene->AddComponent<VelmoEngine::Camera>(fromNode);
    const Ref<VelmoEngine::Camera> to = scene->AddComponent<VelmoEngine::Camera>(toNode);
    // Mapped to (5.1, 0.2, 4), 14 before the target camera along z; the plane z = 0 lies 4 nearer.
    const VelmoEngine::Plane plane(Vector3(0, 0, 1), Vector3(0, 0, 0));
    const Vector3 result = Game::MathUtil::ProjectBetweenCameras(from, to, plane, Vector3(0.1f, 0.2f, 4));
    const Vector3 mapped(5.1f, 0.2f, 4);
    // The ray runs from the target camera at (5, 0, -10) to the mapped point, which gives (0.1,
    // 0.2, 14) before normalising.
    const Vector3 direction = Vector3::Normalize(Vector3(0.1f, 0.2f, 14));
    // The point moves back along the ray by its distance to the plane, 4, and not to where the ray
    // meets the plane. The ray is slightly slanted, so z ends near 0.0005 rather than at 0.
    EXPECT_NEAR(result.x, mapped.x - direction.x * 4, 1e-4f);
    EXPECT_NEAR(result.y, mapped.y - direction.y * 4, 1e-4f);
    EXPECT_NEAR(result.z, mapped.z - direction.z * 4, 1e-4f);

    // Without a target camera the point's z comes back as it was passed and one error is logged;
    // the mapping above logged none.
    const Vector3 kept = Game::MathUtil::ProjectBetweenCameras(from, nullptr, plane, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(kept.z, 3.0f);
    ASSERT_EQ(scene->log.size(), 1u);
    EXPECT_EQ(scene->log[0].text, Game::GameStrings::kProjectNoCamera);
}

} // namespace
