// Mesh sprites against the real engine, headless: a sprite camera found by its tag, a main camera, and sprites made
// from code through the managed API (a mesh filter, a renderer, a box collider and the kit's component added by
// type). The frames run as the player runs them.

#include "Game/Sprites/MeshSprites/MeshImage.h"
#include "Game/Sprites/MeshSprites/MeshSprite.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/SpriteStrings.h"
#include "Game/Core/MathUtil.h"
#include "Game/Core/Quality.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/Shader.h"

#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Scene/ScreenManager.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Game::MeshSpriteBase;
using managed::Array;
using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace VE = VelmoEngine;
using builderscene::RunFrame;

Ref<String> MeshSceneText(const char* text)
{
    return String::FromUtf8(text);
}

Ref<Array<Vector3>> MeshSceneQuad(float halfWidth, float halfHeight)
{
    return Array<Vector3>::Create({{-halfWidth, -halfHeight, 0.0f},
                                   {halfWidth, -halfHeight, 0.0f},
                                   {-halfWidth, halfHeight, 0.0f},
                                   {halfWidth, halfHeight, 0.0f}});
}

Ref<Array<Vector2>> MeshSceneUvs(int32_t count)
{
    Ref<Array<Vector2>> uvs = Array<Vector2>::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*uvs)[i] = Vector2(static_cast<float>(i % 2), static_cast<float>(i / 2 % 2));
    return uvs;
}

class MeshSpriteSceneTest : public builderscene::SceneTest
{
protected:
    static constexpr float kOrthoSize = 5.0f;
    static constexpr float kDepth = 10.0f;

    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        if (StringToTag("MainCamera") < 0)
            RegisterDefaultTagsAndLayers();
        if (StringToTag(String::Utf16ToUtf8(Game::SpriteStrings::kSpriteCameraTag).c_str()) < 0)
            RegisterTag(kFirstUserTag, String::Utf16ToUtf8(Game::SpriteStrings::kSpriteCameraTag).c_str());
        // An older device: no quality suffix on resource names.
        VE::EngineCall::RegisterEngineCall(VE::EngineCall::iPhone_get_generation, [] { return m_Generation; });
        SetScreen(640.0f, 480.0f);
    }
    void TearDown() override
    {
        for (Ref<VE::GameObject>& made : m_Made)
            if (made)
                VE::Object::DestroyImmediate(Ref<VE::Object>(made));
        m_Made.clear();
        for (Ref<VE::Object>& made : m_Objects)
            if (made)
                VE::Object::DestroyImmediate(made);
        m_Objects.clear();
        builderscene::SceneTest::TearDown();
    }

    // The screen and the cameras' window, as the shell sets both.
    static void SetScreen(float width, float height)
    {
        GetScreenManager().SetScreenSize(width, height);
        if (CameraManager* cameras = GetCameraManagerPtr())
            cameras->SetWindowRect(Rectf(0.0f, 0.0f, width, height));
    }

    Ref<VE::GameObject> Make(const char* name)
    {
        Ref<VE::GameObject> made = VE::GameObject::Create(MeshSceneText(name));
        m_Made.push_back(made);
        return made;
    }

    // An orthographic camera at the origin looking along +z, tagged.
    Ref<VE::Camera> MakeCamera(const char* name, std::u16string_view tag)
    {
        Ref<VE::GameObject> holder = Make(name);
        holder->set_tag(String::FromUtf16(tag));
        Ref<VE::Camera> camera = VE::As<VE::Camera>(holder->AddComponent(managed::TypeOf<VE::Camera>()));
        EXPECT_TRUE(camera);
        if (camera)
            camera->set_orthographicSize(kOrthoSize);
        return camera;
    }

    // The kit's component T on a new object with a mesh filter, a renderer and a box collider, at position, with
    // the given vertices (and as many uvs) set before it is enabled again.
    template <class T>
    Ref<T> MakeSprite(const char* name, Vector3 position, Ref<Array<Vector3>> vertices, bool collider = true)
    {
        Ref<VE::GameObject> holder = Make(name);
        holder->get_transform()->set_position(position);
        holder->AddComponent(managed::TypeOf<VE::MeshFilter>());
        holder->AddComponent(managed::TypeOf<VE::MeshRenderer>());
        if (collider)
            holder->AddComponent(managed::TypeOf<VE::BoxCollider>());
        holder->SetActive(false);
        Ref<T> sprite = VE::As<T>(holder->AddComponent(managed::TypeOf<T>()));
        EXPECT_TRUE(sprite);
        KeepScriptAsset(sprite);
        sprite->vertices = vertices;
        sprite->uvs = MeshSceneUvs(vertices ? vertices->GetLength() : 0);
        return sprite;
    }

    template <class T>
    void KeepScriptAsset(const Ref<T>& sprite)
    {
        if (auto* native = static_cast<::MonoBehaviour*>(static_cast<VE::Object*>(sprite.Get())->m_CachedPtr))
            if (native->GetScript() != nullptr)
                KeepForTearDown(native->GetScript()->GetInstanceID());
    }

    void WithCameras()
    {
        m_Main = MakeCamera("Main Camera", u"MainCamera");
        m_SpriteCamera = MakeCamera("Sprite Camera", Game::SpriteStrings::kSpriteCameraTag);
    }

    // A copy of the engine's default material, destroyed after the test.
    Ref<VE::Material> NativeMaterial()
    {
        ::Material* copy = ::Material::CreateCopy(*::Material::GetDefault(), 0);
        KeepForTearDown(copy->GetInstanceID());
        return Ref<VE::Material>(dynamic_cast<VE::Material*>(GetOrCreateScriptingObject(copy)));
    }
    template <class T>
    Ref<T> Keep(Ref<T> made)
    {
        m_Objects.push_back(Ref<VE::Object>(made));
        return made;
    }

    static inline int32_t m_Generation = 1;
    std::vector<Ref<VE::Object>> m_Objects;
    std::vector<Ref<VE::GameObject>> m_Made;
    Ref<VE::Camera> m_Main;
    Ref<VE::Camera> m_SpriteCamera;
};

// Where a local point of the sprite falls in the sprite camera's viewport.
Vector3 MeshSceneViewport(const Ref<VE::Camera>& camera, const Ref<MeshSpriteBase>& sprite, const Vector3& local)
{
    return camera->WorldToViewportPoint(sprite->get_transform()->TransformPoint(local));
}

TEST_F(MeshSpriteSceneTest, EnablingRecordsTheDesignFromWhereTheSpriteStands)
{
    LogCapture log;
    WithCameras();
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Sprite", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1));
    sprite->get_gameObject()->SetActive(true);
    // 60 degrees of view at depth 10 on a 4:3 screen: the right edge at x = 10 tan 30 * 4/3.
    const float halfWidth = kDepth * std::tan(30.0f * 3.14159265f / 180.0f) * 4.0f / 3.0f;
    EXPECT_EQ(sprite->designPosition.x, 2.0f);
    EXPECT_NEAR(sprite->designAspect, 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(sprite->edgeMargin, halfWidth - 2.0f, 1e-3f);
    ASSERT_TRUE(sprite->worldVertices && sprite->worldVertices->GetLength() == 4);
    ASSERT_TRUE(sprite->viewportVertices && sprite->viewportVertices->GetLength() == 4);
    EXPECT_NEAR((*sprite->worldVertices)[3].x, 3.0f, 1e-5f);
    EXPECT_NEAR((*sprite->worldVertices)[3].y, 2.0f, 1e-5f);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 expected = MeshSceneViewport(m_SpriteCamera, sprite, (*sprite->vertices)[i]);
        EXPECT_NEAR((*sprite->viewportVertices)[i].x, expected.x, 1e-5f) << i;
        EXPECT_NEAR((*sprite->viewportVertices)[i].y, expected.y, 1e-5f) << i;
        EXPECT_NEAR((*sprite->viewportVertices)[i].z, kDepth, 1e-4f) << i;
    }
    EXPECT_NEAR((*sprite->viewportVertices)[0].x, 0.5f + 1.0f / (2.0f * halfWidth), 1e-5f);
    EXPECT_FALSE(sprite->layoutPending);
    EXPECT_FALSE(log.Contains("Mesh sprite")) << log.Console();
}

// The start-up re-layout per aspect mode, with the main camera narrower than, as wide as and wider than at design.
TEST_F(MeshSpriteSceneTest, TheStartUpRelaysOutByTheAspectMode)
{
    using Game::AspectMode;
    struct Case
    {
        AspectMode mode;
        float screenWidth;  // at start-up; the design was on 640 x 480
        bool relayout;
    };
    const Case cases[] = {
        {AspectMode::None, 480.0f, false},        {AspectMode::None, 960.0f, false},
        {AspectMode::WhenNarrower, 480.0f, true}, {AspectMode::WhenNarrower, 640.0f, false},
        {AspectMode::WhenNarrower, 960.0f, false}, {AspectMode::WhenWider, 480.0f, false},
        {AspectMode::WhenWider, 640.0f, false},   {AspectMode::WhenWider, 960.0f, true},
        {AspectMode::Always, 640.0f, true},       {AspectMode::Always, 960.0f, true},
    };
    LogCapture log;
    WithCameras();
    for (const Case& c : cases)
    {
        SetScreen(640.0f, 480.0f);
        Ref<Game::MeshSprite> sprite =
            MakeSprite<Game::MeshSprite>("Sprite", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1));
        sprite->aspectMode = c.mode;
        sprite->get_gameObject()->SetActive(true);
        SetScreen(c.screenWidth, 480.0f);
        RunFrame();
        // A layout leaves its result in fittedVertices (none is stored before).
        EXPECT_EQ(static_cast<bool>(sprite->fittedVertices), c.relayout)
            << static_cast<int>(c.mode) << " at " << c.screenWidth;
        if (c.relayout)
        {
            // Every corner back at its design viewport place on the new screen.
            for (int32_t i = 0; i < 4; ++i)
            {
                const Vector3 at = MeshSceneViewport(m_SpriteCamera, sprite, (*sprite->fittedVertices)[i]);
                EXPECT_NEAR(at.x, (*sprite->viewportVertices)[i].x, 1e-4f) << i;
                EXPECT_NEAR(at.y, (*sprite->viewportVertices)[i].y, 1e-4f) << i;
            }
            // Centred on the object, which moves with the quad's centre (the same share of the screen).
            EXPECT_NEAR(sprite->ComputeCenter(sprite->fittedVertices).x, 0.0f, 1e-5f);
            EXPECT_NEAR(sprite->get_transform()->get_position().x, 2.0f * c.screenWidth / 640.0f, 1e-4f);
        }
        VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
    }
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, AWiderScreenWidensTheQuadAndUploadsIt)
{
    LogCapture log;
    WithCameras();
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Sprite", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1));
    sprite->aspectMode = Game::AspectMode::WhenWider;
    sprite->get_gameObject()->SetActive(true);
    SetScreen(960.0f, 480.0f);  // aspect 2 instead of 4/3
    RunFrame();
    ASSERT_TRUE(sprite->fittedVertices) << log.Console();
    const Ref<Array<Vector3>>& fitted = sprite->fittedVertices;
    // The same share of a screen 1.5 times as wide, as tall as before; the centre moves out with the screen.
    EXPECT_NEAR((*fitted)[1].x - (*fitted)[0].x, 3.0f, 1e-3f);
    EXPECT_NEAR((*fitted)[2].y - (*fitted)[0].y, 2.0f, 1e-3f);
    EXPECT_NEAR(sprite->get_transform()->get_position().x, 3.0f, 1e-4f);
    // The layout rounded the local position to 6 digits.
    const Vector3 local = sprite->get_transform()->get_localPosition();
    EXPECT_EQ(local.x, Game::MathUtil::RoundToDecimals(local.x, 6));
    // Uploaded: the mesh holds the fitted corners and the quad's indices; the stored vertices stay the design's
    // until the next enable commits the layout.
    Ref<VE::Mesh> mesh = sprite->get_Mesh();
    ASSERT_TRUE(mesh);
    Ref<Array<Vector3>> uploaded = mesh->get_vertices();
    ASSERT_EQ(uploaded->GetLength(), 4);
    EXPECT_NEAR((*uploaded)[1].x, (*fitted)[1].x, 1e-6f);
    const std::vector<int32_t> quad = {0, 3, 1, 2, 3, 0};
    Ref<Array<int32_t>> indices = mesh->get_triangles();
    EXPECT_EQ(std::vector<int32_t>(indices->begin(), indices->end()), quad);
    EXPECT_NEAR((*sprite->vertices)[1].x, 1.0f, 1e-6f);
    sprite->get_gameObject()->SetActive(false);
    sprite->get_gameObject()->SetActive(true);
    EXPECT_NEAR((*sprite->vertices)[1].x, (*fitted)[1].x, 1e-6f);
    // The collider fits the laid-out quad.
    Ref<VE::BoxCollider> box = sprite->get_gameObject()->GetComponent<VE::BoxCollider>();
    EXPECT_NEAR(box->get_size().x, 3.0f, 1e-3f);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// Pinned sprites keep their design distance to the nearer left or right edge; x = 0 counts as left.
TEST_F(MeshSpriteSceneTest, APinnedSpriteKeepsItsDistanceToTheNearerEdge)
{
    struct Case
    {
        float x;
        bool right;
    };
    LogCapture log;
    WithCameras();
    for (const Case& c : {Case{3.0f, true}, Case{-3.0f, false}, Case{0.0f, false}})
    {
        SetScreen(640.0f, 480.0f);
        Ref<Game::MeshImage> sprite = MakeSprite<Game::MeshImage>("Pinned", {c.x, 1.0f, kDepth}, MeshSceneQuad(1, 1));
        sprite->pinToScreenEdge = true;
        sprite->aspectMode = Game::AspectMode::Always;
        sprite->get_gameObject()->SetActive(true);
        const float margin = sprite->edgeMargin;
        SetScreen(960.0f, 480.0f);
        RunFrame();
        const float halfWidth = kDepth * std::tan(30.0f * 3.14159265f / 180.0f) * 2.0f;
        const Vector3 at = sprite->get_transform()->get_position();
        EXPECT_NEAR(at.x, c.right ? halfWidth - margin : -halfWidth + margin, 1e-3f) << c.x;
        EXPECT_NEAR(at.y, 1.0f, 1e-4f) << c.x;
        EXPECT_NEAR(at.z, kDepth, 1e-4f) << c.x;
        // The vertices are not changed and nothing is laid out.
        EXPECT_EQ((*sprite->vertices)[1].x, 1.0f);
        EXPECT_FALSE(sprite->fittedVertices);
        VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
    }
    // Designed at x = 0 the margin is the distance to the left edge.
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, TheStretchCoversTheScreenFractionsOnce)
{
    struct Case
    {
        float width, height;
        bool stretched;
    };
    LogCapture log;
    WithCameras();
    for (const Case& c : {Case{0.5f, 0.25f, true}, Case{0.0f, 0.25f, false}, Case{0.5f, 0.0f, false}})
    {
        Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Backdrop", {1.0f, -1.0f, kDepth},
                                                                    MeshSceneQuad(0.5f, 0.5f));
        sprite->uvs = MeshSceneUvs(4);
        sprite->stretchToScreen = true;
        sprite->screenWidthFraction = c.width;
        sprite->screenHeightFraction = c.height;
        sprite->get_transform()->set_localEulerAngles(Vector3(0.0f, 0.0f, 30.0f));
        sprite->get_gameObject()->SetActive(true);
        RunFrame();
        EXPECT_EQ(sprite->stretchToScreen, !c.stretched);
        if (!c.stretched)
        {
            EXPECT_EQ((*sprite->vertices)[3].x, 0.5f);
            VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
            continue;
        }
        // Measured unrotated: half the width and a quarter of the height in pixels, centred on the object.
        EXPECT_NEAR(sprite->get_transform()->get_localEulerAngles().z, 30.0f, 1e-3f);
        sprite->get_transform()->set_localEulerAngles(Vector3(0.0f, 0.0f, 0.0f));
        const Vector3 bl = m_SpriteCamera->WorldToScreenPoint(sprite->get_transform()->TransformPoint((*sprite->vertices)[0]));
        const Vector3 tr = m_SpriteCamera->WorldToScreenPoint(sprite->get_transform()->TransformPoint((*sprite->vertices)[3]));
        EXPECT_NEAR(tr.x - bl.x, 320.0f, 1e-2f);
        EXPECT_NEAR(tr.y - bl.y, 120.0f, 1e-2f);
        const Vector3 centre = m_SpriteCamera->WorldToScreenPoint(sprite->get_transform()->get_position());
        EXPECT_NEAR((tr.x + bl.x) / 2.0f, centre.x, 1e-2f);
        EXPECT_NEAR((tr.y + bl.y) / 2.0f, centre.y, 1e-2f);
        // Uploaded with the engine's normals, kept for later uploads.
        ASSERT_TRUE(sprite->normals);
        EXPECT_EQ(sprite->normals->GetLength(), 4);
        EXPECT_EQ(sprite->get_Mesh()->get_vertexCount(), 4);
        // Once per request: the next frame changes nothing.
        const Vector3 before = (*sprite->vertices)[3];
        sprite->screenWidthFraction = 1.0f;
        RunFrame();
        EXPECT_EQ((*sprite->vertices)[3].x, before.x);
        VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
    }
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// A stretch request on a sprite stored without a whole quad makes one (the stored corners kept where they fit).
TEST_F(MeshSpriteSceneTest, TheStretchMakesTheFirstQuadWhenTheVerticesAreShort)
{
    struct Case
    {
        int32_t stored;
    };
    LogCapture log;
    WithCameras();
    for (const Case& c : {Case{0}, Case{2}})
    {
        Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Short", {0.0f, 0.0f, kDepth},
                                                                    Array<Vector3>::Create(c.stored));
        sprite->uvs = MeshSceneUvs(4);
        sprite->stretchToScreen = true;
        sprite->screenWidthFraction = sprite->screenHeightFraction = 1.0f;
        sprite->get_gameObject()->SetActive(true);
        RunFrame();
        ASSERT_EQ(sprite->vertices->GetLength(), 4) << c.stored;
        EXPECT_FALSE(sprite->stretchToScreen);
        // The whole screen at depth 10: 2 * 10 tan 30 high.
        EXPECT_NEAR((*sprite->vertices)[3].y - (*sprite->vertices)[0].y,
                    2.0f * kDepth * std::tan(30.0f * 3.14159265f / 180.0f), 1e-3f);
        EXPECT_EQ(sprite->get_Mesh()->get_triangles()->GetLength(), 6);
        VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
    }
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, ThePivotMovesTheQuadsNotTheirPlaceOnScreen)
{
    struct Case
    {
        bool fitCollider;
    };
    LogCapture log;
    WithCameras();
    for (const Case& c : {Case{true}, Case{false}})
    {
        // A quad whose centre is (1, 1) in local units.
        Ref<Array<Vector3>> corners = Array<Vector3>::Create(
            {{-2.0f, -1.0f, 0.0f}, {4.0f, -1.0f, 0.0f}, {-2.0f, 3.0f, 0.0f}, {4.0f, 3.0f, 0.0f}});
        Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Pivot", {0.0f, 0.0f, kDepth}, corners);
        sprite->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 1.0f));
        sprite->fitCollider = c.fitCollider;
        sprite->get_gameObject()->SetActive(true);
        Ref<VE::BoxCollider> box = sprite->get_gameObject()->GetComponent<VE::BoxCollider>();
        box->set_size(Vector3(9.0f, 9.0f, 9.0f));
        const Vector3 worldCorner = sprite->get_transform()->TransformPoint((*sprite->vertices)[3]);
        sprite->SetPivot(Vector3());
        EXPECT_EQ((*sprite->vertices)[0].x, -3.0f);
        EXPECT_EQ((*sprite->vertices)[3].y, 2.0f);
        const Vector3 position = sprite->get_transform()->get_position();
        EXPECT_NEAR(position.x, 2.0f, 1e-5f);
        EXPECT_NEAR(position.y, 2.0f, 1e-5f);
        const Vector3 still = sprite->get_transform()->TransformPoint((*sprite->vertices)[3]);
        EXPECT_NEAR(still.x, worldCorner.x, 1e-5f);
        EXPECT_NEAR(still.y, worldCorner.y, 1e-5f);
        EXPECT_EQ(box->get_size().x, c.fitCollider ? 6.0f : 9.0f);
        EXPECT_EQ(box->get_size().y, c.fitCollider ? 4.0f : 9.0f);
        VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
    }
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, AdoptingAShorterArrayKeepsTheRest)
{
    LogCapture log;
    WithCameras();
    Ref<Array<Vector3>> eight = Array<Vector3>::Create(8);
    for (int32_t i = 0; i < 8; ++i)
        (*eight)[i] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Adopt", {0.0f, 0.0f, kDepth}, eight);
    sprite->get_gameObject()->SetActive(true);
    sprite->AdoptVertices(Array<Vector3>::Create({{-5.0f, 0.0f, 0.0f}, {-6.0f, 0.0f, 0.0f}}));
    EXPECT_EQ((*sprite->vertices)[0].x, -5.0f);
    EXPECT_EQ((*sprite->vertices)[1].x, -6.0f);
    EXPECT_EQ((*sprite->vertices)[2].x, 2.0f);
    EXPECT_EQ((*sprite->vertices)[7].x, 7.0f);
    // The design is taken again from the new corners.
    EXPECT_NEAR((*sprite->worldVertices)[0].x, -5.0f, 1e-6f);
    EXPECT_EQ(sprite->viewportVertices->GetLength(), 8);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, UploadsRebuildTheIndicesOnlyForWholeQuads)
{
    LogCapture log;
    WithCameras();
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Upload", {0.0f, 0.0f, kDepth}, MeshSceneQuad(1, 1));
    sprite->get_gameObject()->SetActive(true);
    sprite->UploadMesh();
    Ref<VE::Mesh> mesh = sprite->get_Mesh();
    ASSERT_TRUE(mesh) << log.Console();
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    EXPECT_EQ(mesh->get_triangles()->GetLength(), 6);
    EXPECT_EQ(mesh->get_uv()->GetLength(), 4);
    ASSERT_TRUE(sprite->normals);
    // A part quad: the old indices stay (and still fit the new vertices).
    Ref<Array<int32_t>> old = sprite->triangles;
    sprite->vertices = Array<Vector3>::Create(6);
    sprite->uvs = MeshSceneUvs(6);
    sprite->UploadMesh();
    EXPECT_EQ(sprite->triangles.Get(), old.Get());
    EXPECT_EQ(sprite->get_Mesh()->get_vertexCount(), 6);
    EXPECT_EQ(sprite->get_Mesh()->get_triangles()->GetLength(), 6);
    // Without a mesh filter nothing is uploaded and nothing fails.
    Ref<Game::MeshSprite> bare = MakeSprite<Game::MeshSprite>("Bare", {0.0f, 0.0f, kDepth}, MeshSceneQuad(1, 1));
    VE::Object::DestroyImmediate(Ref<VE::Object>(bare->get_gameObject()->GetComponent<VE::MeshFilter>()));
    bare->get_gameObject()->SetActive(true);
    bare->UploadMesh();
    bare->UploadVertices(bare->vertices);
    EXPECT_FALSE(bare->triangles);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, TheTextureGoesOnTheRenderersOwnMaterial)
{
    LogCapture log;
    WithCameras();
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Textured", {0.0f, 0.0f, kDepth}, MeshSceneQuad(1, 1));
    Ref<VE::Renderer> renderer = sprite->get_gameObject()->GetComponent<VE::Renderer>();
    renderer->set_sharedMaterial(NativeMaterial());
    sprite->get_gameObject()->SetActive(true);
    Ref<VE::Texture2D> first = Keep(VE::Texture2D::Create(4, 4));
    sprite->set_Texture(first);
    Ref<VE::Material> own = sprite->get_Material();
    ASSERT_TRUE(own) << log.Console();
    EXPECT_EQ(own.Get(), renderer->get_material().Get());
    // The renderer's copy gets a main texture slot (the default material has none without its shader).
    static_cast<::Material*>(static_cast<VE::Object*>(own.Get())->m_CachedPtr)
        ->GetSavedProperties()
        .m_TexEnvs[FastPropertyName(VE::Material::kMainTextureName)];
    sprite->ApplyTexture();
    EXPECT_EQ(own->get_mainTexture().Get(), first.Get());
    // The same texture again changes nothing; another replaces it.
    own->set_mainTexture(nullptr);
    sprite->set_Texture(first);
    EXPECT_FALSE(own->get_mainTexture());
    Ref<VE::Texture2D> second = Keep(VE::Texture2D::Create(2, 2));
    sprite->set_Texture(second);
    EXPECT_EQ(own->get_mainTexture().Get(), second.Get());
    // None: no texture on the material, and no lazy load on the way.
    log.Clear();
    sprite->set_Texture(nullptr);
    EXPECT_FALSE(own->get_mainTexture());
    EXPECT_FALSE(sprite->texture);
    EXPECT_FALSE(log.Contains(std::string(Game::SpriteStrings::kNoSpriteTextureWarning))) << log.Console();
    // Read with none set and no default sprite texture among the resources: one warning, none.
    EXPECT_FALSE(sprite->get_Texture());
    EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kNoSpriteTextureWarning))) << log.Console();
    // A material written as none keeps the current one.
    sprite->material = NativeMaterial();
    Ref<VE::Material> kept = sprite->material;
    sprite->set_Material(nullptr);
    EXPECT_EQ(sprite->material.Get(), kept.Get());
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// The start-up texture by device class: high-end devices ask for the name with the quality suffix.
TEST_F(MeshSpriteSceneTest, StartUpSwapsInTheTextureOfTheDeviceClass)
{
    int32_t older = -1;
    for (int32_t generation = 1; generation < 200 && older < 0; ++generation)
        if (!Game::Quality::IsHighEndGeneration(generation))
            older = generation;
    ASSERT_GE(older, 0);
    const int32_t highEnd = 0;  // unknown devices count as high-end
    ASSERT_TRUE(Game::Quality::IsHighEndGeneration(highEnd));
    // The player's resource table (without main data, one made from code for this test) and its lookup hooks.
    ResourceManager* resources = GetResourceManagerPtr();
    const bool madeHere = resources == nullptr;
    if (madeHere)
    {
        resources = CreateObjectFromCode<ResourceManager>();
        ASSERT_NE(resources, nullptr);
        SetManagerPtrInContext(kResourceManagerSlot, resources);
    }
    ScriptBindingHooks* previousHooks = &GetScriptBindingHooks();
    InstallPlayerScriptBindingHooks();
    struct Restore
    {
        ResourceManager* resources;
        ScriptBindingHooks* hooks;
        ~Restore()
        {
            SetScriptBindingHooks(hooks);
            if (resources != nullptr)
            {
                SetManagerPtrInContext(kResourceManagerSlot, nullptr);
                DestroyObjectChecked(resources);
            }
        }
    } restore{madeHere ? resources : nullptr, previousHooks};
    struct Case
    {
        int32_t generation;
        const char* textureName;
        const char* expected;  // the resource the sprite shows, or "current"
    };
    const Case cases[] = {
        {older, "msbutton", "msbutton"},
        {highEnd, "msbutton", "msbutton@2x"},
        {highEnd, "msplain", "current"},  // no high-quality texture: the current one stays
        {older, "msmissing", "current"},
        {older, "current", "current"},    // already shown: nothing is loaded
    };
    LogCapture log;
    WithCameras();
    // Names no other resource has (the table may be shared with other tests).
    for (const char* name : {"msbutton", "msbutton@2x", "msplain"})
    {
        Ref<VE::Texture2D> made = Keep(VE::Texture2D::Create(2, 2));
        made->set_name(MeshSceneText(name));
        resources->AddResource(name, PPtr<Object>(static_cast<::Object*>(static_cast<VE::Object*>(made.Get())->m_CachedPtr)));
    }
    for (const Case& c : cases)
    {
        m_Generation = c.generation;
        Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Start", {0.0f, 0.0f, kDepth}, MeshSceneQuad(1, 1));
        sprite->get_gameObject()->GetComponent<VE::Renderer>()->set_sharedMaterial(NativeMaterial());
        Ref<VE::Texture2D> current = Keep(VE::Texture2D::Create(4, 4));
        current->set_name(MeshSceneText("current"));
        sprite->texture = current;
        sprite->textureName = MeshSceneText(c.textureName);
        sprite->get_gameObject()->SetActive(true);
        RunFrame();
        ASSERT_TRUE(sprite->texture) << c.textureName;
        EXPECT_EQ(sprite->texture->get_name()->ToUtf8(), c.expected) << c.generation << " " << c.textureName;
        EXPECT_EQ(sprite->normalTexture.Get(), sprite->texture.Get());
        // A swap leaves the lazy application off.
        EXPECT_EQ(sprite->applyTextureOnLoad, std::string(c.expected) == "current") << c.textureName;
        sprite->ReleaseTexture();
        EXPECT_FALSE(sprite->texture);
        EXPECT_FALSE(sprite->normalTexture);
        VE::Object::DestroyImmediate(Ref<VE::Object>(sprite->get_gameObject()));
    }
    m_Generation = 1;
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(MeshSpriteSceneTest, WithoutASpriteCameraTheLayoutLogsAndLeavesTheSprite)
{
    LogCapture log;
    m_Main = MakeCamera("Main Camera", u"MainCamera");
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Lonely", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1));
    sprite->aspectMode = Game::AspectMode::Always;
    sprite->stretchToScreen = true;
    sprite->screenWidthFraction = sprite->screenHeightFraction = 0.5f;
    sprite->get_gameObject()->SetActive(true);
    RunFrame();
    RunFrame();
    EXPECT_FALSE(sprite->fittedVertices);
    EXPECT_FALSE(sprite->viewportVertices);
    EXPECT_EQ((*sprite->vertices)[3].x, 1.0f);
    EXPECT_TRUE(sprite->stretchToScreen);
    EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kNoSpriteCameraError) + "Lonely")) << log.Console();
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
    sprite->PlaceOnScreen();
    EXPECT_EQ(sprite->get_transform()->get_position().x, 2.0f);
}

// A project without the sprite camera's tag: the engine refuses the search, the sprite treats it as no camera.
TEST_F(MeshSpriteSceneTest, AnUndefinedCameraTagIsNoCamera)
{
    LogCapture log;
    m_Main = MakeCamera("Main Camera", u"MainCamera");
    RegisterDefaultTagsAndLayers();  // the built-in tags only
    ASSERT_LT(StringToTag(String::Utf16ToUtf8(Game::SpriteStrings::kSpriteCameraTag).c_str()), 0);
    Ref<Game::MeshSprite> sprite = MakeSprite<Game::MeshSprite>("Untagged", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1));
    sprite->aspectMode = Game::AspectMode::Always;
    sprite->get_gameObject()->SetActive(true);
    RunFrame();
    EXPECT_FALSE(sprite->get_CameraObject());
    EXPECT_FALSE(sprite->fittedVertices);
    EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kNoSpriteCameraError) + "Untagged")) << log.Console();
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
    RegisterTag(kFirstUserTag, String::Utf16ToUtf8(Game::SpriteStrings::kSpriteCameraTag).c_str());
}

// The plain sprites are the base under their own names: the same stored fields give the same result.
TEST_F(MeshSpriteSceneTest, ThePlainSpritesBehaveAsTheBase)
{
    LogCapture log;
    WithCameras();
    auto lay = [&](auto sprite) {
        sprite->aspectMode = Game::AspectMode::Always;
        sprite->get_gameObject()->SetActive(true);
        SetScreen(960.0f, 480.0f);
        RunFrame();
        SetScreen(640.0f, 480.0f);
        return Ref<MeshSpriteBase>(sprite);
    };
    std::vector<Ref<MeshSpriteBase>> sprites = {
        lay(MakeSprite<MeshSpriteBase>("Base", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1))),
        lay(MakeSprite<Game::MeshSprite>("Sprite", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1))),
        lay(MakeSprite<Game::MeshImage>("Image", {2.0f, 1.0f, kDepth}, MeshSceneQuad(1, 1)))};
    for (const Ref<MeshSpriteBase>& sprite : sprites)
    {
        ASSERT_TRUE(sprite->fittedVertices) << log.Console();
        Ref<Array<Vector3>> mesh = sprite->get_Mesh()->get_vertices();
        Ref<Array<Vector3>> reference = sprites[0]->get_Mesh()->get_vertices();
        ASSERT_EQ(mesh->GetLength(), reference->GetLength());
        for (int32_t i = 0; i < mesh->GetLength(); ++i)
            EXPECT_EQ((*mesh)[i].x, (*reference)[i].x) << i;
        EXPECT_EQ(sprite->get_transform()->get_position().x, sprites[0]->get_transform()->get_position().x);
        EXPECT_EQ(sprite->edgeMargin, sprites[0]->edgeMargin);
    }
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

} // namespace
