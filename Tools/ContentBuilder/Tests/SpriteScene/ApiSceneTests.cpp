// The engine API the sprite kit calls, against the real engine: every row of the members it uses is bound in this
// program as in the player (the environment below sets that up for every scene test here); a quad, a collider and
// a camera made from code behave as the kit needs; and a bitmap font rendered by the bmfont command reaches a
// script's sBMFont field through a scene description that names the command's JSON file.

#include "Game/Sprites/Kit/BMFont.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Platform/Managed/InternalCall.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/BMFontCommand.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Game {

// A script holding a bitmap font as the text font component stores one.
class ApiSceneFontHolder : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ApiSceneFontHolder, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, font)

    managed::Ref<sBMFont> font;
};

} // namespace Game

namespace api_scene_tests {


constexpr const char* kApiSceneImage = "ApiSceneScripts";
monotest::ScriptImageRegistration s_ApiSceneScripts(kApiSceneImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<Game::ApiSceneFontHolder>(image);
});

// The rows behind the members of the engine API the sprite kit calls, one or more per member.
const char* const kKitRows[] = {
    "VelmoEngine.Object::get_name", "VelmoEngine.Object::set_name", "VelmoEngine.Object::set_hideFlags",
    "VelmoEngine.Object::DestroyImmediate", "VelmoEngine.Object::FindObjectsOfType",
    "VelmoEngine.Component::get_renderer", "VelmoEngine.Component::get_collider",
    "VelmoEngine.Component::get_animation", "VelmoEngine.Component::GetComponent",
    "VelmoEngine.Component::SendMessage", "VelmoEngine.Behaviour::get_enabled",
    "VelmoEngine.MonoBehaviour::StartCoroutine_Auto", "VelmoEngine.MonoBehaviour::StartCoroutine",
    "VelmoEngine.MonoBehaviour::StopCoroutine", "VelmoEngine.GameObject::Internal_CreateGameObject",
    "VelmoEngine.GameObject::get_camera", "VelmoEngine.GameObject::get_activeSelf",
    "VelmoEngine.GameObject::get_activeInHierarchy", "VelmoEngine.GameObject::GetComponentByName",
    "VelmoEngine.GameObject::Internal_AddComponentWithType", "VelmoEngine.GameObject::Find",
    "VelmoEngine.GameObject::FindGameObjectWithTag", "VelmoEngine.GameObject::BroadcastMessage",
    "VelmoEngine.Transform::INTERNAL_set_position", "VelmoEngine.Transform::INTERNAL_get_localScale",
    "VelmoEngine.Transform::INTERNAL_get_localToWorldMatrix", "VelmoEngine.Transform::IsChildOf",
    "VelmoEngine.Transform::INTERNAL_CALL_InverseTransformPoint", "VelmoEngine.Application::get_isPlaying",
    "VelmoEngine.Application::get_platform", "VelmoEngine.Screen::get_width", "VelmoEngine.Input::GetMouseButtonUp",
    "VelmoEngine.Input::get_mousePosition", "VelmoEngine.Input::get_touchCount", "VelmoEngine.Input::GetTouch",
    "VelmoEngine.Camera::get_main", "VelmoEngine.Camera::get_aspect", "VelmoEngine.Camera::get_nearClipPlane",
    "VelmoEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", "VelmoEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
    "VelmoEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", "VelmoEngine.Camera::set_transparencySortMode",
    "VelmoEngine.Physics::INTERNAL_CALL_RaycastAll", "VelmoEngine.Collider::set_enabled",
    "VelmoEngine.Collider::INTERNAL_get_bounds", "VelmoEngine.BoxCollider::INTERNAL_set_size",
    "VelmoEngine.BoxCollider::INTERNAL_set_center", "VelmoEngine.Renderer::get_material",
    "VelmoEngine.Renderer::set_material", "VelmoEngine.Renderer::set_sharedMaterial",
    "VelmoEngine.SkinnedMeshRenderer::set_sharedMesh", "VelmoEngine.Material::Internal_CreateWithMaterial",
    "VelmoEngine.Material::set_shader", "VelmoEngine.Material::SetTexture", "VelmoEngine.Material::GetColor",
    "VelmoEngine.Material::HasProperty", "VelmoEngine.Shader::Find", "VelmoEngine.Shader::PropertyToID",
    "VelmoEngine.MeshFilter::get_mesh", "VelmoEngine.MeshFilter::set_sharedMesh", "VelmoEngine.Mesh::Internal_Create",
    "VelmoEngine.Mesh::Clear", "VelmoEngine.Mesh::set_vertices", "VelmoEngine.Mesh::set_triangles",
    "VelmoEngine.Mesh::set_uv", "VelmoEngine.Mesh::set_colors", "VelmoEngine.Mesh::set_normals",
    "VelmoEngine.Mesh::RecalculateBounds", "VelmoEngine.Mesh::INTERNAL_get_bounds", "VelmoEngine.Mesh::get_vertexCount",
    "VelmoEngine.Texture::Internal_GetWidth", "VelmoEngine.Texture::Internal_GetHeight",
    "VelmoEngine.Texture2D::Internal_Create", "VelmoEngine.Texture2D::GetPixel",
    "VelmoEngine.Texture2D::INTERNAL_CALL_SetPixel", "VelmoEngine.Texture2D::Apply", "VelmoEngine.TextAsset::get_text",
    "VelmoEngine.TextAsset::get_bytes", "VelmoEngine.Resources::Load", "VelmoEngine.Debug::Internal_Log",
    "VelmoEngine.Gizmos::INTERNAL_CALL_DrawWireCube", "VelmoEngine.Gizmos::INTERNAL_set_matrix",
    "VelmoEngine.Mathf::NextPowerOfTwo",
};

TEST(ApiSceneRows, TheKitsMembersAreBoundInTheEngine)
{
    monotest::EnsureMonoRuntime();
    const std::span<const VelmoEngine::EngineCall::CallRow> rows = VelmoEngine::EngineCall::GetEngineCallRows();
    std::vector<VelmoEngine::EngineCall::CallRow> wanted;
    for (const char* name : kKitRows)
    {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& r) { return std::string_view(r.name) == name; });
        ASSERT_NE(row, rows.end()) << name << " has no row";
        wanted.push_back(*row);
        wanted.back().boundLater = false;  // the engine's modules bind them here
    }
    EXPECT_EQ(VelmoEngine::EngineCall::FindUnmatchedRegistrations(wanted), std::vector<std::string>());
}

namespace VE = VelmoEngine;
using managed::Ref;

Ref<managed::String> ApiSceneText(const char* text) { return managed::String::FromUtf8(text); }

// A sprite's quad as the kit builds it from code: a game object with a mesh filter, a mesh renderer and a box
// collider, the mesh written through its channels, the collider sized to it, then picked by a ray from the front
// and placed through a camera.
class ApiSceneEngineTest : public builderscene::SceneTest
{
protected:
    void TearDown() override
    {
        for (Ref<VE::Object>& object : m_Made)
            VE::Object::DestroyImmediate(object);
        m_Made.clear();
        builderscene::SceneTest::TearDown();
    }
    template <class T>
    Ref<T> Made(Ref<T> object)
    {
        m_Made.push_back(object);
        return object;
    }
    std::vector<Ref<VE::Object>> m_Made;
};

TEST_F(ApiSceneEngineTest, AQuadIsWrittenThroughItsMeshAndRefusalsKeepItsChannels)
{
    Ref<VE::GameObject> quad = Made(VE::GameObject::Create(ApiSceneText("Quad")));
    Ref<VE::MeshFilter> filter = quad->AddComponent<VE::MeshFilter>();
    Ref<VE::MeshRenderer> renderer = quad->AddComponent<VE::MeshRenderer>();
    ASSERT_TRUE(filter);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(quad->get_renderer().Get(), renderer.Get());
    Ref<VE::Mesh> mesh = Made(VE::Mesh::Create());
    mesh->set_vertices(managed::Array<VE::Vector3>::Create(
        {VE::Vector3(-1, -1, 0), VE::Vector3(-1, 1, 0), VE::Vector3(1, 1, 0), VE::Vector3(1, -1, 0)}));
    mesh->set_uv(managed::Array<VE::Vector2>::Create(
        {VE::Vector2(0, 0), VE::Vector2(0, 0.5f), VE::Vector2(0.5f, 0.5f), VE::Vector2(0.5f, 0)}));
    mesh->set_triangles(managed::Array<int32_t>::Create({0, 1, 2, 2, 3, 0}));
    filter->set_sharedMesh(mesh);
    EXPECT_EQ(filter->get_sharedMesh().Get(), mesh.Get());
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->get_bounds().extents.x, 1.0f);

    // The renderer's own material: a copy of the shared one made on the first read, the same one after it.
    // (No shader asset in this program: the scene's shared material is made by the engine, shaderless.)
    Ref<VE::Material> shared = Made(
        Ref<VE::Material>(dynamic_cast<VE::Material*>(GetOrCreateScriptingObject(CreateObjectFromCode<Material>()))));
    ASSERT_TRUE(shared);
    renderer->set_sharedMaterial(shared);
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), shared.Get());
    Ref<VE::Material> own = Made(renderer->get_material());
    ASSERT_TRUE(own);
    EXPECT_NE(own.Get(), shared.Get());
    EXPECT_EQ(renderer->get_material().Get(), own.Get());
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), own.Get());
    renderer->set_material(nullptr);
    EXPECT_FALSE(renderer->get_sharedMaterial());

    const struct
    {
        const char* what;
        std::function<void()> write;
        const char* error;
    } refusals[] = {
        {"uv of 3",
         [&] { mesh->set_uv(managed::Array<VE::Vector2>::Create({VE::Vector2(), VE::Vector2(), VE::Vector2()})); },
         "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {"5 indices", [&] { mesh->set_triangles(managed::Array<int32_t>::Create({0, 1, 2, 2, 3})); },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"index 4", [&] { mesh->set_triangles(managed::Array<int32_t>::Create({0, 1, 4})); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        // The engine's bound is its 16-bit indices (65536 and more), though its message says 65000; the text
        // sprite refuses 65000 and more itself before it writes.
        {"65536 vertices", [&] { mesh->set_vertices(managed::Array<VE::Vector3>::Create(65536)); },
         "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE(r.what);
        LogCapture log;
        r.write();
        EXPECT_TRUE(log.Contains(r.error)) << log.Console();
        EXPECT_EQ(mesh->get_vertexCount(), 4);
        Ref<managed::Array<VE::Vector2>> uv = mesh->get_uv();
        ASSERT_TRUE(uv && uv->GetLength() == 4);
        EXPECT_EQ((*uv)[2].x, 0.5f);
        EXPECT_EQ(mesh->get_triangles()->GetLength(), 6);
    }
}

TEST_F(ApiSceneEngineTest, ABoxColliderSizedFromCodeIsPickedByARayAndACameraPlacesIt)
{
    Ref<VE::GameObject> button = Made(VE::GameObject::Create(ApiSceneText("Button")));
    button->get_transform()->set_position(VE::Vector3(3, 0, 5));
    Ref<VE::BoxCollider> box = button->AddComponent<VE::BoxCollider>();
    ASSERT_TRUE(box);
    box->set_size(VE::Vector3(2, 2, 0.5f));
    box->set_center(VE::Vector3(0, 1, 0));
    EXPECT_EQ(box->get_size().x, 2.0f);
    EXPECT_EQ(box->get_center().y, 1.0f);
    const VE::Bounds bounds = box->get_bounds();
    EXPECT_FLOAT_EQ(bounds.center.x, 3.0f);
    EXPECT_FLOAT_EQ(bounds.center.y, 1.0f);
    EXPECT_FLOAT_EQ(bounds.extents.x, 1.0f);

    // From the front, through the moved centre: one hit, the button's collider; below the box: none.
    const struct
    {
        float y;
        int32_t hits;
    } rays[] = {{1.9f, 1}, {0.1f, 1}, {-0.1f, 0}};
    for (const auto& ray : rays)
    {
        Ref<managed::Array<VE::RaycastHit>> all =
            VE::Physics::RaycastAll(VE::Vector3(3, ray.y, -10), VE::Vector3(0, 0, 1), 100.0f);
        ASSERT_TRUE(all);
        ASSERT_EQ(all->GetLength(), ray.hits) << ray.y;
        if (ray.hits == 1)
        {
            EXPECT_EQ((*all)[0].get_collider().Get(), box.Get());
        }
    }
    box->set_enabled(false);
    EXPECT_EQ(VE::Physics::RaycastAll(VE::Vector3(3, 1, -10), VE::Vector3(0, 0, 1), 100.0f)->GetLength(), 0);

    Ref<VE::GameObject> eye = Made(VE::GameObject::Create(ApiSceneText("SpriteCamera")));
    eye->get_transform()->set_position(VE::Vector3(0, 0, -10));
    Ref<VE::Camera> camera = eye->AddComponent<VE::Camera>();
    ASSERT_TRUE(camera);
    EXPECT_EQ(eye->get_camera().Get(), camera.Get());
    camera->set_transparencySortMode(2);
    const VE::Vector3 world(3, 1, 5);
    const VE::Vector3 screen = camera->WorldToScreenPoint(world);
    EXPECT_FLOAT_EQ(screen.z, 15.0f);  // the depth in world units
    const VE::Vector3 back = camera->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, world.x, 1e-3);
    EXPECT_NEAR(back.y, world.y, 1e-3);
    EXPECT_NEAR(back.z, world.z, 1e-3);
    const VE::Vector3 centre = camera->WorldToViewportPoint(VE::Vector3(0, 0, 0));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5);
}

class ApiSceneFontTest : public builderscene::SceneTest
{
protected:
    void TearDown() override
    {
        builderscene::SceneTest::TearDown();
        SetContentSourceFolder("");
        SetContentGeneratedFolder("");
    }
};

// The command's JSON is exactly a description's form of the stored font: every glyph, kerning pair and metric
// arrives in the script's field, and the font answers its lookups.
TEST_F(ApiSceneFontTest, BitmapFontFromTheCommandFillsTheScriptsFontField)
{
    TemporaryFolder folder("api-scene-font");
    BMFontPage page;
    std::vector<EngineString> errors;
    ASSERT_TRUE(RenderBMFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24, "AVTa b.", page, errors));
    ASSERT_TRUE(WriteBMFont(page, AppendPathName(folder.Path(), "Kit"), errors)) << errors[0];
    SetContentGeneratedFolder(folder.Path());  // found as a source the build made
    const std::string scene = std::string(R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_Name": "ApiSceneFontHolder", "m_ClassName": "ApiSceneFontHolder",
        "m_Namespace": "Game", "m_AssemblyName": ")") + kApiSceneImage + R"(.dll"}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": "Label", "m_IsActive": true,
        "m_Component": [[4, 3], [114, 4]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1,
        "font": {"jsonFile": "Kit.json"}}}
    ]})";
    LogCapture log;
    LoadScene(scene.c_str(), "api-font.level");
    Game::ApiSceneFontHolder* holder = Script<Game::ApiSceneFontHolder>(4);
    ASSERT_NE(holder, nullptr) << log.Console();
    ASSERT_TRUE(holder->font);
    Game::sBMFont& font = *holder->font;
    EXPECT_EQ(font.size, page.size);
    EXPECT_EQ(font.baseOffset, page.baseOffset);
    EXPECT_EQ(font.textureWidth, page.textureWidth);
    EXPECT_EQ(font.textureHeight, page.textureHeight);
    EXPECT_TRUE(font.get_isValid());
    ASSERT_EQ(font.get_glyphCount(), static_cast<int32_t>(page.glyphs.size()));
    size_t pairs = 0;
    for (const BMFontGlyph& expected : page.glyphs)
    {
        SCOPED_TRACE(expected.index);
        managed::Ref<Game::sBMGlyph> glyph = font.GetGlyph(expected.index);
        ASSERT_TRUE(glyph);
        EXPECT_EQ(glyph->x, expected.x);
        EXPECT_EQ(glyph->y, expected.y);
        EXPECT_EQ(glyph->width, expected.width);
        EXPECT_EQ(glyph->height, expected.height);
        EXPECT_EQ(glyph->offsetX, expected.offsetX);
        EXPECT_EQ(glyph->offsetY, expected.offsetY);
        EXPECT_EQ(glyph->advance, expected.advance);
        EXPECT_EQ(glyph->channel, 15);
        for (const BMFontKerning& pair : expected.kerning)
        {
            EXPECT_EQ(glyph->GetKerning(pair.previousChar), pair.amount) << pair.previousChar;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 0u);  // "AV" at least
    EXPECT_FALSE(font.GetGlyph('Z'));
}

} // namespace api_scene_tests
