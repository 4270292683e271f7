// The atlas family on the real engine: atlases loaded from a resources file the content builder writes (a text
// asset and a texture per atlas, a material), frames shown on meshes made from code, the registry's slots across
// unloading as the components see them, device-dependent names, and the frame animations on the fake clock (each
// frame after ResyncNextFrame is 0.02 s).

#include "Game/Sprites/Atlas/TPAtlas.h"
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPMeshSpriteAnimation.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/Atlas/TPSpriteAnimation.h"
#include "Game/Sprites/Atlas/TPUtils.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/DeviceCalls.h"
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
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace {

using builderscene::RunFrame;
using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<String> AtlasSceneText(const std::string& text)
{
    return String::FromUtf8(text);
}

std::string AtlasSceneUtf8(const Ref<String>& text)
{
    return text ? text->ToUtf8() : "<none>";
}

// "ui": 256 x 128 at scale 1. "coin.png" at (0, 0) 32 x 16; "turned.png" stored rotated, UV rectangle
// (0.5, 0.25, 0.25, 0.5); "walk_0.png" .. "walk_2.png" three 16 x 16 frames in a row.
const char* const kAtlasSceneUi = R"({"frames": {
  "coin.png": {"frame": {"x": 0, "y": 0, "w": 32, "h": 16}, "sourceSize": {"w": 32, "h": 16},
               "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 16}},
  "turned.png": {"frame": {"x": 128, "y": 32, "w": 64, "h": 64}, "rotated": true, "sourceSize": {"w": 64, "h": 64}},
  "walk_0.png": {"frame": {"x": 0, "y": 64, "w": 16, "h": 16}, "sourceSize": {"w": 16, "h": 16},
                 "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 16}},
  "walk_1.png": {"frame": {"x": 16, "y": 64, "w": 16, "h": 16}, "sourceSize": {"w": 16, "h": 16},
                 "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 16}},
  "walk_2.png": {"frame": {"x": 32, "y": 64, "w": 16, "h": 16}, "sourceSize": {"w": 16, "h": 16},
                 "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 16}}},
  "meta": {"size": {"w": 256, "h": 128}, "scale": 1}})";

// Another atlas of one frame at its top-left quarter, under any name.
const char* const kAtlasSceneOther = R"({"frames": {
  "coin.png": {"frame": {"x": 0, "y": 0, "w": 32, "h": 32}, "sourceSize": {"w": 32, "h": 32}}},
  "meta": {"size": {"w": 64, "h": 64}, "scale": 1}})";

std::string AtlasSceneJsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
        {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The resources file: each atlas's document (a text asset at name + ".json") and texture (at name), and the "ui"
// material; the atlases "ui", "hud", "menu", "shop", the device-dependent "hd_ui@2x" and "sd_ui", and "broken".
// paths gets each resource path (lower case, as the resource manager keys them) with its local identifier.
std::string AtlasSceneResources(std::vector<std::pair<std::string, int>>& paths)
{
    struct Entry
    {
        const char* name;
        const char* document;
        int width;
    };
    const Entry atlases[] = {{"ui", kAtlasSceneUi, 256},     {"hud", kAtlasSceneOther, 64},
                             {"menu", kAtlasSceneOther, 64}, {"shop", kAtlasSceneOther, 64},
                             {"hd_ui@2x", kAtlasSceneUi, 512}, {"sd_ui", kAtlasSceneUi, 128},
                             {"broken", "{\"frames\": {}}", 8}};
    std::string objects;
    int id = 1;
    for (const Entry& atlas : atlases)
    {
        const std::string name = atlas.name;
        paths.push_back({name + ".json", id});
        paths.push_back({name, id + 1});
        objects += std::string(id > 1 ? ",\n" : "") + "{\"class\": \"TextAsset\", \"id\": " + std::to_string(id) +
                   ", \"fields\": {\"m_Name\": \"" + name + ".json\", \"m_Script\": " +
                   AtlasSceneJsonString(atlas.document) + "}}";
        objects += ",\n{\"class\": \"Texture2D\", \"id\": " + std::to_string(id + 1) + ", \"size\": [" +
                   std::to_string(atlas.width) + ", 64], \"mipmaps\": false, \"fields\": {\"m_Name\": \"" + name +
                   "\"}}";
        id += 2;
    }
    paths.push_back({"uimaterial", id});
    objects += ",\n{\"class\": \"Material\", \"id\": " + std::to_string(id) +
               ", \"fields\": {\"m_Name\": \"uiMaterial\", \"m_SavedProperties\": {\"m_TexEnvs\": [[\"_MainTex\", "
               "{\"m_Texture\": 0}]]}}}";
    return "{\"objects\": [\n" + objects + "\n]}";
}

// Resources.Load's answers from the loaded file, by path, as the player's resource manager gives them.
class AtlasSceneResourceHooks : public ScriptBindingHooks
{
public:
    void FindResourcesAtPath(const char* lowerCasePath, dynamic_array<SInt32>& instanceIDs) override
    {
        auto found = paths.find(lowerCasePath ? lowerCasePath : "");
        if (found != paths.end())
            instanceIDs.push_back(found->second);
    }
    std::map<std::string, SInt32> paths;
};

int32_t& AtlasSceneGeneration()
{
    static int32_t s_Generation = 0;
    return s_Generation;
}

bool AtlasSceneNear(const Vector2& a, const Vector2& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f;
}

std::string AtlasSceneShow(const std::vector<Vector2>& uvs)
{
    std::string out;
    for (const Vector2& v : uvs)
        out += "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ") ";
    return out;
}

class AtlasSceneTest : public builderscene::SceneTest
{
protected:
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        AtlasSceneGeneration() = 0;  // an unknown model: high-end
        ec::RegisterEngineCall(ec::iPhone_get_generation, [] { return AtlasSceneGeneration(); });
        Game::TPAtlasLoader::UnloadAll();
        Game::TPTextureBase::GetSharedMeshes().Clear();
        GetTimeManager().ResetTime();
        m_Material = MakeMaterial();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (*it)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(*it));
        m_Objects.clear();
        Game::TPAtlasLoader::UnloadAll();
        Game::TPTextureBase::GetSharedMeshes().Clear();
        if (m_InstalledResources)
            SetScriptBindingHooks(m_SavedHooks);
        for (Object* object : m_Natives)
            DestroyObjectChecked(object);
        m_Natives.clear();
        builderscene::SceneTest::TearDown();
    }

    // The resources file loaded and answering Resources.Load by path, as the player's resources do.
    void LoadResources()
    {
        std::vector<std::pair<std::string, int>> paths;
        LoadScene(AtlasSceneResources(paths).c_str(), "atlas-resources.assets");
        m_Hooks.paths.clear();
        for (const auto& [path, local] : paths)
        {
            ASSERT_NE(Loaded(local), nullptr) << path;
            m_Hooks.paths[path] = Loaded(local)->GetInstanceID();
        }
        m_SavedHooks = &GetScriptBindingHooks();
        SetScriptBindingHooks(&m_Hooks);
        m_InstalledResources = true;
    }

    // A copy of the default material (no device here to build a shader's states for).
    Ref<VelmoEngine::Material> MakeMaterial()
    {
        ::Material* copy = ::Material::CreateCopy(*::Material::GetDefault(), 0);
        m_Natives.push_back(copy);
        return Ref<VelmoEngine::Material>(dynamic_cast<VelmoEngine::Material*>(GetOrCreateScriptingObject(copy)));
    }

    // A mesh of the given base UVs (as many vertices), named name.
    static Ref<VelmoEngine::Mesh> MakeMesh(const std::vector<Vector2>& uvs, const char* name = "SpriteQuad")
    {
        Ref<VelmoEngine::Mesh> mesh = VelmoEngine::Mesh::Create();
        auto vertices = managed::Array<Vector3>::Create(static_cast<int32_t>(uvs.size()));
        for (int32_t i = 0; i < vertices->GetLength(); ++i)
            (*vertices)[i] = Vector3(uvs[size_t(i)].x, uvs[size_t(i)].y, 0.0f);
        mesh->set_vertices(vertices);
        mesh->set_uv(managed::Array<Vector2>::Create(std::span<const Vector2>(uvs)));
        mesh->set_name(AtlasSceneText(name));
        return mesh;
    }

    // An object with a mesh filter holding mesh and a renderer with the test material.
    Ref<VelmoEngine::GameObject> MakeObject(const char* name, const Ref<VelmoEngine::Mesh>& mesh)
    {
        Ref<VelmoEngine::GameObject> object = VelmoEngine::GameObject::Create(AtlasSceneText(name));
        m_Objects.push_back(object);
        Ref<VelmoEngine::MeshFilter> filter = object->AddComponent<VelmoEngine::MeshFilter>();
        Ref<VelmoEngine::Renderer> renderer = object->AddComponent<VelmoEngine::MeshRenderer>();
        EXPECT_TRUE(filter && renderer);
        filter->set_sharedMesh(mesh);
        renderer->set_sharedMaterial(m_Material);
        return object;
    }

    // A mesh component on a new object over mesh, bound to atlasName (shareMesh set before it wakes up when asked).
    Ref<Game::TPMeshTexture> MakeMeshTexture(const char* name, const Ref<VelmoEngine::Mesh>& mesh,
                                             const char* atlasName)
    {
        Ref<VelmoEngine::GameObject> object = MakeObject(name, mesh);
        Ref<Game::TPMeshTexture> component = Add<Game::TPMeshTexture>(object);
        EXPECT_TRUE(component);
        if (component)
            component->SetAtlasName(AtlasSceneText(atlasName));
        return component;
    }

    static std::vector<Vector2> UVs(const Ref<VelmoEngine::Mesh>& mesh)
    {
        std::vector<Vector2> out;
        if (!mesh)
            return out;
        Ref<managed::Array<Vector2>> uv = mesh->get_uv();
        if (uv)
            for (const Vector2& v : *uv)
                out.push_back(v);
        return out;
    }
    static bool SameUVs(const std::vector<Vector2>& a, const std::vector<Vector2>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!AtlasSceneNear(a[i], b[i]))
                return false;
        return true;
    }
    // The atlas whose "coin" frame the component shows, by the UVs of its first corner: "ui" maps (0, 0) to
    // (0, 0.875), the one-frame atlases to (0, 0.5).
    static std::string ShownAtlas(Game::TPMeshTexture& component)
    {
        component.frameName = AtlasSceneText("coin");
        component.ShowNamedFrame();
        const std::vector<Vector2> uvs = UVs(component.GetMesh());
        if (uvs.empty())
            return "<none>";
        if (AtlasSceneNear(uvs[0], Vector2(0.0f, 0.875f)))
            return "ui";
        if (AtlasSceneNear(uvs[0], Vector2(0.0f, 0.5f)))
            return "other";
        return "whole texture";
    }

    void Frame()
    {
        GetTimeManager().ResyncNextFrame();
        RunFrame();
    }

    // The kit's component T added by type; the script asset the engine makes for its class goes with the test.
    template <class T>
    Ref<T> Add(const Ref<VelmoEngine::GameObject>& object)
    {
        Ref<T> added = object->AddComponent<T>();
        if (added)
            if (auto* native = static_cast<::MonoBehaviour*>(static_cast<VelmoEngine::Object*>(added.Get())->m_CachedPtr))
                if (native->GetScript() != nullptr)
                    KeepForTearDown(native->GetScript()->GetInstanceID());
        return added;
    }

    Ref<VelmoEngine::Material> m_Material;
    std::vector<Ref<VelmoEngine::GameObject>> m_Objects;
    std::vector<Object*> m_Natives;
    AtlasSceneResourceHooks m_Hooks;
    ScriptBindingHooks* m_SavedHooks = nullptr;
    bool m_InstalledResources = false;
};

// The base coordinates of the frame tests: (0,0), (1,0), (0,1), (1,1).
const std::vector<Vector2> kAtlasSceneBase = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

TEST_F(AtlasSceneTest, AtlasesLoadFromTheGamesResources)
{
    LoadResources();
    LogCapture log;
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("ui")), 0) << log.Console();
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("hud")), 1);
    Ref<Game::TPAtlas> ui = Game::TPAtlasLoader::GetAtlas(0);
    ASSERT_TRUE(ui);
    ASSERT_TRUE(ui->get_texture());
    EXPECT_EQ(ui->get_texture()->get_width(), 256);
    EXPECT_EQ(AtlasSceneUtf8(ui->get_texture()->get_name()), "ui");
    EXPECT_EQ(ui->get_meta()->textureSize.width, 256.0f);
    EXPECT_EQ(ui->GetFrameIndex(AtlasSceneText("walk_2")), 4);
    // Paths in another letter case find the same resources (the manager's keys are lower case).
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("MENU")), 2);
    EXPECT_EQ(log.Count(), 0u) << log.Console();

    // Missing resources: nothing logged. A document that fails: two error lines, nothing registered.
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("nothere")), -1);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("broken")), -1);
    EXPECT_EQ(log.Count(), 2u) << log.Console();
    EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kAtlasLoadFailed) + "broken"));
    EXPECT_EQ(Game::TPAtlasLoader::GetLoadedNames()->GetCount(), 3);

    // The atlas's material by name and suffix; a name without one gives none.
    Ref<VelmoEngine::Material> material = Game::TPUtils::LoadMaterial(AtlasSceneText("ui"));
    ASSERT_TRUE(material);
    EXPECT_EQ(AtlasSceneUtf8(material->get_name()), "uiMaterial");
    EXPECT_FALSE(Game::TPUtils::LoadMaterial(AtlasSceneText("hud")));
}

TEST_F(AtlasSceneTest, AComponentShowsItsFrameAndPutsTheAtlasTextureOnItsOwnMaterial)
{
    LoadResources();
    LogCapture log;
    Ref<VelmoEngine::Mesh> shared = MakeMesh(kAtlasSceneBase, "SpriteQuad");
    Ref<VelmoEngine::GameObject> object = MakeObject("Coin", shared);
    // The resources' material keeps a main texture (the test material's shader has none).
    object->GetComponent<VelmoEngine::Renderer>()->set_sharedMaterial(Game::TPUtils::LoadMaterial(AtlasSceneText("ui")));
    Ref<Game::TPMeshTexture> component = Add<Game::TPMeshTexture>(object);
    ASSERT_TRUE(component);
    component->SetAtlasName(AtlasSceneText("ui"));
    component->frameName = AtlasSceneText("coin");
    component->ShowNamedFrame();
    // Its own copy of the mesh, marked; the shared asset untouched.
    Ref<VelmoEngine::Mesh> mesh = component->GetMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(AtlasSceneUtf8(mesh->get_name()), "SpriteQuad" + String::Utf16ToUtf8(Game::SpriteStrings::kMeshCopyMarker));
    EXPECT_TRUE(SameUVs(UVs(shared), kAtlasSceneBase));
    // coin: (0, 0, 32, 16) of 256 x 128: UV (0, 0.875, 0.125, 0.125).
    EXPECT_TRUE(SameUVs(UVs(mesh), {{0, 0.875f}, {0.125f, 0.875f}, {0, 1}, {0.125f, 1}})) << AtlasSceneShow(UVs(mesh));
    Ref<VelmoEngine::Material> own = object->GetComponent<VelmoEngine::Renderer>()->get_material();
    ASSERT_TRUE(own && own->get_mainTexture());
    EXPECT_EQ(AtlasSceneUtf8(own->get_mainTexture()->get_name()), "ui");
    EXPECT_EQ(component->atlasSlot, 0);
    // SetFrameName looks the index up and shows nothing.
    EXPECT_EQ(component->SetFrameName(AtlasSceneText("walk_1")), 3);
    EXPECT_TRUE(SameUVs(UVs(mesh), {{0, 0.875f}, {0.125f, 0.875f}, {0, 1}, {0.125f, 1}}));
    component->ShowFrameAt(component->frameIndex);
    EXPECT_TRUE(SameUVs(UVs(mesh), {{0.0625f, 0.375f}, {0.125f, 0.375f}, {0.0625f, 0.5f}, {0.125f, 0.5f}}))
        << AtlasSceneShow(UVs(mesh));
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(AtlasSceneTest, FramesMapTheBaseCoordinatesAndRotatedOnesAreTurnedBack)
{
    Ref<VelmoEngine::Texture2D> texture = VelmoEngine::Texture2D::Create(256, 128);
    Game::TPAtlasLoader::Register(AtlasSceneText(kAtlasSceneUi), texture, AtlasSceneText("ui"));
    Ref<Game::TPMeshTexture> component = MakeMeshTexture("Frame", MakeMesh(kAtlasSceneBase), "ui");
    ASSERT_TRUE(component);
    struct Row
    {
        const char* frame;  // null: no frame (the whole texture)
        bool rotated;
        std::vector<Vector2> uvs;
    };
    const Row rows[] = {
        {"turned", true, {{0.5f, 0.75f}, {0.5f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}}},
        {nullptr, false, kAtlasSceneBase},
        {"coin", false, {{0, 0.875f}, {0.125f, 0.875f}, {0, 1}, {0.125f, 1}}},
        {"turned", true, {{0.5f, 0.75f}, {0.5f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}}},
        // A frame the atlas lacks shows the whole texture, unrotated.
        {"missing", false, kAtlasSceneBase},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.frame ? row.frame : "none");
        if (row.frame)
        {
            component->frameName = AtlasSceneText(row.frame);
            component->ShowNamedFrame();
        }
        else
            component->ApplyFrame(nullptr);
        EXPECT_EQ(component->frameRotated, row.rotated);
        EXPECT_TRUE(SameUVs(UVs(component->GetMesh()), row.uvs)) << AtlasSceneShow(UVs(component->GetMesh()));
    }
}

TEST_F(AtlasSceneTest, MeshCopiesAndTheQuadExchange)
{
    Game::TPAtlasLoader::Register(AtlasSceneText(kAtlasSceneUi), VelmoEngine::Texture2D::Create(256, 128),
                                  AtlasSceneText("ui"));
    const std::string marker = String::Utf16ToUtf8(Game::SpriteStrings::kMeshCopyMarker);
    struct Row
    {
        std::string meshName;
        bool copied;
    };
    // The filter's own mesh (its copy, made on first read) named as the row says.
    for (const Row& row : {Row{"SpriteQuad", true}, Row{"Quad" + marker, false}, Row{"Quad", false}, Row{"Q", false}})
    {
        SCOPED_TRACE(row.meshName);
        Ref<VelmoEngine::GameObject> object = MakeObject("Copy", MakeMesh(kAtlasSceneBase));
        Ref<VelmoEngine::Mesh> own = object->GetComponent<VelmoEngine::MeshFilter>()->get_mesh();
        own->set_name(AtlasSceneText(row.meshName));
        Ref<Game::TPMeshTexture> component = Add<Game::TPMeshTexture>(object);
        ASSERT_TRUE(component);
        Ref<VelmoEngine::Mesh> current = component->GetMesh();
        EXPECT_EQ(AtlasSceneUtf8(current->get_name()), row.copied ? row.meshName + marker : row.meshName);
        EXPECT_EQ(current->GetInstanceID() != own->GetInstanceID(), row.copied);
        // A second preparation keeps what the first made.
        component->PrepareMesh();
        EXPECT_EQ(component->GetMesh()->GetInstanceID(), current->GetInstanceID());
    }

    // Pairs exchanged on a quad: (1, 0, 3, 2); a mesh of 6 coordinates keeps its order.
    Ref<Game::TPMeshTexture> quad = MakeMeshTexture("Swap", MakeMesh(kAtlasSceneBase), "ui");
    quad->swapQuadUVs = true;
    quad->ApplyFrame(nullptr);
    EXPECT_TRUE(SameUVs(UVs(quad->GetMesh()), {{1, 0}, {0, 0}, {1, 1}, {0, 1}})) << AtlasSceneShow(UVs(quad->GetMesh()));
    const std::vector<Vector2> six = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0}, {0.5f, 1}};
    Ref<Game::TPMeshTexture> hexagon = MakeMeshTexture("Six", MakeMesh(six), "ui");
    hexagon->swapQuadUVs = true;
    hexagon->ApplyFrame(nullptr);
    EXPECT_TRUE(SameUVs(UVs(hexagon->GetMesh()), six));
}

TEST_F(AtlasSceneTest, BaseCoordinatesReplaceTheSourceMeshs)
{
    Game::TPAtlasLoader::Register(AtlasSceneText(kAtlasSceneUi), VelmoEngine::Texture2D::Create(256, 128),
                                  AtlasSceneText("ui"));
    Ref<Game::TPMeshTexture> component = MakeMeshTexture("Base", MakeMesh(kAtlasSceneBase), "ui");
    ASSERT_TRUE(component);
    component->SetUVs(2.0f, 3.0f, 0.0f, 0.0f);
    const std::vector<Vector2> scaled = {{0, 0}, {2, 0}, {0, 3}, {2, 3}};
    EXPECT_TRUE(SameUVs(UVs(component->GetMesh()), scaled));

    // Shorter: only its leading entries are rewritten; the rest keep the previous call's values.
    component->SetBaseUVs(managed::Array<Vector2>::Create({Vector2(0.5f, 0.5f)}));
    component->SetUVs(1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SameUVs(UVs(component->GetMesh()), {{0.5f, 0.5f}, {2, 0}, {0, 3}, {2, 3}}));
    // Longer than the mesh: an index error, the mesh keeps its coordinates.
    component->SetBaseUVs(managed::Array<Vector2>::Create(std::span<const Vector2>(std::vector<Vector2>(5, {1, 1}))));
    const std::vector<Vector2> before = UVs(component->GetMesh());
    bool raised = false;
    try
    {
        component->SetUVs(1.0f, 1.0f, 0.0f, 0.0f);
    }
    catch (const managed::ThrownException& e)
    {
        raised = e.GetException()->GetClass() == managed::ClassOf<managed::IndexOutOfRangeException>();
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(SameUVs(UVs(component->GetMesh()), before));
    // Cleared: the source mesh's coordinates again.
    component->SetBaseUVs(nullptr);
    component->SetUVs(1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SameUVs(UVs(component->GetMesh()), kAtlasSceneBase));
}

TEST_F(AtlasSceneTest, ASharedMeshKeepsTheFirstFrameUntilASavingComponentIsDestroyed)
{
    Game::TPAtlasLoader::Register(AtlasSceneText(kAtlasSceneUi), VelmoEngine::Texture2D::Create(256, 128),
                                  AtlasSceneText("ui"));
    Ref<VelmoEngine::Mesh> shared = MakeMesh(kAtlasSceneBase, "SharedQuad");
    auto makeShared = [&](const char* name) {
        Ref<VelmoEngine::GameObject> object = MakeObject(name, shared);
        // Deactivated while it is set up, so its Awake sees shareMesh.
        object->SetActive(false);
        Ref<Game::TPMeshTexture> component = Add<Game::TPMeshTexture>(object);
        component->shareMesh = true;
        component->SetAtlasName(AtlasSceneText("ui"));
        object->SetActive(true);
        return component;
    };
    Ref<Game::TPMeshTexture> first = makeShared("First");
    Ref<Game::TPMeshTexture> second = makeShared("Second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetMesh()->GetInstanceID(), shared->GetInstanceID()) << "the source mesh itself";
    first->frameName = AtlasSceneText("coin");
    first->ShowNamedFrame();
    const std::vector<Vector2> coin = {{0, 0.875f}, {0.125f, 0.875f}, {0, 1}, {0.125f, 1}};
    EXPECT_TRUE(SameUVs(UVs(shared), coin));
    // No later frame is written, by either component.
    second->frameName = AtlasSceneText("walk_0");
    second->ShowNamedFrame();
    first->frameName = AtlasSceneText("walk_1");
    first->ShowNamedFrame();
    EXPECT_TRUE(SameUVs(UVs(shared), coin));
    // Destroying the one that saved the coordinates restores them and forgets every shared mesh.
    ASSERT_TRUE(first->savedUVs);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(first));
    EXPECT_TRUE(SameUVs(UVs(shared), kAtlasSceneBase));
    EXPECT_EQ(Game::TPTextureBase::GetSharedMeshes().GetCount(), 0);
}

TEST_F(AtlasSceneTest, ComponentsBoundBeforeUnloadAllShowTheirOwnAtlasAgain)
{
    LoadResources();
    LogCapture log;
    // "ui" takes slot 0, "hud" slot 1.
    Ref<Game::TPMeshTexture> ui = MakeMeshTexture("Ui", MakeMesh(kAtlasSceneBase), "ui");
    Ref<Game::TPMeshTexture> hud = MakeMeshTexture("Hud", MakeMesh(kAtlasSceneBase), "hud");
    ASSERT_TRUE(ui && hud);
    EXPECT_EQ(ShownAtlas(*ui), "ui");
    EXPECT_EQ(ShownAtlas(*hud), "other");
    EXPECT_EQ(ui->atlasSlot, 0);
    EXPECT_EQ(hud->atlasSlot, 1);

    // Destroying any frame component unloads every atlas; a new "menu" then takes slot 0.
    Ref<Game::TPMeshTexture> doomed = MakeMeshTexture("Doomed", MakeMesh(kAtlasSceneBase), "shop");
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(doomed));
    EXPECT_EQ(Game::TPAtlasLoader::GetLoadedNames()->GetCount(), 0);
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("menu")), 0);
    // The "ui" component's cached slot 0 now names "menu": it resolves its name again.
    EXPECT_EQ(ShownAtlas(*ui), "ui");
    EXPECT_EQ(AtlasSceneUtf8(ui->GetAtlas()->get_name()), "ui");
    EXPECT_EQ(ui->atlasSlot, 1);
    EXPECT_EQ(AtlasSceneUtf8(hud->GetAtlas()->get_name()), "hud");
    EXPECT_EQ(AtlasSceneUtf8(Game::TPAtlasLoader::GetAtlas(0)->get_name()), "menu");
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(AtlasSceneTest, ComponentsBoundBeforeOneUnloadShowTheirOwnAtlasAgain)
{
    LoadResources();
    Ref<Game::TPMeshTexture> ui = MakeMeshTexture("Ui", MakeMesh(kAtlasSceneBase), "ui");
    Ref<Game::TPMeshTexture> hud = MakeMeshTexture("Hud", MakeMesh(kAtlasSceneBase), "hud");
    Ref<Game::TPMeshTexture> menu = MakeMeshTexture("Menu", MakeMesh(kAtlasSceneBase), "menu");
    ASSERT_TRUE(ui && hud && menu);
    for (auto* component : {ui.Get(), hud.Get(), menu.Get()})
        component->GetAtlas();
    Game::TPAtlasLoader::Unload(AtlasSceneText("hud"));
    // The first free slot: 1.
    EXPECT_EQ(Game::TPAtlasLoader::GetAtlasId(AtlasSceneText("shop")), 1);
    EXPECT_EQ(AtlasSceneUtf8(hud->GetAtlas()->get_name()), "hud");
    EXPECT_EQ(hud->atlasSlot, 3);
    EXPECT_EQ(AtlasSceneUtf8(ui->GetAtlas()->get_name()), "ui");
    EXPECT_EQ(AtlasSceneUtf8(menu->GetAtlas()->get_name()), "menu");
    EXPECT_EQ(menu->atlasSlot, 2);
}

TEST_F(AtlasSceneTest, AtlasNamesChangeOnlyThroughSetAtlasName)
{
    LoadResources();
    Ref<Game::TPMeshTexture> component = MakeMeshTexture("Name", MakeMesh(kAtlasSceneBase), "ui");
    ASSERT_TRUE(component);
    EXPECT_EQ(ShownAtlas(*component), "ui");
    // The same name keeps the bound atlas; a direct write too.
    component->SetAtlasName(AtlasSceneText("ui"));
    EXPECT_EQ(component->atlasSlot, 0);
    component->atlasName = AtlasSceneText("hud");
    EXPECT_EQ(ShownAtlas(*component), "ui");
    EXPECT_EQ(AtlasSceneUtf8(component->GetAtlasName()), "ui");
    // Another name rebinds at the next lookup.
    component->SetAtlasName(AtlasSceneText("menu"));
    EXPECT_EQ(component->atlasSlot, -1);
    EXPECT_EQ(ShownAtlas(*component), "other");
    EXPECT_EQ(AtlasSceneUtf8(component->GetAtlas()->get_name()), "menu");
}

TEST_F(AtlasSceneTest, DeviceClassesChooseThePrefixAndTheHighQualityTexture)
{
    LoadResources();
    struct Row
    {
        int32_t generation;
        const char* label;
        const char* resolved;
        int32_t textureWidth;
    };
    // 7 is an older device; 0 (unknown) and 30 count as high-end, with the "@2x" texture.
    for (const Row& row : {Row{7, "older", "sd_ui", 128}, Row{0, "unknown", "hd_ui@2x", 512},
                           Row{30, "newer", "hd_ui@2x", 512}})
    {
        SCOPED_TRACE(row.label);
        Game::TPAtlasLoader::UnloadAll();
        AtlasSceneGeneration() = row.generation;
        Ref<VelmoEngine::GameObject> object = MakeObject("Device", MakeMesh(kAtlasSceneBase));
        object->GetComponent<VelmoEngine::Renderer>()->set_sharedMaterial(
            Game::TPUtils::LoadMaterial(AtlasSceneText("ui")));
        object->SetActive(false);
        Ref<Game::TPMeshTexture> component = Add<Game::TPMeshTexture>(object);
        component->useQualityNames = true;
        component->hdPrefix = AtlasSceneText("hd_");
        component->sdPrefix = AtlasSceneText("sd_");
        component->atlasName = AtlasSceneText("ui");
        component->frameName = AtlasSceneText("coin");
        object->SetActive(true);
        EXPECT_EQ(AtlasSceneUtf8(component->GetAtlasName()), row.resolved);
        Ref<Game::TPAtlas> atlas = component->GetAtlas();
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->get_texture()->get_width(), row.textureWidth);
        Ref<VelmoEngine::Material> own = object->GetComponent<VelmoEngine::Renderer>()->get_material();
        ASSERT_TRUE(own && own->get_mainTexture());
        EXPECT_EQ(AtlasSceneUtf8(own->get_mainTexture()->get_name()), row.resolved);
    }
}

// ---- animations

class AtlasAnimationTest : public AtlasSceneTest
{
protected:
    void SetUp() override
    {
        AtlasSceneTest::SetUp();
        Game::TPAtlasLoader::Register(AtlasSceneText(kAtlasSceneUi), VelmoEngine::Texture2D::Create(256, 128),
                                      AtlasSceneText("ui"));
    }

    // A mesh animation of the walk frames on a new object (inactive while it is set up, so Start sees the
    // settings).
    Ref<Game::TPMeshSpriteAnimation> MakeWalk(const char* name, int frames, bool loop, int32_t fps = 25)
    {
        Ref<VelmoEngine::GameObject> object = MakeObject(name, MakeMesh(kAtlasSceneBase));
        object->SetActive(false);
        Ref<Game::TPMeshTexture> mesh = Add<Game::TPMeshTexture>(object);
        mesh->SetAtlasName(AtlasSceneText("ui"));
        Ref<Game::TPMeshSpriteAnimation> walk = Add<Game::TPMeshSpriteAnimation>(object);
        walk->loop = loop;
        walk->fps = fps;
        for (int i = 0; i < frames; ++i)
            walk->AddFrame(Game::TPSpriteFrame::Create(AtlasSceneText("walk_" + std::to_string(i)),
                                                       AtlasSceneText("ui")));
        object->SetActive(true);
        return walk;
    }
    // The frame names the mesh shows over count frames, repeats collapsed.
    std::vector<std::string> Shown(std::vector<Ref<Game::TPMeshSpriteAnimation>> walks, int count,
                                   std::vector<std::vector<std::string>>* all = nullptr)
    {
        std::vector<std::vector<std::string>> seen(walks.size());
        for (int f = 0; f < count; ++f)
        {
            Frame();
            for (size_t w = 0; w < walks.size(); ++w)
            {
                const std::string name = AtlasSceneUtf8(walks[w]->GetMeshTexture()->frameName);
                if (seen[w].empty() || seen[w].back() != name)
                    seen[w].push_back(name);
            }
        }
        if (all)
            *all = seen;
        return seen[0];
    }
};

TEST_F(AtlasAnimationTest, ALoopingAnimationCyclesThroughItsFrames)
{
    LogCapture log;
    Ref<Game::TPMeshSpriteAnimation> walk = MakeWalk("Walk", 3, true);
    const std::vector<std::string> shown = Shown({walk}, 30);
    ASSERT_GE(shown.size(), 7u) << log.Console();
    const std::vector<std::string> cycle = {"walk_0", "walk_1", "walk_2", "walk_0", "walk_1", "walk_2", "walk_0"};
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 7), cycle);
    EXPECT_TRUE(walk->IsPlaying());
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(AtlasAnimationTest, AOneShotAnimationStopsOnItsLastFrame)
{
    Ref<Game::TPMeshSpriteAnimation> walk = MakeWalk("Once", 3, false);
    const std::vector<std::string> shown = Shown({walk}, 30);
    EXPECT_EQ(shown, (std::vector<std::string>{"walk_0", "walk_1", "walk_2"}));
    EXPECT_FALSE(walk->IsPlaying());
    EXPECT_EQ(walk->currentFrame, 2);
    // Played again it shows the last frame and stops at once.
    walk->Play();
    EXPECT_EQ(Shown({walk}, 10), (std::vector<std::string>{"walk_2"}));
    EXPECT_FALSE(walk->IsPlaying());
}

TEST_F(AtlasAnimationTest, PlayingTwiceRunsOneRoutine)
{
    Ref<Game::TPMeshSpriteAnimation> once = MakeWalk("Once", 3, true);
    Ref<Game::TPMeshSpriteAnimation> twice = MakeWalk("Twice", 3, true);
    twice->Play();
    twice->Play();
    std::vector<std::vector<std::string>> all;
    Shown({once, twice}, 25, &all);
    EXPECT_EQ(all[0], all[1]);
    // Stopped and played again, still one.
    twice->Stop();
    EXPECT_FALSE(twice->IsPlaying());
    twice->Play();
    twice->Play();
    EXPECT_TRUE(twice->IsPlaying());
}

TEST_F(AtlasAnimationTest, GotoAndPlayOnAMeshAnimationResumesFromWhereItWas)
{
    Ref<Game::TPMeshSpriteAnimation> walk = MakeWalk("Goto", 3, true, 0);
    Frame();
    // fps 0 waits for ever: frame 0 stays.
    const std::vector<std::string> still = Shown({walk}, 10);
    EXPECT_EQ(still, (std::vector<std::string>{"walk_0"}));
    walk->Stop();
    walk->GotoAndStop(2);
    EXPECT_EQ(AtlasSceneUtf8(walk->GetMeshTexture()->frameName), "walk_2");
    EXPECT_EQ(walk->currentFrame, 1) << "the mesh animation leaves currentFrame alone";
    EXPECT_FALSE(walk->IsPlaying());
    // Out of range: an index error, nothing changes.
    bool raised = false;
    try
    {
        walk->ShowFrame(3);
    }
    catch (const managed::ThrownException& e)
    {
        raised = e.GetException()->GetClass() == managed::ClassOf<managed::ArgumentOutOfRangeException>();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(AtlasSceneUtf8(walk->GetMeshTexture()->frameName), "walk_2");
}

TEST_F(AtlasAnimationTest, AMeshAnimationWithoutFramesRemovesTheMaterial)
{
    Ref<Game::TPMeshSpriteAnimation> empty = MakeWalk("Empty", 0, true);
    EXPECT_EQ(empty->LastFrameIndex(), -1);
    Frame();
    Frame();
    Ref<VelmoEngine::Renderer> renderer = empty->GetComponent<VelmoEngine::Renderer>();
    EXPECT_FALSE(renderer->get_sharedMaterial());
}

class AtlasSpriteAnimationTest : public AtlasAnimationTest
{
protected:
    // A parent with the sprite animation and a child quad sprite of the walk frames.
    Ref<Game::TPSpriteAnimation> MakeAnimated(const char* name, bool collider = false)
    {
        Ref<VelmoEngine::GameObject> parent = VelmoEngine::GameObject::Create(AtlasSceneText(name));
        m_Objects.push_back(parent);
        parent->SetActive(false);
        Ref<VelmoEngine::GameObject> child = MakeObject("Quad", MakeMesh(kAtlasSceneBase));
        child->get_transform()->set_parent(parent->get_transform());
        Ref<Game::TPMeshTexture> mesh = Add<Game::TPMeshTexture>(child);
        mesh->SetAtlasName(AtlasSceneText("ui"));
        Ref<Game::TPSprite> sprite = Add<Game::TPSprite>(child);
        for (int i = 0; i < 3; ++i)
            sprite->AddFrame(Game::TPSpriteFrame::Create(AtlasSceneText("walk_" + std::to_string(i)),
                                                         AtlasSceneText("ui")));
        Ref<Game::TPSpriteAnimation> animation = Add<Game::TPSpriteAnimation>(parent);
        animation->sprite = sprite;
        animation->useCollider = collider;
        parent->SetActive(true);
        return animation;
    }
};

TEST_F(AtlasSpriteAnimationTest, GotoAndStopShowsTheFrameAndStops)
{
    LogCapture log;
    Ref<Game::TPSpriteAnimation> animation = MakeAnimated("Hero");
    Frame();
    Frame();
    EXPECT_TRUE(animation->IsPlaying()) << log.Console();
    animation->GotoAndStop(1);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(animation->currentFrame, 1);
    EXPECT_EQ(AtlasSceneUtf8(animation->sprite->GetMeshTexture()->frameName), "walk_1");
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_EQ(AtlasSceneUtf8(animation->sprite->GetMeshTexture()->frameName), "walk_1");
    // The sprite animation resumes from the frame it went to: the routine shows it at once and, at the last
    // frame, loops to 0.
    animation->GotoAndPlay(2);
    EXPECT_TRUE(animation->IsPlaying());
    EXPECT_EQ(AtlasSceneUtf8(animation->sprite->GetMeshTexture()->frameName), "walk_2");
    EXPECT_EQ(animation->currentFrame, 0);
    // The frame size in points of entry 0, looked up by name.
    EXPECT_EQ(animation->FirstFrameWidth(), 16.0f);
    EXPECT_EQ(animation->FirstFrameHeight(), 16.0f);
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(AtlasSpriteAnimationTest, TheColliderFitsTheSpriteAndGoesWithTheSetting)
{
    Ref<Game::TPSpriteAnimation> animation = MakeAnimated("Boxed", true);
    animation->Stop();
    animation->Refresh();
    Ref<VelmoEngine::BoxCollider> box = animation->GetComponent<VelmoEngine::BoxCollider>();
    ASSERT_TRUE(box);
    // 16 x 16 points; the quad's origin is its top-left corner, so the middle is half a side right and down.
    const Vector3 scale = animation->sprite->get_transform()->get_localScale();
    const Vector3 position = animation->sprite->get_transform()->get_localPosition();
    EXPECT_EQ(box->get_size().x, scale.x);
    EXPECT_EQ(box->get_size().y, scale.y);
    EXPECT_EQ(box->get_size().z, 1.0f);
    EXPECT_FLOAT_EQ(box->get_center().x, position.x + scale.x / 2.0f);
    EXPECT_FLOAT_EQ(box->get_center().y, position.y - scale.y / 2.0f);
    animation->useCollider = false;
    animation->SetupCollider();
    EXPECT_FALSE(animation->GetComponent<VelmoEngine::BoxCollider>());
}

TEST_F(AtlasSpriteAnimationTest, RenamingFollowsTheSpritesName)
{
    Ref<Game::TPSpriteAnimation> animation = MakeAnimated("Named");
    animation->Stop();
    // Frame 0 sets the sprite's name from the frame's short name.
    animation->ShowFrame(0);
    animation->Refresh();
    EXPECT_EQ(AtlasSceneUtf8(animation->get_gameObject()->get_name()), "walk_0");
    // An empty sprite name keeps the object's name (frame 1 leaves the sprite's name alone).
    animation->ShowFrame(1);
    animation->sprite->spriteName = AtlasSceneText("");
    animation->get_gameObject()->set_name(AtlasSceneText("Kept"));
    animation->Refresh();
    EXPECT_EQ(AtlasSceneUtf8(animation->get_gameObject()->get_name()), "Kept");
    animation->renameObject = false;
    animation->sprite->spriteName = AtlasSceneText("walk_0");
    animation->Refresh();
    EXPECT_EQ(AtlasSceneUtf8(animation->get_gameObject()->get_name()), "Kept");
    // The opacity reaches the sprite.
    animation->SetAlpha(0.5f);
    EXPECT_EQ(animation->sprite->alpha, 0.5f);
    EXPECT_EQ(animation->GetAlpha(), 0.5f);
}

} // namespace
