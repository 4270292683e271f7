// The quad sprite, the frame players and the switcher on the real engine: objects made from code with a mesh
// filter, a renderer and a quad, atlases registered from documents and textures, frames played on the fake clock
// (each RunFrame after ResyncNextFrame is 0.02 s).

#include "Game/Sprites/Atlas/TPAtlas.h"
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPFramePlayers.h"
#include "Game/Sprites/Atlas/TPFrameVariants.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPMeshTextureSwitcher.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/Atlas/TPSpriteAnimation.h"
#include "Game/Sprites/Atlas/TPUtils.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using builderscene::RunFrame;
using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Managed strings are what the sprite calls and the engine calls take, so the tests' UTF-8
// literals pass through here.
Ref<String> FramesText(const char* text)
{
    return String::FromUtf8(text);
}

// "frames2x": packed at scale 2, 256 x 128. "hero.png" untrimmed 64 x 32 at the top-left; "side.png" 16 x 16.
const char* kAtlas2x = R"({"frames": {
  "hero.png": {"frame": {"x": 0, "y": 0, "w": 64, "h": 32}, "sourceSize": {"w": 64, "h": 32},
               "spriteSourceSize": {"x": 0, "y": 0, "w": 64, "h": 32}},
  "side.png": {"frame": {"x": 64, "y": 0, "w": 16, "h": 16}, "sourceSize": {"w": 16, "h": 16}}},
  "meta": {"size": {"w": 256, "h": 128}, "scale": 2}})";

// "frames1x": scale 1, 128 x 32. Three 32 x 32 frames in a row (a, b, c), then "trim.png": 20 x 10 of a 32 x 32
// sprite, 4 right and 6 down of its corner.
const char* kAtlas1x = R"({"frames": {
  "a.png": {"frame": {"x": 0, "y": 0, "w": 32, "h": 32}, "sourceSize": {"w": 32, "h": 32},
            "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 32}},
  "b.png": {"frame": {"x": 32, "y": 0, "w": 32, "h": 32}, "sourceSize": {"w": 32, "h": 32},
            "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 32}},
  "c.png": {"frame": {"x": 64, "y": 0, "w": 32, "h": 32}, "sourceSize": {"w": 32, "h": 32},
            "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 32}},
  "trim.png": {"frame": {"x": 96, "y": 0, "w": 20, "h": 10}, "sourceSize": {"w": 32, "h": 32},
               "spriteSourceSize": {"x": 4, "y": 6, "w": 20, "h": 10}, "trimmed": true}},
  "meta": {"size": {"w": 128, "h": 32}, "scale": 1}})";

bool FramesNear(float a, float b)
{
    // The tolerance is absolute and strict: a difference of 0.0001 or more fails, and so does NaN.
    // The smallest UV step told apart in these tests, 16 of 256 pixels or 0.0625, is far above it.
    return std::fabs(a - b) < 1e-4f;
}

// Serves the failure messages. std::to_string prints six decimals, so a difference that just
// misses the tolerance of FramesNear can still be seen.
std::string FramesShow(const Vector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

bool FramesSameVector(const Vector3& a, const Vector3& b)
{
    return FramesNear(a.x, b.x) && FramesNear(a.y, b.y) && FramesNear(a.z, b.z);
}

// Shared ground for the sprite, player and switcher tests. SetUp registers the atlases and a
// settable device generation, the Make helpers build objects that depend on them, and whatever the
// helpers create is recorded for TearDown. A test that creates a GameObject by itself has to push
// it into m_Objects.
class FramesSceneTest : public builderscene::SceneTest
{
protected:
    // The base SetUp comes first because the textures, the material and the time manager used
    // below belong to the running engine. The loader and the name table are reached through static
    // calls, so they are emptied before this test's atlases go in.
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        Game::TPAtlasLoader::UnloadAll();
        Game::TPFrameNameTable::GetTable()->Clear();
        GetTimeManager().ResetTime();
        // Each size equals the meta size in the matching document, 256 x 128 and 128 x 32, so
        // pixel rectangles and UVs refer to the same picture.
        m_Texture2x = VelmoEngine::Texture2D::Create(256, 128);
        m_Texture1x = VelmoEngine::Texture2D::Create(128, 32);
        Game::TPAtlasLoader::Register(FramesText(kAtlas2x), m_Texture2x, FramesText("frames2x"));
        Game::TPAtlasLoader::Register(FramesText(kAtlas1x), m_Texture1x, FramesText("frames1x"));
        // The scale 1 document is registered a second time under a name with the quality suffix. A
        // lookup that ends in "@2x" therefore finds an atlas whose frames have the same sizes as
        // those of "frames1x", and the two differ by atlas name.
        Game::TPAtlasLoader::Register(FramesText(kAtlas1x), m_Texture1x, FramesText("frames1x@2x"));
        // Put back for each test, because the value is static and a test may have left another
        // generation in it.
        s_Generation = kOlderGeneration;
        // The lambda captures nothing and reads s_Generation when it is called. A test can thus
        // change the device after SetUp by assigning the variable, without registering the call
        // again.
        VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::iPhone_get_generation,
                                                    [] { return s_Generation; });
        m_ColorMaterial = DefaultMaterialCopy();
    }
    // The order runs from users to used: first the objects, then the atlases their components
    // refer to, then the native material their renderers share, and the engine's own teardown at
    // the end.
    void TearDown() override
    {
        // Newest first, so a child made after its parent is destroyed before the parent would take
        // it along. Entries that no longer test true are passed over.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (*it)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(*it));
        m_Objects.clear();
        Game::TPAtlasLoader::UnloadAll();
        Game::TPFrameNameTable::GetTable()->Clear();
        // These natives belong to no GameObject, so destroying the objects above does not remove
        // them.
        for (Object* object : m_Natives)
            DestroyObjectChecked(object);
        m_Natives.clear();
        builderscene::SceneTest::TearDown();
    }

    // A copy of the engine's default material, destroyed after the test.
    Ref<VelmoEngine::Material> DefaultMaterialCopy()
    {
        ::Material* copy = ::Material::CreateCopy(*::Material::GetDefault(), 0);
        // The native pointer is recorded before the wrapper is made, so the copy is destroyed
        // after the test whatever becomes of the wrapper.
        m_Natives.push_back(copy);
        // Asks for the script-side wrapper of the native copy. If the wrapper were of another
        // type, the cast would give null and the returned reference would be empty.
        return Ref<VelmoEngine::Material>(dynamic_cast<VelmoEngine::Material*>(GetOrCreateScriptingObject(copy)));
    }

    // An object with a mesh filter holding a unit quad (base UVs (0,0), (0,1), (1,1), (1,0)) named meshName and a
    // renderer with the main-colour material.
    Ref<VelmoEngine::GameObject> MakeQuadObject(const char* name, const char* meshName = "SpriteQuad")
    {
        Ref<VelmoEngine::GameObject> object = VelmoEngine::GameObject::Create(FramesText(name));
        // Recorded right after creation, so the object is destroyed even if a later step here goes
        // wrong.
        m_Objects.push_back(object);
        Ref<VelmoEngine::MeshFilter> filter = object->AddComponent<VelmoEngine::MeshFilter>();
        Ref<VelmoEngine::Renderer> renderer = object->AddComponent<VelmoEngine::MeshRenderer>();
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(filter && renderer);
        Ref<VelmoEngine::Mesh> quad = Game::MeshUtil::CreateQuad(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        // The name is more than a label: a sprite moves its position by half the scale when its
        // mesh carries the centred quad's name. It has to be set before the first SetFrame.
        quad->set_name(FramesText(meshName));
        filter->set_sharedMesh(quad);
        // The quad objects of a test share this one material, so a test can tell by comparing
        // pointers whether a renderer still has it.
        renderer->set_sharedMaterial(m_ColorMaterial);
        return object;
    }

    // A quad sprite on a new quad object, its mesh component bound to atlasName, with the frames given.
    Ref<Game::TPSprite> MakeSprite(const char* name, const char* atlasName, const std::vector<const char*>& frames,
                                   const char* meshName = "SpriteQuad")
    {
        Ref<VelmoEngine::GameObject> object = MakeQuadObject(name, meshName);
        // The mesh component goes on before the sprite, so it is already there when the sprite
        // looks for one.
        Ref<Game::TPMeshTexture> mesh = Add<Game::TPMeshTexture>(object);
        EXPECT_TRUE(mesh);
        mesh->SetAtlasName(FramesText(atlasName));
        Ref<Game::TPSprite> sprite = Add<Game::TPSprite>(object);
        EXPECT_TRUE(sprite);
        // Each entry stores its own atlas name beside the one bound to the mesh component. They
        // start out equal here; tests that need them to differ change an entry afterwards or add
        // one themselves.
        for (const char* frame : frames)
            sprite->AddFrame(Game::TPSpriteFrame::Create(FramesText(frame), FramesText(atlasName)));
        return sprite;
    }

    static Ref<VelmoEngine::Mesh> ShownMesh(Game::TPSprite& sprite)
    {
        // Asks the mesh component for its mesh, which is the sprite's own copy with the frame's
        // UVs and not the quad that MakeQuadObject handed to the filter.
        return sprite.GetMeshTexture()->GetMesh();
    }

    // A mesh without a UV array gives an empty vector, so callers assert the size before they
    // index. With the quad's corner order, entry 0 is the lower left and entry 2 the upper right;
    // those two are enough to pin a frame's rectangle.
    static std::vector<Vector2> UVs(const Ref<VelmoEngine::Mesh>& mesh)
    {
        auto uv = mesh->get_uv();
        std::vector<Vector2> out;
        if (uv)
            for (const Vector2& v : *uv)
                out.push_back(v);
        return out;
    }

    void Frame()
    {
        // The resync holds for the next frame alone, so it is repeated before each one. Without it
        // the step would not be the 0.02 s on which the players' frame counts rest.
        GetTimeManager().ResyncNextFrame();
        RunFrame();
    }

    // The device's generation code: an older device (no quality suffix) unless a test says otherwise.
    static constexpr int32_t kOlderGeneration = 7;
    // With this code the device suffix is "@2x": a component that uses quality names and is given
    // "frames1x" then binds "frames1x@2x".
    static constexpr int32_t kHighEndGeneration = 0;
    // Static because the callback registered in SetUp captures nothing and could not reach a
    // member of the fixture object.
    static inline int32_t s_Generation = kOlderGeneration;

    // Handed to the loader in SetUp. m_Texture1x backs two registered names, "frames1x" and
    // "frames1x@2x".
    Ref<VelmoEngine::Texture2D> m_Texture2x;
    Ref<VelmoEngine::Texture2D> m_Texture1x;
    Ref<VelmoEngine::Material> m_ColorMaterial;
    // The kit's component T added by type; the script asset the engine makes for its class is destroyed with the
    // test.
    template <class T>
    Ref<T> Add(const Ref<VelmoEngine::GameObject>& object)
    {
        Ref<T> added = object->AddComponent<T>();
        // A null component is let through without a message, so callers check the returned
        // reference themselves.
        KeepScript(added);
        return added;
    }
    // Walks from the script object through its cached pointer to the native MonoBehaviour and on
    // to its script asset, and records that asset's instance ID. A null at any of the three steps
    // means there is nothing to keep. Tests call it directly for players made by
    // TPAnimation::Create, which do not pass through Add.
    template <class T>
    void KeepScript(const Ref<T>& component)
    {
        if (component)
            if (auto* native =
                    static_cast<::MonoBehaviour*>(static_cast<VelmoEngine::Object*>(component.Get())->m_CachedPtr))
                if (native->GetScript() != nullptr)
                    KeepForTearDown(native->GetScript()->GetInstanceID());
    }

    // In order of creation; TearDown walks it backwards.
    std::vector<Ref<VelmoEngine::GameObject>> m_Objects;
    // Raw engine objects made outside any GameObject. The fixture destroys each of them itself,
    // after the entries of m_Objects.
    std::vector<Object*> m_Natives;
};

// Each case builds a new sprite, gives its transform a known scale and position, shows frame 0 and
// compares both. Expected scales are the frame's pixels divided by the atlas scale, with z equal
// to the width: 64 x 32 at scale 2 gives (32, 16, 32).
TEST_F(FramesSceneTest, SetFrameScalesTheQuadToPointsAndPlacesItByPivotAndMesh)
{
    struct Case
    {
        const char* label;
        const char* atlas;
        const char* frame;
        const char* meshName;
        // Copied one by one into the sprite's fields of the same names before the frame is shown.
        bool pivotCenter, pivotCenterX, keepWidth, keepPosition;
        Vector3 expectedScale;
        // Example for "trimmed, centred": x is the trim offset 4 less half of the source width 32,
        // so -12; y is half of the source height less the offset 6, so 10. With only x centred, y
        // stays 0. For "centred mesh, centred x" the pivot's -16 and the mesh's +16 cancel out,
        // and y goes up by 8.
        Vector3 expectedPosition;
    };
    // Three different values, none of them zero, so a position that was kept cannot be confused
    // with one written as zero.
    const Vector3 preset(7.0f, 8.0f, 9.0f);
    // The constant is UTF-16 while the table holds char pointers. The converted string needs a
    // variable of its own, because the cases keep pointing into it until the loop ends.
    const std::string centredName = String::Utf16ToUtf8(Game::SpriteStrings::kCentredQuadMeshName);
    const char* centred = centredName.c_str();
    const Case cases[] = {
        // 64 x 32 pixels at scale 2: 32 x 16 points.
        {"centred pivot", "frames2x", "hero.png", "SpriteQuad", true, false, false, false, {32, 16, 32}, {-16, 8, 0}},
        {"no pivot", "frames2x", "hero.png", "SpriteQuad", false, false, false, false, {32, 16, 32}, {0, 0, 0}},
        // The current width 10 kept, the height from the frame's aspect.
        {"keep width", "frames2x", "hero.png", "SpriteQuad", false, false, true, false, {10, 5, 10}, {0, 0, 0}},
        {"keep position", "frames2x", "hero.png", "SpriteQuad", true, false, false, true, {32, 16, 32}, preset},
        // Trimmed: the trimming offset is not applied without a pivot.
        {"trimmed, no pivot", "frames1x", "trim.png", "SpriteQuad", false, false, false, false, {20, 10, 20},
         {0, 0, 0}},
        {"trimmed, centred x", "frames1x", "trim.png", "SpriteQuad", false, true, false, false, {20, 10, 20},
         {-12, 0, 0}},
        {"trimmed, centred", "frames1x", "trim.png", "SpriteQuad", true, false, false, false, {20, 10, 20},
         {-12, 10, 0}},
        // A centred quad mesh moves by half the scale: right, and down unless only x is centred.
        {"centred mesh", "frames2x", "hero.png", centred, false, false, false,
         false, {32, 16, 32}, {16, -8, 0}},
        {"centred mesh, centred x", "frames2x", "hero.png", centred, false, true,
         false, false, {32, 16, 32}, {0, 8, 0}},
        {"centred mesh, kept position", "frames2x", "hero.png", centred, false,
         false, false, true, {32, 16, 32}, preset},
    };
    for (const Case& c : cases)
    {
        // One capture per case, so the count checked at the end of the loop belongs to this case
        // alone.
        LogCapture log;
        Ref<Game::TPSprite> sprite = MakeSprite("Sprite", c.atlas, {c.frame}, c.meshName);
        sprite->pivotCenter = c.pivotCenter;
        sprite->pivotCenterX = c.pivotCenterX;
        sprite->keepWidth = c.keepWidth;
        sprite->keepPosition = c.keepPosition;
        Ref<VelmoEngine::Transform> transform = sprite->get_transform();
        // The width 10 is what the "keep width" case must preserve; its height becomes 10 x 16 /
        // 32 = 5, so the old height 3 has no part in it. Both values are set before SetFrame,
        // since the keep options work from the transform as they find it.
        transform->set_localScale(Vector3(10.0f, 3.0f, 1.0f));
        transform->set_localPosition(preset);
        sprite->SetFrame(0);
        EXPECT_TRUE(FramesSameVector(transform->get_localScale(), c.expectedScale))
            << c.label << ": " << FramesShow(transform->get_localScale()) << "\n" << log.Console();
        EXPECT_TRUE(FramesSameVector(transform->get_localPosition(), c.expectedPosition))
            << c.label << ": " << FramesShow(transform->get_localPosition());
        EXPECT_EQ(log.Count(), 0u) << c.label << ": " << log.Console();
    }
}

// Follows the UVs from the document's pixels to the mesh. Rectangles in the document count y down
// from the top while v runs up, so hero.png, 32 of 128 pixels high at the top, starts at v = 1 -
// 32 / 128 = 0.75.
TEST_F(FramesSceneTest, SetFrameMapsTheFrameOntoTheSpritesOwnMesh)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Hero", "frames2x", {"hero.png", "side.png"});
    sprite->SetFrame(0);
    // hero.png: (0, 0, 64, 32) of 256 x 128 is the UV rectangle (0, 0.75, 0.25, 0.25).
    const std::vector<Vector2> expected = {{0.0f, 0.75f}, {0.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.75f}};
    Ref<VelmoEngine::Mesh> mesh = ShownMesh(*sprite);
    ASSERT_TRUE(mesh);
    const std::vector<Vector2> uvs = UVs(mesh);
    // Fatal, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(uvs.size(), expected.size());
    for (size_t i = 0; i < uvs.size(); ++i)
        EXPECT_TRUE(FramesNear(uvs[i].x, expected[i].x) && FramesNear(uvs[i].y, expected[i].y)) << i;
    // The sprite writes a copy: the shared quad keeps the whole texture.
    Ref<VelmoEngine::MeshFilter> filter = sprite->GetComponent<VelmoEngine::MeshFilter>();
    EXPECT_NE(filter->get_sharedMesh().Get(), sprite->GetMeshTexture()->GetSourceMesh().Get());
    const std::vector<Vector2> source = UVs(sprite->GetMeshTexture()->GetSourceMesh());
    ASSERT_EQ(source.size(), 4u);
    // Corner 2 is the upper right. Had the frame been written into the source quad, its u would
    // read 0.25 instead of 1.
    EXPECT_TRUE(FramesNear(source[2].x, 1.0f) && FramesNear(source[2].y, 1.0f));

    // side.png at x 64: u from 0.25 to 0.3125.
    sprite->SetFrame(1);
    const std::vector<Vector2> side = UVs(ShownMesh(*sprite));
    ASSERT_EQ(side.size(), 4u);
    // 64 / 256 = 0.25 on the left and (64 + 16) / 256 = 0.3125 on the right. Showing a second
    // frame replaces the UVs of the first and does not build on them.
    EXPECT_TRUE(FramesNear(side[0].x, 0.25f) && FramesNear(side[2].x, 0.3125f)) << side[0].x << " " << side[2].x;
}

TEST_F(FramesSceneTest, OnlyFrameZeroNamesTheSprite)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Named", "frames1x", {"a.png", "b.png"});
    // Frame 1 comes first on purpose: no name has been set yet, and showing b.png must leave it
    // empty.
    sprite->SetFrame(1);
    EXPECT_EQ(sprite->GetSpriteName()->ToUtf8(), "");
    sprite->SetFrame(0);
    ASSERT_TRUE(sprite->GetSpriteName());
    // The name is the frame's name without its extension, "a.png" becoming "a".
    EXPECT_EQ(sprite->GetSpriteName()->ToUtf8(), "a");
    sprite->SetFrame(1);
    // b.png is on the mesh now, but the name from frame 0 stays.
    EXPECT_EQ(sprite->GetSpriteName()->ToUtf8(), "a");
}

TEST_F(FramesSceneTest, AnIndexPastTheFramesLogsTwoErrorsAndChangesNothing)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Hero", "frames2x", {"hero.png", "side.png"});
    // Shows side.png first, so the state that has to survive is not simply that of a new sprite.
    sprite->SetFrame(1);
    Ref<VelmoEngine::Transform> transform = sprite->get_transform();
    const Vector3 scale = transform->get_localScale();
    const std::vector<Vector2> uvs = UVs(ShownMesh(*sprite));
    {
        LogCapture log;
        // Two frames make 1 the last valid index, so 2 is the nearest one past the end.
        sprite->SetFrame(2);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 2u) << log.Console();
        EXPECT_EQ(entries[0].type, kLogTypeError);
        // The first message carries the index, the number of frames and the object's name, and the
        // second the atlas. The tests look for these parts and leave the rest of the wording free.
        EXPECT_NE(entries[0].message.find("frame 2 is out of range: 2 frames on 'Hero'"), std::string::npos)
            << entries[0].message;
        EXPECT_EQ(entries[1].type, kLogTypeError);
        EXPECT_NE(entries[1].message.find("atlas is 'frames2x'"), std::string::npos) << entries[1].message;
    }
    EXPECT_TRUE(FramesSameVector(transform->get_localScale(), scale));
    const std::vector<Vector2> after = UVs(ShownMesh(*sprite));
    // Fatal before the UVs are indexed. Corners 0 and 2 standing where they were shows that the
    // picture did not change.
    ASSERT_EQ(after.size(), uvs.size());
    EXPECT_TRUE(FramesNear(after[0].x, uvs[0].x) && FramesNear(after[2].x, uvs[2].x));

    // Negative: the list's index error, nothing changed.
    const auto raised = monotest::RaisedBy([&] { sprite->SetFrame(-1); });
    // An index past the end is caught and logged, whereas a negative one reaches the list and
    // raises. Callers see two different kinds of failure.
    EXPECT_EQ(raised.first, "ArgumentOutOfRangeException");
    EXPECT_TRUE(FramesSameVector(transform->get_localScale(), scale));

    // With quality names the second line names the atlas file without folders, extension and suffix.
    Ref<Game::TPSprite> quality = MakeSprite("Quality", "frames2x", {"hero.png"});
    (*quality->frames)[0]->atlasName = FramesText("Atlases/frames2x@2x.png");
    quality->GetMeshTexture()->useQualityNames = true;
    LogCapture log;
    // One frame in the list makes 5 out of range, so the call goes the way of the two messages.
    quality->SetFrame(5);
    EXPECT_TRUE(log.Contains("atlas is 'frames2x'")) << log.Console();
}

TEST_F(FramesSceneTest, WithoutFramesTheRendererLosesItsMaterial)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Empty", "frames2x", {});
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(sprite->get_renderer());
    // The renderer has to start with a material, otherwise its absence after SetFrame would prove
    // nothing.
    ASSERT_TRUE(renderer->get_sharedMaterial());
    LogCapture log;
    sprite->SetFrame(0);
    EXPECT_FALSE(renderer->get_sharedMaterial());
    // Index 0 is past the end of an empty list too, yet no range error appears: having no frames
    // is an accepted state with a result of its own.
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(FramesSceneTest, AFrameTheAtlasLacksShowsTheWholeTextureAndKeepsTheTransform)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Lost", "frames2x", {"hero.png", "gone.png"});
    // Shows a frame that exists first, which sets the scale to (32, 16, 32). That is the value the
    // failed lookup must leave in place.
    sprite->SetFrame(0);
    Ref<VelmoEngine::Transform> transform = sprite->get_transform();
    // Set after the first SetFrame, which would otherwise put the position at zero. These values
    // show that the second call writes no position.
    transform->set_localPosition(Vector3(1.0f, 2.0f, 3.0f));
    LogCapture log;
    sprite->SetFrame(1);
    // -1 marks an entry whose name was not found in its atlas.
    EXPECT_EQ((*sprite->frames)[1]->frameIndex, -1);
    EXPECT_TRUE(log.Contains("no frame 'gone.png' in the atlas 'frames2x'")) << log.Console();
    EXPECT_TRUE(FramesSameVector(transform->get_localScale(), Vector3(32.0f, 16.0f, 32.0f)));
    EXPECT_TRUE(FramesSameVector(transform->get_localPosition(), Vector3(1.0f, 2.0f, 3.0f)));
    const std::vector<Vector2> uvs = UVs(ShownMesh(*sprite));
    ASSERT_EQ(uvs.size(), 4u);
    // Corners (0, 0) and (1, 1) span the whole texture, so hero.png's rectangle is gone from the
    // mesh.
    EXPECT_TRUE(FramesNear(uvs[0].x, 0.0f) && FramesNear(uvs[0].y, 0.0f));
    EXPECT_TRUE(FramesNear(uvs[2].x, 1.0f) && FramesNear(uvs[2].y, 1.0f));
}

TEST_F(FramesSceneTest, StartLooksEachFrameUpAndAtlasPerFrameSwitchesTheMeshComponentsAtlas)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Mixed", "frames2x", {"hero.png"});
    // The second entry comes from another atlas with another scale, which is what atlasPerFrame is
    // for. The mesh component itself was bound to "frames2x" by MakeSprite.
    sprite->AddFrame(Game::TPSpriteFrame::Create(FramesText("c.png"), FramesText("frames1x")));
    sprite->atlasPerFrame = true;
    LogCapture log;
    RunFrame();  // Start: Initialise
    // The indices count within each entry's own atlas in document order: hero.png is number 0 of
    // frames2x and c.png number 2 of frames1x.
    EXPECT_EQ((*sprite->frames)[0]->frameIndex, 0);
    EXPECT_EQ((*sprite->frames)[1]->frameIndex, 2);
    Ref<Game::TPMeshTexture> mesh = sprite->GetMeshTexture();
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "frames1x");

    sprite->SetFrame(0);
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "frames2x");
    // Each frame is measured with its own atlas's scale: hero.png gives 64 / 2 = 32 by 32 / 2 = 16
    // points, c.png at scale 1 gives 32 by 32.
    EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localScale(), Vector3(32.0f, 16.0f, 32.0f)));
    sprite->SetFrame(1);
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "frames1x");
    EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localScale(), Vector3(32.0f, 32.0f, 32.0f)));
    // c.png at x 64 of 128.
    const std::vector<Vector2> uvs = UVs(ShownMesh(*sprite));
    ASSERT_EQ(uvs.size(), 4u);
    // 64 / 128 = 0.5 and (64 + 32) / 128 = 0.75.
    EXPECT_TRUE(FramesNear(uvs[0].x, 0.5f) && FramesNear(uvs[2].x, 0.75f)) << uvs[0].x;
    EXPECT_EQ(log.Count(), 0u) << log.Console();

    // Rebuild shows startFrame.
    sprite->startFrame = 0;
    sprite->Rebuild();
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "frames2x");
    EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localScale(), Vector3(32.0f, 16.0f, 32.0f)));
}

// Headless, no shader with colour properties can be made here (a pass needs a graphics device); the material
// the sprite shares has none, so the tint reaches nothing and reads back white.
TEST_F(FramesSceneTest, WithoutAColourPropertyTheTintReadsWhiteAndWritesNothing)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Tinted", "frames1x", {"a.png"});
    LogCapture log;
    // An opacity of exactly 1 leaves the tint (and the material) alone; another one takes the tint's alpha.
    sprite->tint = VelmoEngine::Color(0.5f, 0.5f, 0.5f, 0.25f);
    sprite->SetFrame(0);
    EXPECT_TRUE(sprite->tint.Equals(VelmoEngine::Color(0.5f, 0.5f, 0.5f, 0.25f)));
    // Only the last component changes: (0.5, 0.5, 0.5, 0.25) becomes (0.5, 0.5, 0.5, 0.5).
    sprite->alpha = 0.5f;
    sprite->SetFrame(0);
    EXPECT_TRUE(sprite->tint.Equals(VelmoEngine::Color(0.5f, 0.5f, 0.5f, 0.5f)));
    // Reads the colour back from the material. With no colour property to read, the result is
    // white and replaces the tint set above.
    sprite->RefreshColor();
    EXPECT_TRUE(sprite->tint.Equals(VelmoEngine::Color::get_white()));
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(sprite->get_renderer());
    // From here the renderer has no material at all. Reading still gives white and writing passes
    // quietly, and a null component is answered with white as well.
    renderer->set_sharedMaterial(nullptr);
    EXPECT_TRUE(Game::TPSprite::ColorOf(Ref<VelmoEngine::Component>(sprite)).Equals(VelmoEngine::Color::get_white()));
    sprite->SetColor(VelmoEngine::Color(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_TRUE(Game::TPSprite::ColorOf(nullptr).Equals(VelmoEngine::Color::get_white()));
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// The pivot now comes from the parent animation and not from the sprite's own flags. The sprite
// finds the animation through its transform's parent, and the animation reaches the sprite through
// its sprite field, so both links have to be set before ShowFrame.
TEST_F(FramesSceneTest, UnderAFrameAnimationTheSpriteTakesItsPivotAndItsAtlasNames)
{
    Ref<VelmoEngine::GameObject> parent = VelmoEngine::GameObject::Create(FramesText("Animation"));
    m_Objects.push_back(parent);
    Ref<Game::TPSpriteAnimation> animation = Add<Game::TPSpriteAnimation>(parent);
    ASSERT_TRUE(animation);
    // Leaves ShowFrame below as the one thing that chooses a frame.
    animation->playOnStart = false;
    animation->renameObject = false;
    Ref<Game::TPSprite> sprite = MakeSprite("Child", "frames1x", {"trim.png"});
    sprite->get_transform()->set_parent(parent->get_transform());
    animation->sprite = sprite;
    struct Case
    {
        float pivotX, pivotY;
        // x is the trim offset less pivotX times the source width, y is pivotY times the source
        // height less the trim offset. Pivot (1, 0) gives 4 - 32 = -28 and 0 - 6 = -6; pivot (0,
        // 1) gives 4 and 32 - 6 = 26. The untrimmed size 32 x 32 counts here, not the 20 x 10
        // rectangle.
        Vector3 expectedPosition;
    };
    // trim.png: 20 x 10 at (4, 6) inside 32 x 32, scale 1.
    const Case cases[] = {
        {0.0f, 0.0f, {4, -6, 0}},
        {0.5f, 0.5f, {-12, 10, 0}},
        {1.0f, 0.0f, {-28, -6, 0}},
        {0.0f, 1.0f, {4, 26, 0}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        // The pivot is changed between calls on the same sprite, so each ShowFrame has to read it
        // afresh and must not add to the position left by the case before.
        animation->pivotX = c.pivotX;
        animation->pivotY = c.pivotY;
        animation->ShowFrame(0);
        EXPECT_EQ(sprite->GetParentAnimation().Get(), static_cast<Game::TPBaseAnimation*>(animation.Get()));
        EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localScale(), Vector3(20.0f, 10.0f, 20.0f)));
        EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localPosition(), c.expectedPosition))
            << c.pivotX << ", " << c.pivotY << ": " << FramesShow(sprite->get_transform()->get_localPosition());
    }

    // The entry's atlas name is written into the mesh component directly: the atlas bound before stays in use.
    (*sprite->frames)[0]->atlasName = FramesText("elsewhere");
    // No atlas is registered as "elsewhere". Were the name used for a lookup now, the frame would
    // be lost; the unchanged scale below shows that trim.png is still found.
    animation->ShowFrame(0);
    Ref<Game::TPMeshTexture> mesh = sprite->GetMeshTexture();
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "elsewhere");
    ASSERT_TRUE(mesh->GetAtlas());
    EXPECT_EQ(mesh->GetAtlas()->get_name()->ToUtf8(), "frames1x");
    EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localScale(), Vector3(20.0f, 10.0f, 20.0f)));
    // No material asset for the atlas: the renderer's material was replaced (removed, then the frame's texture
    // went onto a material of the renderer's own).
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(sprite->get_renderer());
    EXPECT_NE(renderer->get_sharedMaterial().Get(), m_ColorMaterial.Get());

    // The shader kind indexes the five sprite shaders.
    animation->shaderIndex = 7;
    // With five shaders the valid indices are 0 to 4. An index outside raises when the shader is
    // asked for, not when the field is set.
    EXPECT_EQ(monotest::RaisedBy([&] { sprite->GetShader(); }).first, "IndexOutOfRangeException");
    animation->shaderIndex = 4;
    EXPECT_EQ(sprite->GetShader().Get(), (*Game::TPShaders::GetShaders())[4].Get());
    // Looks for "rror" so that both "Error" and "error" match. Other messages are allowed here, so
    // the count is not checked.
    EXPECT_FALSE(log.Contains("rror")) << log.Console();
}

// Follows the cached search for the parent animation. Without a parent the search stays open; once
// a parent exists its result is kept, even when nothing was found.
TEST_F(FramesSceneTest, WithoutAParentTheAnimationIsSearchedOnlyWhileThereIsNone)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Alone", "frames1x", {"a.png"});
    EXPECT_FALSE(sprite->GetParentAnimation());
    EXPECT_FALSE(sprite->parentSearched);  // a root: searched again later
    Ref<VelmoEngine::GameObject> parent = VelmoEngine::GameObject::Create(FramesText("Plain parent"));
    m_Objects.push_back(parent);
    sprite->get_transform()->set_parent(parent->get_transform());
    EXPECT_FALSE(sprite->GetParentAnimation());
    // The flag is set although the search found no animation, and this is what makes the next
    // lookup return at once.
    EXPECT_TRUE(sprite->parentSearched);
    // Found once searched: an animation added later is not seen.
    Ref<Game::TPSpriteAnimation> late = Add<Game::TPSpriteAnimation>(parent);
    EXPECT_FALSE(sprite->GetParentAnimation());
    // The shader kind is read from the parent animation, so a sprite without one cannot answer and
    // raises.
    EXPECT_EQ(monotest::RaisedBy([&] { sprite->GetShader(); }).first, "NullReferenceException");
}

TEST_F(FramesSceneTest, WithQualityNamesAFramesAtlasLosesItsFoldersExtensionAndSuffix)
{
    struct Case
    {
        int32_t generation;
        const char* entryAtlas;
        const char* expectedBound;  // the atlas the mesh component then uses (prefix + name + device suffix)
    };
    const Case cases[] = {
        {kOlderGeneration, "Atlases/frames1x@2x.png", "frames1x"},
        {kHighEndGeneration, "Atlases/frames1x@2x.png", "frames1x@2x"},
        {kOlderGeneration, "frames1x", "frames1x"},
        {kHighEndGeneration, "frames1x.png", "frames1x@2x"},
    };
    for (const Case& c : cases)
    {
        // Set before the sprite shows anything, because the suffix depends on the generation the
        // device reports at that time.
        s_Generation = c.generation;
        Ref<Game::TPSprite> sprite = MakeSprite("Quality", "frames2x", {});
        sprite->AddFrame(Game::TPSpriteFrame::Create(FramesText("b.png"), FramesText(c.entryAtlas)));
        // The component starts bound to "frames2x", so the switch to the entry's atlas has to come
        // from this option.
        sprite->atlasPerFrame = true;
        Ref<Game::TPMeshTexture> mesh = sprite->GetMeshTexture();
        mesh->useQualityNames = true;
        LogCapture log;
        sprite->SetFrame(0);
        EXPECT_EQ(mesh->atlasName->ToUtf8(), "frames1x") << c.entryAtlas;
        ASSERT_TRUE(mesh->GetAtlas()) << c.entryAtlas << "\n" << log.Console();
        EXPECT_EQ(mesh->GetAtlas()->get_name()->ToUtf8(), c.expectedBound) << c.entryAtlas;
        // The size is the same on both devices because the "@2x" registration uses the scale 1
        // document: 32 pixels stay 32 points.
        EXPECT_TRUE(FramesSameVector(sprite->get_transform()->get_localScale(), Vector3(32.0f, 32.0f, 32.0f)));
        EXPECT_EQ(log.Count(), 0u) << log.Console();
    }
}

// A sprite that keeps its position can still rise with its collider: the half height is stored
// first, and SetFrame later adds the growth since then to y.
TEST_F(FramesSceneTest, AKeptPositionFollowsTheCollidersHeight)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Follower", "frames1x", {"a.png"});
    Ref<VelmoEngine::GameObject> object = sprite->get_gameObject();
    Ref<VelmoEngine::BoxCollider> box =
        VelmoEngine::As<VelmoEngine::BoxCollider>(object->AddComponent(managed::TypeOf<VelmoEngine::BoxCollider>()));
    ASSERT_TRUE(box);
    Ref<VelmoEngine::Transform> transform = sprite->get_transform();
    // With a scale of 1 the world extents equal half of the box size, so the stored value is 4 / 2
    // = 2.
    transform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    transform->set_localPosition(Vector3(3.0f, 5.0f, 0.0f));
    box->set_size(Vector3(2.0f, 4.0f, 1.0f));
    // Switched off beforehand, so finding the box enabled afterwards shows that the call itself
    // turned it on. The same is done again before SetFrame below.
    box->set_enabled(false);
    sprite->StoreColliderHeight();
    EXPECT_TRUE(box->get_enabled());
    const float stored = sprite->colliderHalfHeight;
    EXPECT_TRUE(FramesNear(stored, 2.0f)) << stored;

    // The frame makes the object 32 points tall: the box's half height becomes 64, the position rises by the
    // difference and x stays.
    sprite->keepPosition = true;
    sprite->followCollider = true;
    box->set_enabled(false);
    sprite->SetFrame(0);
    EXPECT_TRUE(box->get_enabled());
    const float now = box->get_bounds().extents.y;
    EXPECT_TRUE(FramesNear(now, 64.0f)) << now;
    // Frame a.png sets the y scale to 32, so the half height is 4 x 32 / 2 = 64. The position
    // becomes 5 + 64 - 2 = 67, and x keeps its 3.
    EXPECT_TRUE(FramesSameVector(transform->get_localPosition(), Vector3(3.0f, 5.0f + now - stored, 0.0f)))
        << FramesShow(transform->get_localPosition());
    // Without followCollider a kept position stays.
    sprite->followCollider = false;
    sprite->SetFrame(0);
    EXPECT_TRUE(FramesSameVector(transform->get_localPosition(), Vector3(3.0f, 5.0f + now - stored, 0.0f)));
}

TEST_F(FramesSceneTest, APreferredMeshComponentIsUsedInsteadOfAddingOne)
{
    Ref<VelmoEngine::GameObject> object = MakeQuadObject("Preferred");
    // The variant is put on the object before the sprite, and the sprite is added without a plain
    // mesh component, unlike in MakeSprite.
    Ref<Game::TPMeshTextureVariantA> preferred = Add<Game::TPMeshTextureVariantA>(object);
    ASSERT_TRUE(preferred);
    preferred->SetAtlasName(FramesText("frames1x"));
    Ref<Game::TPSprite> sprite = Add<Game::TPSprite>(object);
    sprite->AddFrame(Game::TPSpriteFrame::Create(FramesText("b.png"), FramesText("frames1x")));
    // Lets Start run; afterwards the sprite's preferred reference is expected to hold the variant.
    RunFrame();
    EXPECT_EQ(sprite->preferredMeshTexture.Get(), preferred.Get());
    // The cast brings both pointers to the base type that GetMeshTexture returns, so the same
    // address is compared.
    EXPECT_EQ(sprite->GetMeshTexture().Get(), static_cast<Game::TPMeshTexture*>(preferred.Get()));
    sprite->SetFrame(0);
    EXPECT_EQ((*sprite->frames)[0]->frameIndex, 1);
    const std::vector<Vector2> uvs = UVs(preferred->GetMesh());
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_TRUE(FramesNear(uvs[0].x, 0.25f)) << uvs[0].x;
    // No second mesh component was added.
    EXPECT_FALSE(sprite->meshTexture);
}

// A quad sprite and a mesh frame player stored in a scene: their settings and frame lists come back as written.
const char* kFramesScene = R"({"objects": [
  {"class": "MonoScript", "id": 1, "fields": {"m_Name": "TPStaticSprite", "m_ClassName": "TPStaticSprite",
    "m_Namespace": "Game", "m_AssemblyName": "Sprites.dll"}},
  {"class": "MonoScript", "id": 2, "fields": {"m_Name": "TPMeshAnimation", "m_ClassName": "TPMeshAnimation",
    "m_Namespace": "Game", "m_AssemblyName": "Sprites.dll"}},
  {"class": "GameObject", "id": 3, "fields": {"m_Name": "Stored", "m_IsActive": true,
    "m_Component": [[4, 4], [114, 5], [114, 6]]}},
  {"class": "Transform", "id": 4, "fields": {"m_GameObject": 3}},
  {"class": "MonoBehaviour", "id": 5, "fields": {"m_GameObject": 3, "m_Enabled": 1, "m_Script": 1,
    "frames": [{"frameName": "b.png", "atlasName": "frames1x", "frameIndex": 0},
               {"frameName": "c.png", "atlasName": "frames1x", "frameIndex": 7}],
    "pivotCenter": true, "keepWidth": true, "startFrame": 1}},
  {"class": "MonoBehaviour", "id": 6, "fields": {"m_GameObject": 3, "m_Enabled": 0, "m_Script": 2,
    "atlasName": "frames1x", "frameNames": ["a.png", "c.png"], "fps": 12.5, "playOnStart": false, "loop": false}}
]})";

TEST_F(FramesSceneTest, StoredSpritesAndPlayersComeBackWithTheirSettings)
{
    LogCapture log;
    LoadScene(kFramesScene, "frames.level");
    // The numbers are the ids of the two MonoBehaviour entries in the scene document.
    Game::TPStaticSprite* sprite = Script<Game::TPStaticSprite>(5);
    Game::TPMeshAnimation* player = Script<Game::TPMeshAnimation>(6);
    ASSERT_NE(sprite, nullptr) << log.Console();
    ASSERT_NE(player, nullptr) << log.Console();
    ASSERT_TRUE(sprite->frames);
    ASSERT_EQ(sprite->frames->GetCount(), 2);
    EXPECT_EQ((*sprite->frames)[0]->frameName->ToUtf8(), "b.png");
    EXPECT_EQ((*sprite->frames)[1]->atlasName->ToUtf8(), "frames1x");
    // frames1x has four frames, so 7 is no valid index there. It comes back unchanged, which shows
    // that loading alone looks no frames up.
    EXPECT_EQ((*sprite->frames)[1]->frameIndex, 7);
    EXPECT_TRUE(sprite->pivotCenter);
    EXPECT_TRUE(sprite->keepWidth);
    // keepPosition and alpha do not appear in the document, so these two checks cover the defaults
    // false and 1.
    EXPECT_FALSE(sprite->keepPosition);
    EXPECT_EQ(sprite->startFrame, 1);
    EXPECT_EQ(sprite->alpha, 1.0f);
    ASSERT_TRUE(player->frameNames);
    ASSERT_EQ(player->frameNames->GetLength(), 2);
    EXPECT_EQ((*player->frameNames)[1]->ToUtf8(), "c.png");
    EXPECT_EQ(player->atlasName->ToUtf8(), "frames1x");
    EXPECT_EQ(player->fps, 12.5f);
    EXPECT_FALSE(player->playOnStart);
    EXPECT_FALSE(player->loop);
    // The static sprite keeps one frame from then on.
    sprite->AddFrame(Game::TPSpriteFrame::Create(FramesText("a.png"), FramesText("frames1x")));
    // The list had two entries and still has two: AddFrame wrote a.png over entry 0 and did not
    // append.
    EXPECT_EQ(sprite->frames->GetCount(), 2);
    EXPECT_EQ((*sprite->frames)[0]->frameName->ToUtf8(), "a.png");
}

// Which of frames1x's a, b, c the mesh shows (by its first UV's u), 1 based; 0 for anything else.
int FramesShownFrame(const Ref<VelmoEngine::Mesh>& mesh)
{
    // The decltype expression makes an empty reference of the same type as get_uv returns, so both
    // branches of the conditional agree and a null mesh leads to 0 without being touched.
    auto uv = mesh ? mesh->get_uv() : decltype(mesh->get_uv())();
    if (!uv || uv->GetLength() == 0)
        return 0;
    const float u = (*uv)[0].x;
    // The frames are 32 of 128 pixels wide and stand side by side, so frame n starts at u = (n -
    // 1) / 4. For example u = 0.5 gives 3 for c.png, while trim.png at 0.75 matches none and gives
    // 0.
    for (int n = 1; n <= 3; ++n)
        if (FramesNear(u, 0.25f * static_cast<float>(n - 1)))
            return n;
    return 0;
}

// Adds mesh players over the frames a, b and c of frames1x, and a way to record which of them is
// shown after each engine frame.
class FramePlayerSceneTest : public FramesSceneTest
{
protected:
    // The player is a mesh component itself, so no TPMeshTexture or TPSprite is added beside it.
    // Start runs in the first engine frame and acts on playOnStart, so the settings have to be
    // made before that frame, as they are here.
    Ref<Game::TPMeshAnimation> MakeMeshAnimation(bool playOnStart, bool loop)
    {
        Ref<VelmoEngine::GameObject> object = MakeQuadObject("Player");
        Ref<Game::TPMeshAnimation> player = Add<Game::TPMeshAnimation>(object);
        EXPECT_TRUE(player);
        player->SetAtlasName(FramesText("frames1x"));
        player->frameNames = Game::TPMeshAnimation::StringArray::Create(
            {FramesText("a.png"), FramesText("b.png"), FramesText("c.png")});
        player->playOnStart = playOnStart;
        player->loop = loop;
        return player;
    }

    // Runs frames and records the frame number shown after each.
    std::vector<int> Play(Game::TPMeshAnimation& player, int frames)
    {
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i)
        {
            // The sample is taken after the frame has run, so entry 0 is the picture at the end of
            // the first engine frame. The result has one entry for each frame asked for.
            Frame();
            shown.push_back(FramesShownFrame(player.GetMesh()));
        }
        return shown;
    }
};

// The runs of one value: (value, length) pairs.
std::vector<std::pair<int, int>> FramesRuns(const std::vector<int>& values)
{
    // For example 1, 1, 2, 2, 2 gives (1, 2), (2, 3). Only neighbours are joined, so a value that
    // returns later starts a new run; an empty input gives no runs.
    std::vector<std::pair<int, int>> runs;
    for (int v : values)
        if (!runs.empty() && runs.back().first == v)
            ++runs.back().second;
        else
            runs.push_back({v, 1});
    return runs;
}

TEST_F(FramePlayerSceneTest, TheMeshPlayerLoopsItsFramesAtItsRate)
{
    LogCapture log;
    Ref<Game::TPMeshAnimation> player = MakeMeshAnimation(true, true);
    // At two engine frames per picture, 26 frames are about 13 runs, comfortably more than the
    // seven checked below. The fps field is not set here, so the test also rests on the player's
    // default rate of 25.
    const std::vector<int> shown = Play(*player, 26);
    EXPECT_TRUE(player->IsPlaying());
    // 25 frames a second on 0.02 s frames: each frame stands for two engine frames.
    const auto runs = FramesRuns(shown);
    ASSERT_GE(runs.size(), 7u) << log.Console();
    const std::vector<int> order = {1, 2, 3, 1, 2, 3, 1};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(runs[i].first, order[i]) << i;
    // The first and the last run are left out: the first depends on how Start falls into the frame
    // and the last may be cut off by the end of the recording.
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i].second, 2) << i;
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(FramePlayerSceneTest, AOneShotMeshPlayerStopsPastItsLastFrame)
{
    Ref<Game::TPMeshAnimation> player = MakeMeshAnimation(true, false);
    // Three pictures of two engine frames take about 6 frames, so 20 leave plenty of time for the
    // player to end by itself.
    const std::vector<int> shown = Play(*player, 20);
    const auto runs = FramesRuns(shown);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs.back().first, 3);
    EXPECT_FALSE(player->IsPlaying());
    // The counter is 1 based and ends one past the last of the three frames, while the mesh goes
    // on showing frame 3.
    EXPECT_EQ(player->currentFrame, 4);
    // Playing again runs without changing the picture: the numbers past the end are ignored.
    player->Play();
    const std::vector<int> again = Play(*player, 10);
    EXPECT_EQ(FramesRuns(again), (std::vector<std::pair<int, int>>{{3, 10}}));
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(FramePlayerSceneTest, AMeshPlayerNotPlayingOnStartShowsFrameOneAndWaits)
{
    Ref<Game::TPMeshAnimation> player = MakeMeshAnimation(false, true);
    const std::vector<int> shown = Play(*player, 10);
    EXPECT_EQ(FramesRuns(shown), (std::vector<std::pair<int, int>>{{1, 10}}));
    EXPECT_FALSE(player->IsPlaying());
    // Frame 1 is shown although nothing plays, and the counter still points at it. Where
    // GotoAndPlay starts below depends on this.
    EXPECT_EQ(player->currentFrame, 1);

    // GotoAndPlay shows its frame, then plays on from currentFrame (1), not from 3: the routine's first step
    // runs within the call and shows frame 1 over it.
    player->GotoAndPlay(3);
    EXPECT_EQ(FramesShownFrame(player->GetMesh()), 1);
    EXPECT_TRUE(player->IsPlaying());
    // The counter names the picture that comes next: 1 is on the mesh, 2 follows.
    EXPECT_EQ(player->currentFrame, 2);
    const std::vector<int> after = Play(*player, 8);
    const auto runs = FramesRuns(after);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, 1);
    EXPECT_EQ(runs[1].first, 2);
    EXPECT_EQ(runs[2].first, 3);
    // A second Play starts no second routine: the rate stays.
    player->Play();
    // Two routines side by side would both move the counter and shorten the runs, so a length of 2
    // shows that there is one.
    const auto later = FramesRuns(Play(*player, 12));
    for (size_t i = 1; i + 1 < later.size(); ++i)
        EXPECT_EQ(later[i].second, 2) << i;
}

// With a rate of zero the wait after the first picture does not end: both players count as
// playing, but neither moves on.
TEST_F(FramePlayerSceneTest, AtZeroFramesASecondBothPlayersWaitForEver)
{
    LogCapture log;
    Ref<Game::TPMeshAnimation> mesh = MakeMeshAnimation(true, true);
    mesh->fps = 0.0f;
    Ref<Game::TPAnimation> gui = Game::TPAnimation::Create();
    // TPAnimation::Create makes its own object, so its script and object are recorded by hand for
    // teardown.
    KeepScript(gui);
    m_Objects.push_back(gui->get_gameObject());
    gui->fps = 0;
    gui->loop = true;
    gui->ClearFrames();
    gui->AddFrames(Game::TPAtlasLoader::GetAtlas(FramesText("frames1x"))->GetAllFrames());
    gui->Play();
    // 30 frames are 0.6 s, in which the usual rate of 25 would have moved on about 15 times. Both
    // players live through the same engine frames.
    const std::vector<int> shown = Play(*mesh, 30);
    EXPECT_EQ(FramesRuns(shown), (std::vector<std::pair<int, int>>{{1, 30}}));
    EXPECT_TRUE(mesh->IsPlaying());
    EXPECT_EQ(gui->currentFrame, 1);
    EXPECT_TRUE(gui->IsPlaying());
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

// The counter returns to 1 in the step in which it reaches the last frame, so a loop over three
// frames is seen as 1, 2, 1, 2 and a loop over two stays at 1. Without a loop the last frame is
// reached and kept.
TEST_F(FramePlayerSceneTest, TheGuiPlayerSkipsTheLastFrameWhenLooping)
{
    struct Case
    {
        int frameCount;
        bool loop;
        std::vector<int> expected;  // currentFrame after each 0.02 s frame at 25 frames a second
    };
    const Case cases[] = {
        // Two frames in a loop: the counter reaches 2 and returns to 1 in the same step.
        {2, true, {1, 1, 1, 1, 1, 1, 1, 1}},
        {3, true, {1, 2, 2, 1, 1, 2, 2, 1}},
        // One shot: 1, 2, 3 and it stays at 3.
        {3, false, {1, 2, 2, 3, 3, 3, 3, 3}},
    };
    Ref<Game::TPAtlas> atlas = Game::TPAtlasLoader::GetAtlas(FramesText("frames1x"));
    ASSERT_TRUE(atlas);
    for (const Case& c : cases)
    {
        Ref<Game::TPAnimation> player = Game::TPAnimation::Create();
        ASSERT_TRUE(player);
        KeepScript(player);
        m_Objects.push_back(player->get_gameObject());
        EXPECT_EQ(player->get_gameObject()->get_name()->ToUtf8(), "TPAnimation");
        player->fps = 25;
        player->loop = c.loop;
        player->ClearFrames();
        Ref<Game::TPAnimation::FrameArray> frames = Game::TPAnimation::FrameArray::Create(c.frameCount);
        // Takes the first frames of the atlas in document order: a and b for two, a, b and c for
        // three.
        for (int i = 0; i < c.frameCount; ++i)
            (*frames)[i] = atlas->GetFrame(i);
        player->AddFrames(frames);
        player->Play();
        std::vector<int> seen;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            Frame();
            seen.push_back(player->currentFrame);
        }
        // The first wait starts with Play: the counts line up with the frames from there.
        EXPECT_EQ(FramesRuns(seen).size(), FramesRuns(c.expected).size()) << c.frameCount << (c.loop ? " loop" : "");
        std::vector<int> distinct, expectedDistinct;
        for (auto run : FramesRuns(seen))
            distinct.push_back(run.first);
        for (auto run : FramesRuns(c.expected))
            expectedDistinct.push_back(run.first);
        EXPECT_EQ(distinct, expectedDistinct) << c.frameCount << (c.loop ? " loop" : "");
        // Within the eight frames the one-shot player has ended, while the looping ones go on
        // until Stop below.
        EXPECT_EQ(player->IsPlaying(), c.loop);
        player->Stop();
    }
}

TEST_F(FramePlayerSceneTest, TheGuiPlayerDrawsItsFrameScaledAtItsPosition)
{
    // A 40 x 20 point frame (80 x 40 pixels at scale 2).
    const char* document = R"({"frames": {"wide.png": {"frame": {"x": 0, "y": 0, "w": 80, "h": 40},
      "sourceSize": {"w": 80, "h": 40}}}, "meta": {"size": {"w": 128, "h": 64}, "scale": 2}})";
    Game::TPAtlasLoader::Register(FramesText(document), VelmoEngine::Texture2D::Create(128, 64), FramesText("wide"));
    Ref<Game::TPAtlas> atlas = Game::TPAtlasLoader::GetAtlas(FramesText("wide"));
    ASSERT_TRUE(atlas);
    Ref<Game::TPAnimation> player = Game::TPAnimation::Create();
    KeepScript(player);
    m_Objects.push_back(player->get_gameObject());
    player->ClearFrames();
    player->AddFrames(atlas->GetAllFrames());
    player->SetScale(2.0f);
    player->SetPosition(5.0f, 7.0f);
    Ref<Game::TPAtlasTexture> frame;
    VelmoEngine::Rect rect;
    // Asks for what would be drawn, so no GUI pass is needed. Play is not called: after AddFrames
    // the first frame is already the current one. Fatal, because the two outputs are read next.
    ASSERT_TRUE(player->GetDrawnFrame(frame, rect));
    EXPECT_EQ(frame.Get(), atlas->GetFrame(0).Get());
    EXPECT_EQ(rect.x, 5.0f);
    EXPECT_EQ(rect.y, 7.0f);
    // 80 pixels at atlas scale 2 are 40 points, and the player's scale of 2 makes them 80; the
    // height goes from 40 over 20 to 40. The position is not scaled.
    EXPECT_EQ(rect.width, 80.0f);
    EXPECT_EQ(rect.height, 40.0f);
    // The reported size includes the player's scale.
    EXPECT_EQ(player->GetWidth(), 80.0f);
    EXPECT_EQ(player->GetHeight(), 40.0f);
}

TEST_F(FramesSceneTest, TheSwitcherWritesTheTablesAtlasNameAndTheFrame)
{
    Ref<Game::TPSprite> sprite = MakeSprite("Switched", "frames1x", {"a.png"});
    sprite->SetFrame(0);
    Ref<VelmoEngine::GameObject> object = sprite->get_gameObject();
    Ref<Game::TPMeshTextureSwitcher> switcher = Add<Game::TPMeshTextureSwitcher>(object);
    ASSERT_TRUE(switcher);
    // The switcher is given keys and not atlas names; this entry lets the key "hud" stand for
    // "frames2x".
    Game::TPFrameNameTable::Set(FramesText("hud"), FramesText("frames2x"));
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(object->get_renderer());

    // Without the material, the atlas name is written and the renderer keeps its material.
    const Ref<VelmoEngine::Material> before = renderer->get_sharedMaterial();
    ASSERT_TRUE(before);
    switcher->loadMaterial = false;
    switcher->SelectAtlasByKey(FramesText("hud"));
    Ref<Game::TPMeshTexture> mesh = switcher->GetMeshTexture();
    // The switcher works on the sprite's own mesh component, so what it writes there changes what
    // the sprite shows.
    EXPECT_EQ(mesh.Get(), sprite->GetMeshTexture().Get());
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "frames2x");
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), before.Get());

    // Written directly: the atlas bound before stays in use, so b.png is still found in frames1x.
    switcher->SelectFrame(FramesText("b.png"));
    EXPECT_EQ(mesh->frameName->ToUtf8(), "b.png");
    std::vector<Vector2> uvs = UVs(mesh->GetMesh());
    ASSERT_EQ(uvs.size(), 4u);
    // b.png starts at 32 / 128 = 0.25 in frames1x. frames2x has no such frame, so a lookup by the
    // new name would have failed.
    EXPECT_TRUE(FramesNear(uvs[0].x, 0.25f)) << uvs[0].x;

    // With the material: no material resource for the name, so the shared material becomes none.
    switcher->loadMaterial = true;
    switcher->SelectAtlasByKey(FramesText("unknown"));
    // A key the table does not hold gives an empty atlas name, and it overwrites the "frames2x"
    // written before.
    EXPECT_EQ(mesh->atlasName->ToUtf8(), "");
    EXPECT_FALSE(renderer->get_sharedMaterial());
}

TEST_F(FramesSceneTest, TheSwitcherWithoutAMeshComponentFailsAndChangesNothing)
{
    Ref<VelmoEngine::GameObject> object = MakeQuadObject("Bare");
    Ref<Game::TPMeshTextureSwitcher> switcher = Add<Game::TPMeshTextureSwitcher>(object);
    Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(object->get_renderer());
    // The key is present, so the failure below comes from the missing mesh component and not from
    // the table.
    Game::TPFrameNameTable::Set(FramesText("hud"), FramesText("frames2x"));
    EXPECT_EQ(monotest::RaisedBy([&] { switcher->SelectAtlasByKey(FramesText("hud")); }).first,
              "NullReferenceException");
    EXPECT_EQ(monotest::RaisedBy([&] { switcher->SelectFrame(FramesText("a.png")); }).first,
              "NullReferenceException");
    // The call raised before it came to the material, so the renderer still has the one from
    // MakeQuadObject.
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), m_ColorMaterial.Get());
    // The switcher does not add the mesh component it needs; the object has to bring one.
    EXPECT_FALSE(object->GetComponent<Game::TPMeshTexture>());
}

} // namespace
