// The mesh sprite base's pure parts: the index builder's table, the size and centre rules of the quad layout, the
// screen-size table, and what the image declares (fields in order, the fourteen operations, the plain sprites).
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/MeshImage.h"
#include "Game/Sprites/MeshSprites/MeshSprite.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/DebugCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <string>
#include <vector>

namespace {

using Game::MeshSpriteBase;
using managed::Array;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// One captured log call. The context object passed with the message is dropped, since the tests
// compare just level and text.
struct MeshSpriteLogLine
{
    int32_t level;
    std::string text;
};

// The replacement log call captures nothing, so it needs a place it can reach without the fixture.
// This one list, built on first use, is shared by every test here, which is why SetUp empties it.
std::vector<MeshSpriteLogLine>& MeshSpriteLog()
{
    static std::vector<MeshSpriteLogLine> s_Log;
    return s_Log;
}

class MeshSpriteBaseTest : public Game::Tests::SpritesTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so nothing it registers can take the place of the log call
        // registered below.
        SpritesTest::SetUp();
        MeshSpriteLog().clear();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Debug_Internal_Log,
                               [](int32_t level, const managed::String* message, managed::Object*) {
                                   // A null message is kept as empty text, so the call still
                                   // counts as one line.
                                   MeshSpriteLog().push_back({level, message ? message->ToUtf8() : std::string()});
                               });
    }

    // Corner i lies at (i, -i, 0), so no two corners coincide; a count of 0 gives an empty array,
    // not a null one.
    static Ref<Array<Vector3>> Corners(int32_t count)
    {
        Ref<Array<Vector3>> array = Array<Vector3>::Create(count);
        for (int32_t i = 0; i < count; ++i)
            (*array)[i] = Vector3(static_cast<float>(i), static_cast<float>(-i), 0.0f);
        return array;
    }
    // Just the length matters to the index builder's checks, so the values stay as created.
    static Ref<Array<Vector2>> Uvs(int32_t count) { return Array<Vector2>::Create(count); }
};

TEST_F(MeshSpriteBaseTest, EightVerticesMakeTwoQuadsSharingTheDiagonal)
{
    Ref<MeshSpriteBase> sprite = managed::New<MeshSpriteBase>();
    sprite->vertices = Corners(8);
    sprite->uvs = Uvs(8);
    sprite->BuildTriangles();
    ASSERT_TRUE(sprite->triangles);
    // A quad starting at vertex q is indexed q, q+3, q+1, then q+2, q+3, q. Both triangles share
    // corners q and q+3, so corners 1 and 2 are the ones beside corner 0 and corner 3 is opposite
    // it. The second quad is the first with 4 added to each index.
    const std::vector<int32_t> expected = {0, 3, 1, 2, 3, 0, 4, 7, 5, 6, 7, 4};
    EXPECT_EQ(std::vector<int32_t>(sprite->triangles->begin(), sprite->triangles->end()), expected);
}

// A refused build must leave the earlier indices in place, neither clearing nor shortening them.
// Each case therefore starts from a recognisable old array and checks whether the sprite still
// holds that same object.
TEST_F(MeshSpriteBaseTest, IndicesAreRebuiltOnlyForWholeQuadsBelowTheLimit)
{
    struct Case
    {
        int32_t vertexCount;
        int32_t uvCount;
        bool rebuilt;
    };
    const Case cases[] = {
        {0, 0, false},          // nothing to index
        {6, 6, false},          // not whole quads
        {4, 3, false},          // one uv short
        {4, 5, false},          // one uv too many
        {65000, 65000, false},  // the limit itself
        {65004, 65004, false},
        {64996, 64996, true},   // the largest multiple of 4 below it
        {4, 4, true},
    };
    for (const Case& c : cases)
    {
        Ref<MeshSpriteBase> sprite = managed::New<MeshSpriteBase>();
        Ref<Array<int32_t>> old = Array<int32_t>::Create({7, 7, 7});
        sprite->triangles = old;
        sprite->vertices = Array<Vector3>::Create(c.vertexCount);
        sprite->uvs = Uvs(c.uvCount);
        sprite->BuildTriangles();
        if (!c.rebuilt)
        {
            EXPECT_EQ(sprite->triangles.Get(), old.Get()) << c.vertexCount << "/" << c.uvCount;
            continue;
        }
        ASSERT_NE(sprite->triangles.Get(), old.Get()) << c.vertexCount;
        ASSERT_EQ(sprite->triangles->GetLength(), c.vertexCount / 4 * 6);
        // First vertex of the last quad. For 64996 vertices the array holds 97494 indices and q is
        // 64992, so the highest index written is 64995. Checking the tail shows that the builder
        // reached the end.
        const int32_t q = c.vertexCount - 4;
        const int32_t* last = sprite->triangles->end() - 6;
        EXPECT_EQ(std::vector<int32_t>(last, last + 6), (std::vector<int32_t>{q, q + 3, q + 1, q + 2, q + 3, q}));
    }
    // Without any uvs (absent array) nothing is rebuilt either.
    Ref<MeshSpriteBase> sprite = managed::New<MeshSpriteBase>();
    sprite->vertices = Corners(4);
    sprite->BuildTriangles();
    EXPECT_FALSE(sprite->triangles);
}

// The size rule reads one corner and doubles its distance from the origin on each axis, which is
// right for a quad centred there. The centre rule needs three corners, as it takes midpoints.
TEST_F(MeshSpriteBaseTest, SizeAndCentreComeFromTheFirstCorners)
{
    Ref<MeshSpriteBase> sprite = managed::New<MeshSpriteBase>();
    struct SizeCase
    {
        Vector3 first;
        Vector3 size;
    };
    for (const SizeCase& c : {SizeCase{{-2.0f, -1.5f, 0.0f}, {4.0f, 3.0f, 0.0f}},
                              SizeCase{{3.0f, 0.5f, 9.0f}, {6.0f, 1.0f, 0.0f}},  // z never counts
                              SizeCase{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}})
    {
        // The second corner is far out on purpose: -2 and -1.5 must still give 4 by 3, so any use
        // of it would show.
        const Vector3 size = sprite->ComputeSize(Array<Vector3>::Create({c.first, {100.0f, 100.0f, 0.0f}}));
        EXPECT_EQ(size.x, c.size.x);
        EXPECT_EQ(size.y, c.size.y);
        EXPECT_EQ(size.z, c.size.z);
    }
    // X is midway between corners 0 and 1, (-2 + 4) / 2 = 1, and y midway between corners 0 and 2,
    // (-1 + 3) / 2 = 1. The 5 in z is ignored.
    const Vector3 centre =
        sprite->ComputeCenter(Array<Vector3>::Create({{-2.0f, -1.0f, 5.0f}, {4.0f, -1.0f, 0.0f}, {-2.0f, 3.0f, 0.0f}}));
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(centre.y, 1.0f);
    EXPECT_EQ(centre.z, 0.0f);
    // Too few corners for a quad: zero, never an index error.
    for (int32_t count : {0, 1, 2})
    {
        // With two corners, x alone could be worked out as 0.5; the result must be zero on both
        // axes all the same.
        const Vector3 none = sprite->ComputeCenter(Corners(count));
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(none.y, 0.0f);
    }
    EXPECT_EQ(sprite->ComputeCenter(nullptr).x, 0.0f);
    EXPECT_EQ(sprite->ComputeSize(nullptr).x, 0.0f);
    EXPECT_EQ(sprite->ComputeSize(Corners(0)).y, 0.0f);
}

TEST_F(MeshSpriteBaseTest, TheConstructorSetsTheDefaults)
{
    Ref<MeshSpriteBase> sprite = managed::New<MeshSpriteBase>();
    EXPECT_EQ(sprite->referenceResolution.x, 640.0f);
    EXPECT_EQ(sprite->referenceResolution.y, 960.0f);
    EXPECT_TRUE(sprite->fitCollider);
    EXPECT_TRUE(sprite->applyTextureOnLoad);
    EXPECT_FALSE(sprite->stretchToScreen);
    EXPECT_FALSE(sprite->pinToScreenEdge);
    EXPECT_EQ(sprite->aspectMode, Game::AspectMode::None);
    ASSERT_TRUE(sprite->screenSizes);
    // A new sprite already owns a table, at kind 0, so code may read it before any kind is
    // selected.
    EXPECT_EQ(sprite->screenSizes->kind, 0);
    EXPECT_FALSE(sprite->vertices);
    // The plain sprites are the base under other names.
    Ref<Game::MeshSprite> plain = managed::New<Game::MeshSprite>();
    EXPECT_EQ(plain->referenceResolution.y, 960.0f);
    EXPECT_TRUE(plain->screenSizes);
}

TEST_F(MeshSpriteBaseTest, TheScreenSizeTableSelectsByKind)
{
    struct Case
    {
        int32_t kind;
        Vector2 size;
    };
    const Case cases[] = {
        {1, {640.0f, 960.0f}}, {2, {320.0f, 480.0f}},    {3, {640.0f, 1136.0f}},
        {4, {768.0f, 1024.0f}}, {5, {1536.0f, 2048.0f}}, {0, {0.0f, 0.0f}},
    };
    Ref<Game::ScreenSizeTable> table = managed::New<Game::ScreenSizeTable>();
    for (const Case& c : cases)
    {
        // Set again for each row, because selecting kind 0 wipes it and would spoil a row placed
        // after it.
        table->extra = Vector2(1.0f, 2.0f);
        table->Select(c.kind);
        EXPECT_EQ(table->kind, c.kind);
        EXPECT_EQ(table->size.x, c.size.x) << c.kind;
        EXPECT_EQ(table->size.y, c.size.y) << c.kind;
        // Only kind 0 zeroes the extra size.
        EXPECT_EQ(table->extra.x, c.kind == 0 ? 0.0f : 1.0f) << c.kind;
    }
    EXPECT_TRUE(MeshSpriteLog().empty());

    // A valid kind is selected first, so that the refused ones below can be seen to leave both
    // kind and size alone.
    table->Select(4);
    for (int32_t bad : {6, -1, 1000})
    {
        MeshSpriteLog().clear();
        table->Select(bad);
        EXPECT_EQ(table->kind, 4);
        EXPECT_EQ(table->size.x, 768.0f);
        ASSERT_EQ(MeshSpriteLog().size(), 1u) << bad;
        EXPECT_EQ(MeshSpriteLog()[0].level, VelmoEngine::Debug::kLevelError);
        // The message ends with the refused number itself, such as -1.
        EXPECT_EQ(MeshSpriteLog()[0].text, std::string(Game::SpriteStrings::kBadScreenKindError) + std::to_string(bad));
    }
    // No kind has this size, so finding it afterwards proves that Clear did not go through
    // Select(0), which would zero it.
    table->size = Vector2(3.0f, 3.0f);
    EXPECT_EQ(table->Clear(), 0);
    EXPECT_EQ(table->kind, 0);
    EXPECT_EQ(table->size.x, 3.0f);  // Clear touches only the kind
}

TEST_F(MeshSpriteBaseTest, TheImageDeclaresTheBaseAndThePlainSprites)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* base = image->FindClass(Game::kSpritesNamespace, "MeshSpriteBase");
    ASSERT_EQ(base, managed::ClassOf<MeshSpriteBase>());
    EXPECT_TRUE(base->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(), false));
    for (const char* name : {"MeshSprite", "MeshImage"})
    {
        const managed::Class* plain = image->FindClass(Game::kSpritesNamespace, name);
        ASSERT_NE(plain, nullptr) << name;
        EXPECT_EQ(plain->GetParent(), base) << name;
        // Fields are listed per class without the inherited ones, so an empty list means the
        // subclass adds no stored state.
        EXPECT_TRUE(plain->GetFields().empty()) << name;
    }
    EXPECT_NE(image->FindClass(Game::kSpritesNamespace, "AspectMode"), nullptr);
    EXPECT_NE(image->FindClass(Game::kSpritesNamespace, "ScreenSizeTable"), nullptr);

    // The stored fields in declaration order.
    const char* fields[] = {"worldVertices", "picker", "textureName", "texture", "normalTexture", "cameraObject",
                            "screenSizes", "material", "mesh", "fittedVertices", "vertices", "triangles", "uvs",
                            "normals", "viewportVertices", "stretchToScreen", "screenWidthFraction",
                            "screenHeightFraction", "referenceResolution", "layoutPending", "dirty",
                            "designPosition", "edgeMargin", "designAspect", "fitCollider", "applyTextureOnLoad",
                            "aspectMode", "pinToScreenEdge", "verticalAspectCorrection"};
    // Stops the test on a different count, which keeps the indexing below in range. The comparison
    // is by position, so a field added to or moved in the class must change here too.
    ASSERT_EQ(base->GetFields().size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(base->GetFields()[i].GetName(), fields[i]) << i;
    // The caches are not stored with the scene.
    for (const char* cached : {"picker", "cameraObject", "screenSizes"})
        EXPECT_TRUE(base->FindField(cached)->GetFlags() & managed::kFieldNotSerialized) << cached;

    // The fourteen operations and the engine messages, found by name.
    for (const char* method : {"CommitLayout", "LoadMaterialByName", "ClearDirty", "ApplyTexture", "Activate", "Tick",
                               "Relayout", "Initialize", "UploadMesh", "BuildTriangles", "PlaceOnScreen",
                               "UpdateLayout", "OnEnable", "Start", "Update", "LateUpdate", "OnDestroy",
                               "get_Texture", "get_Material", "get_Mesh", "get_CameraObject", "get_Picker"})
        EXPECT_NE(base->FindMethod(method, 0), nullptr) << method;
    // The number given to FindMethod is the parameter count, so a changed signature fails here
    // even if the name stays.
    for (const char* method : {"ComputeSize", "UploadVertices", "set_Texture", "SetPivot", "AdoptVertices",
                               "ComputeCenter"})
        EXPECT_NE(base->FindMethod(method, 1), nullptr) << method;
    EXPECT_NE(base->FindMethod("RecenterVertices", 2), nullptr);
}

TEST_F(MeshSpriteBaseTest, DeclaredOperationsRunOnTheSprite)
{
    Ref<MeshSpriteBase> sprite = managed::New<MeshSpriteBase>();
    sprite->dirty = true;
    // Found by name and run through the class, not called directly, so this covers the declared
    // entry as well as the C++ method; the cleared flag shows that it reached this sprite.
    const managed::Method* clear = managed::ClassOf<MeshSpriteBase>()->FindMethod("ClearDirty", 0);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->Invoke(sprite.Get(), {}, nullptr));
    EXPECT_FALSE(sprite->dirty);
    // Without a request the stretch of LateUpdate does nothing (and needs no camera).
    sprite->LateUpdate();
    EXPECT_TRUE(MeshSpriteLog().empty());
}

} // namespace
