// velmo-meshdemo: the mesh module end to end on the headless display. With
// its own view (an orthographic camera looking along +z) and the
// fixed-function path it draws, each in a cell of a 2 x 2 grid: the built-in
// cube under a non-uniform scale (the renderer's pre-scaled copy), three
// built-in quads batched into one draw, a two-bone skinned strip bent by its
// second bone and three tinted sprites of one small texture batched into one
// draw. It reads the frame back and writes it as a PNG; --check compares known
// pixels and the draw calls of each cell.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/Testing/GfxDemoSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteRenderer.h"
// The skinned renderer joins the module separately: its cell is drawn once it is there.
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
const int kCell = 128;
using gfxdemo::Rgba;
const Rgba kBackground = {32, 32, 48, 255};
const Rgba kRed = {230, 40, 40, 255};
const Rgba kGreen = {40, 200, 60, 255};
const Rgba kBlue = {50, 90, 230, 255};
// The view: x and y from -kViewHalf to kViewHalf, looking along +z.
const float kViewHalf = 1.2f;
const char kResourcePath[] = "Library/velmo default resources";

// A solid colour through the fixed-function path.
const char kSolidShader[] = R"(Shader "Demo/Solid" {
  Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
  SubShader { Pass { Lighting Off Cull Off ZWrite Off ZTest Always Color [_Color] } }
})";

// The sprites' texture times their tint (the vertex colour), unblended.
const char kSpriteShader[] = R"(Shader "Demo/Sprite" {
  Properties { _MainTex ("Sprite Texture", 2D) = "white" {} }
  SubShader { Pass {
    Lighting Off Cull Off ZWrite Off ZTest Always
    BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { Combine texture * primary }
  } }
})";
// The sprite texture: 8 x 8 pixels, the lower half grey, the upper half white
// (its orientation shows); 16 pixels to the unit, a 0.5-unit square.
const int kSpriteSize = 8;
const float kSpritePixelsToUnits = 16.0f;
const UInt8 kSpriteLowerGrey = 128;

struct Probe
{
    std::string what;
    int x, y;
    Rgba color;
};

bool MeshDemoNear(const UInt8* at, const Rgba& want)
{
    const int got[4] = {at[0], at[1], at[2], at[3]};
    const int expected[4] = {want.r, want.g, want.b, want.a};
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - expected[c]) > 1)
            return false;
    return true;
}

// Draw calls a cell's drawing made, and how many it should make.
struct DrawCount
{
    std::string what;
    int drawCalls;
    int expected;
};

class MeshDemo : public gfxdemo::Cells
{
public:
    explicit MeshDemo(GfxDeviceGLES& device) : Cells(device, kCell) {}

    // The cell with the demo's own view.
    void View(int column, int row)
    {
        Cell(column, row);
        Matrix4x4f projection, view;
        projection.SetOrtho(-kViewHalf, kViewHalf, -kViewHalf, kViewHalf, 0.1f, 10.0f);
        // The camera at z = -3 looking along +z: view space looks along -z.
        view.SetIdentity();
        view.Get(2, 2) = -1.0f;
        view.Get(2, 3) = -3.0f;
        m_Device.SetProjectionMatrix(projection.GetPtr());
        m_Device.SetViewMatrix(view.GetPtr());
    }
    // Display coordinates of a world point (z ignored) in a cell.
    Probe At(const std::string& what, int column, int row, float x, float y, Rgba color) const
    {
        return {what, DisplayX(column, x / kViewHalf), DisplayY(row, y / kViewHalf), color};
    }
};

Shader* MeshDemoShader(const char* text)
{
    void* memory = AllocateObjectMemory(sizeof(Shader), alignof(Shader), kMemBaseObject);
    if (memory == nullptr)
        return nullptr;
    Shader* shader = new (memory) Shader(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(shader);
    shader->Reset();
    shader->SetScriptDirect(text);
    shader->PostLoad(4);
    return shader;
}

Material* MeshDemoMaterial(Shader& shader, Rgba c, std::vector<Object*>& made)
{
    Material* material = Material::CreateForShader(&shader, 0);
    made.push_back(material);
    material->SetColor(FastPropertyName("_Color").index,
                       ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
    return material;
}

// A built-in mesh by its local identifier in the default resources.
Mesh* BuiltinMesh(SInt32 localIdentifier)
{
    const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(kResourcePath, localIdentifier);
    return dynamic_cast<Mesh*>(static_cast<Object*>(PPtr<Object>(id)));
}

// A game object drawing mesh with material, placed and scaled.
MeshRenderer* MeshDemoObject(const char* name, Mesh* mesh, Material* material, const Vector3f& position,
                             const Vector3f& scale, std::vector<Object*>& made)
{
    GameObject* gameObject = CreateGameObject(name, "MeshFilter", "MeshRenderer", nullptr);
    made.push_back(gameObject);
    Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
    transform->SetLocalPosition(position);
    transform->SetLocalScale(scale);
    gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    return renderer;
}

// Draws the renderers' first subsets with the material's first pass through one batch run.
int DrawRenderers(GfxDevice& device, Material& material, const std::vector<Renderer*>& renderers)
{
    const UInt32 before = device.GetFrameStats().counters[GfxDeviceStats::kDrawCalls];
    const ChannelAssigns* channels = material.SetPass(0);
    if (channels == nullptr)
        return -1;
    BatchRenderer batch;
    for (Renderer* renderer : renderers)
    {
        renderer->GetWorldBounds(); // refreshes the world matrix and transform type
        batch.Add(renderer, 0, channels, renderer->GetWorldMatrix(), renderer->GetTransformType());
    }
    batch.Flush();
    return int(device.GetFrameStats().counters[GfxDeviceStats::kDrawCalls] - before);
}

// The sprite texture, uploaded: point-sampled and clamped, no mip maps.
Texture2D* MeshDemoSpriteTexture()
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (!texture->InitTexture(kSpriteSize, kSpriteSize, kTexFormatRGBA32, 0, 1))
    {
        DestroyObjectChecked(texture);
        return nullptr;
    }
    UInt8* data = texture->GetRawImageData();
    for (int y = 0; y < kSpriteSize; ++y) // row 0 at the bottom
        for (int x = 0; x < kSpriteSize; ++x)
        {
            UInt8* texel = data + (size_t(y) * kSpriteSize + x) * 4;
            const UInt8 v = y < kSpriteSize / 2 ? kSpriteLowerGrey : 255;
            texel[0] = texel[1] = texel[2] = v;
            texel[3] = 255;
        }
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->UploadTexture(false);
    texture->ApplySettings();
    return texture;
}

// The whole texture as a quad sprite around its centre.
Sprite* MeshDemoSprite(Texture2D* texture)
{
    Sprite* sprite = CreateObjectFromCode<Sprite>();
    sprite->GetRenderData().texture = texture;
    sprite->SetRect(Rectf(0, 0, float(kSpriteSize), float(kSpriteSize)));
    sprite->SetPixelsToUnits(kSpritePixelsToUnits);
    sprite->MakeQuad();
    return sprite;
}

// A game object drawing sprite with tint and material at position.
SpriteRenderer* MeshDemoSpriteObject(Sprite* sprite, const ColorRGBAf& tint, Material* material,
                                     const Vector3f& position, std::vector<Object*>& made)
{
    GameObject* gameObject = CreateGameObject("Batched Sprite", "SpriteRenderer", nullptr);
    made.push_back(gameObject);
    static_cast<Transform*>(gameObject->GetTransformComponent())->SetLocalPosition(position);
    SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>();
    renderer->SetSprite(sprite);
    renderer->SetColor(tint);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    return renderer;
}

// The tint's vertex colour times an opaque texel of grey value texel, as the combiner gives it.
Rgba MeshDemoTinted(const ColorRGBA32& tint, int texel)
{
    auto scale = [texel](int c) { return UInt8((c * texel + 127) / 255); };
    return {scale(tint.r), scale(tint.g), scale(tint.b), tint.a};
}

// A strip along x from -0.8 to 0.8, 0.2 high, in 8 columns: the left half
// follows bone 0 (at x -0.8), the right half bone 1 (at x 0, bone 0's child),
// the middle column both, half each. Bone 1 turned a quarter about z bends
// the right half straight up.
SkinnedMeshRenderer* MeshDemoSkinnedStrip(Material* material, std::vector<Object*>& made, std::vector<Object*>& meshes)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    meshes.push_back(mesh);
    const int columns = 8;
    std::vector<Vector3f> positions;
    std::vector<BoneInfluence> weights;
    for (int c = 0; c <= columns; ++c)
        for (int r = 0; r < 2; ++r)
        {
            const float x = -0.8f + 1.6f * float(c) / columns;
            positions.push_back(Vector3f(x, r == 0 ? -0.1f : 0.1f, 0.0f));
            BoneInfluence w = {};
            if (c * 2 == columns)
            {
                w.weight[0] = w.weight[1] = 0.5f;
                w.boneIndex[1] = 1;
            }
            else
            {
                w.weight[0] = 1.0f;
                w.boneIndex[0] = c * 2 < columns ? 0 : 1;
            }
            weights.push_back(w);
        }
    std::vector<UInt32> triangles;
    for (UInt32 c = 0; c < UInt32(columns); ++c)
    {
        const UInt32 a = c * 2;
        triangles.insert(triangles.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetIndices(triangles.data(), UInt32(triangles.size()), 0, kMeshTopologyTriangles, 0);
    mesh->SetBoneWeights(weights.data(), weights.size());
    // Bind poses: the inverse of each bone's matrix in the bind pose.
    Matrix4x4f bind[2];
    bind[0].SetTranslate(Vector3f(0.8f, 0, 0));
    bind[1].SetIdentity();
    mesh->SetBindposes(bind, 2);

    GameObject* root = CreateGameObject("Bone 0", "Transform", nullptr);
    GameObject* child = CreateGameObject("Bone 1", "Transform", nullptr);
    made.push_back(root); // destroyed in reverse: the child first
    made.push_back(child);
    Transform* rootTransform = static_cast<Transform*>(root->GetTransformComponent());
    Transform* childTransform = static_cast<Transform*>(child->GetTransformComponent());
    rootTransform->SetLocalPosition(Vector3f(-0.8f, 0, 0));
    childTransform->SetParent(rootTransform);
    childTransform->SetLocalPosition(Vector3f(0.8f, 0, 0));
    childTransform->SetLocalRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));

    GameObject* gameObject = CreateGameObject("Skinned Strip", "SkinnedMeshRenderer", nullptr);
    made.push_back(gameObject);
    SkinnedMeshRenderer* renderer = gameObject->QueryComponent<SkinnedMeshRenderer>();
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(rootTransform));
    bones.push_back(PPtr<Transform>(childTransform));
    renderer->SetBones(bones);
    renderer->SetRootBone(PPtr<Transform>(rootTransform));
    renderer->SetQuality(2);
    renderer->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    return renderer;
}

void DeclareMeshDemoClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
}

bool CheckFrame(const std::vector<Probe>& probes, const UInt8* bottomFirst, int width, int height)
{
    bool ok = true;
    for (const Probe& p : probes)
    {
        if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
            continue;
        const UInt8* at = bottomFirst + (size_t(p.y) * width + p.x) * 4;
        if (!MeshDemoNear(at, p.color))
        {
            fprintf(stderr, "check failed: %s at (%d, %d): got (%d, %d, %d, %d), want (%d, %d, %d, %d) +-1\n",
                    p.what.c_str(), p.x, p.y, at[0], at[1], at[2], at[3], p.color.r, p.color.g, p.color.b,
                    p.color.a);
            ok = false;
        }
    }
    return ok;
}

int Usage()
{
    fprintf(stderr, "usage: velmo-meshdemo --png FILE [--level 2|3] [--resources FILE] [--check]\n");
    return 2;
}
} // namespace

#if defined(VELMO_SANITIZE)
// The GL driver's memory, and the loader's for its libraries, are not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libLLVM\nleak:libgallium\nleak:_dri.so\nleak:libEGL_mesa\nleak:libglapi\nleak:add_to_global_resize\n";
}
#endif

int main(int argc, char** argv)
{
    RuntimeInitialize();
    GfxTestOptions options;
    options.width = 2 * kCell;
    options.height = 2 * kCell;
    if (!ParseGfxTestOptions(argc, argv, options))
        return Usage();
    EngineString png, resources = VELMO_MESHDEMO_RESOURCES;
    bool check = false;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (strcmp(argv[i], "--resources") == 0 && i + 1 < argc)
            resources = argv[++i];
        else if (strcmp(argv[i], "--check") == 0)
            check = true;
        else
        {
            fprintf(stderr, "unknown argument %s\n", argv[i]);
            return Usage();
        }
    }
    if (png.empty())
        return Usage();

    GfxDevice* device = gfxdemo::StartDevice(options);
    if (device == nullptr)
        return 1;
    PathNamePersistentManager persistent(0);
    persistent.SetPathRemap(ToLower(EngineString(kResourcePath)), resources);
    StartEngineClasses(&DeclareMeshDemoClasses);
    InstallPropertyNameHooks();
    InitializeBuiltinTextures();

    std::vector<Object*> made;
    std::vector<Object*> loaded; // meshes of this run, deleted at the end
    std::vector<Probe> probes;
    std::vector<DrawCount> draws;
    Shader* shader = MeshDemoShader(kSolidShader);
    Shader* spriteShader = MeshDemoShader(kSpriteShader);
    Texture2D* spriteTexture = MeshDemoSpriteTexture();
    Sprite* sprite = spriteTexture != nullptr ? MeshDemoSprite(spriteTexture) : nullptr;
    Mesh* cube = BuiltinMesh(10202);
    Mesh* quad = BuiltinMesh(10210);
    bool ok = shader != nullptr && spriteShader != nullptr && sprite != nullptr && cube != nullptr &&
              quad != nullptr;
    if (!ok)
        fprintf(stderr, "the demo's shaders, sprite or the built-in meshes are missing (%s)\n", resources.c_str());
    if (shader != nullptr)
        made.push_back(shader);
    if (spriteShader != nullptr)
        made.push_back(spriteShader);
    std::vector<UInt8> frame(size_t(options.width) * options.height * 4);
    if (ok)
    {
        Material* red = MeshDemoMaterial(*shader, kRed, made);
        Material* green = MeshDemoMaterial(*shader, kGreen, made);
        // The cube stretched along x and flattened along y: the renderer draws a
        // pre-scaled copy with a matrix of position and rotation only.
        MeshRenderer* stretched = MeshDemoObject("Stretched Cube", cube, red, Vector3f(0, 0, 0),
                                                 Vector3f(1.6f, 0.5f, 1.0f), made);
        // Three quads side by side, small enough to batch into one draw.
        std::vector<Renderer*> quads;
        for (int i = 0; i < 3; ++i)
            quads.push_back(MeshDemoObject("Batched Quad", quad, green, Vector3f(-0.7f + 0.7f * i, 0, 0),
                                           Vector3f(0.5f, 0.5f, 0.5f), made));

        // Three sprites of one texture in three tints: one batch. The batch
        // applies the material, not the renderers' property blocks: the
        // material holds the texture too.
        Material* spriteMaterial = Material::CreateForShader(spriteShader, 0);
        made.push_back(spriteMaterial);
        spriteMaterial->SetTexture(FastPropertyName("_MainTex").index, spriteTexture);
        const ColorRGBAf tints[3] = {ColorRGBAf(1.0f, 0.5f, 0.2f, 1.0f), ColorRGBAf(0.3f, 1.0f, 0.4f, 1.0f),
                                     ColorRGBAf(0.4f, 0.6f, 1.0f, 1.0f)};
        std::vector<Renderer*> sprites;
        for (int i = 0; i < 3; ++i)
            sprites.push_back(
                MeshDemoSpriteObject(sprite, tints[i], spriteMaterial, Vector3f(-0.7f + 0.7f * i, 0, 0), made));

        Material* blue = MeshDemoMaterial(*shader, kBlue, made);
        SkinnedMeshRenderer* strip = MeshDemoSkinnedStrip(blue, made, loaded);
        MeshDemo demo(static_cast<GfxDeviceGLES&>(*device));
        device->BeginFrame();
        device->PrepareForPluginEvent(); // level 2 binds the display at its first apply
        device->SetViewport(0, 0, options.width, options.height);
        demo.Clear(kBackground);

        demo.View(0, 0);
        draws.push_back({"stretched cube", DrawRenderers(*device, *red, {stretched}), 1});
        probes.push_back(demo.At("stretched cube centre", 0, 0, 0, 0, kRed));
        probes.push_back(demo.At("stretched cube, stretched side", 0, 0, 0.7f, 0, kRed));
        probes.push_back(demo.At("beyond the stretched side", 0, 0, 0.95f, 0, kBackground));
        probes.push_back(demo.At("above the flattened top", 0, 0, 0, 0.4f, kBackground));

        demo.View(1, 0);
        draws.push_back({"three batched quads", DrawRenderers(*device, *green, quads), 1});
        for (int i = 0; i < 3; ++i)
            probes.push_back(demo.At("batched quad " + std::to_string(i), 1, 0, -0.7f + 0.7f * i, 0, kGreen));
        probes.push_back(demo.At("between the quads", 1, 0, -0.35f, 0, kBackground));
        probes.push_back(demo.At("above the quads", 1, 0, 0, 0.4f, kBackground));

        demo.View(0, 1);
        draws.push_back({"two-bone skinned strip", DrawRenderers(*device, *blue, {strip}), 1});
        probes.push_back(demo.At("strip, bone 0's half", 0, 1, -0.5f, 0, kBlue));
        probes.push_back(demo.At("strip, bone 1's half bent up", 0, 1, 0, 0.5f, kBlue));
        probes.push_back(demo.At("where bone 1's half lay unbent", 0, 1, 0.5f, 0, kBackground));

        demo.View(1, 1);
        draws.push_back({"three batched sprites", DrawRenderers(*device, *spriteMaterial, sprites), 1});
        for (int i = 0; i < 3; ++i)
        {
            const ColorRGBA32 tint = static_cast<SpriteRenderer*>(sprites[size_t(i)])->ConvertSpriteColor();
            const float x = -0.7f + 0.7f * i;
            const std::string name = "sprite " + std::to_string(i);
            probes.push_back(demo.At(name + ", white upper half", 1, 1, x, 0.125f, MeshDemoTinted(tint, 255)));
            probes.push_back(
                demo.At(name + ", grey lower half", 1, 1, x, -0.125f, MeshDemoTinted(tint, kSpriteLowerGrey)));
        }
        probes.push_back(demo.At("between the sprites", 1, 1, -0.35f, 0, kBackground));
        probes.push_back(demo.At("above the sprites", 1, 1, 0, 0.4f, kBackground));
        device->EndFrame();
        device->SetViewport(0, 0, options.width, options.height);
        if (!device->CaptureScreenshot(0, 0, options.width, options.height, frame.data()))
        {
            fprintf(stderr, "the frame could not be read back\n");
            ok = false;
        }
        device->PresentFrame();
    }
    for (const DrawCount& d : draws)
        printf("%s: %d draw call(s)\n", d.what.c_str(), d.drawCalls);
    if (ok)
    {
        Image image(options.width, options.height, kTexFormatRGBA32);
        for (int y = 0; y < options.height; ++y)
            memcpy(image.GetData() + size_t(y) * image.GetRowBytes(), &frame[size_t(y) * options.width * 4],
                   size_t(options.width) * 4);
        if (WriteImageToPNGFile(image, png))
            printf("wrote %s (%dx%d)\n", png.c_str(), options.width, options.height);
        else
        {
            fprintf(stderr, "cannot write %s\n", png.c_str());
            ok = false;
        }
    }
    if (check && ok)
    {
        bool passed = CheckFrame(probes, frame.data(), options.width, options.height);
        for (const DrawCount& d : draws)
            if (d.drawCalls != d.expected)
            {
                fprintf(stderr, "check failed: %s made %d draw call(s), want %d\n", d.what.c_str(), d.drawCalls,
                        d.expected);
                passed = false;
            }
        if (passed)
            printf("check: %d pixels within 1 of their expected values, %d draw counts as expected\n",
                   int(probes.size()), int(draws.size()));
        ok = passed;
    }

    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectChecked(*it);
    // The built-in meshes were loaded for this run only; the sprite and its
    // texture were made for it.
    loaded.push_back(sprite);
    loaded.push_back(spriteTexture);
    loaded.push_back(quad);
    loaded.push_back(cube);
    for (Object* mesh : loaded)
        if (mesh != nullptr)
            DeleteObject(mesh);
    Shader::CleanupErrorShader();
    CleanupBuiltinTextures();
    const int glErrors = gfxdemo::StopDevice(device);
    if (glErrors != 0)
    {
        fprintf(stderr, "%d GL errors\n", glErrors);
        ok = false;
    }
    return ok ? 0 : 1;
}
