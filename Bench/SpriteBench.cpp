// 2 000 quad sprites changing frame every frame: TPSprite.SetFrame (UVs through the mesh component, scale,
// position), against a plain C++ loop writing the same UVs, scales and positions into the same native meshes and
// transforms. Prints the ratio (sprites / native loop, goal <= 10) and the microseconds per sprite and frame.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/SpritesImage.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"

namespace
{
constexpr int kSpriteCount = 2000;
constexpr int kFrameCount = 4;
constexpr int kPageWidth = 64;
constexpr int kPageHeight = 32;

// Four 16x16 frames along the top row of a 64x32 page; frame i is 16 + 4i wide once trimmed, so each frame
// changes the sprite's scale and position too.
std::string AtlasDocument()
{
    std::string frames;
    for (int i = 0; i < kFrameCount; ++i)
    {
        const int w = 8 + 2 * i;
        char entry[320];
        std::snprintf(entry, sizeof entry,
                      "%s\"f%d.png\": {\"frame\": {\"x\": %d, \"y\": 0, \"w\": %d, \"h\": 16}, \"rotated\": false, "
                      "\"trimmed\": true, \"spriteSourceSize\": {\"x\": %d, \"y\": 0, \"w\": %d, \"h\": 16}, "
                      "\"sourceSize\": {\"w\": 16, \"h\": 16}}",
                      i == 0 ? "" : ", ", i, 16 * i, w, 16 - w, w);
        frames += entry;
    }
    return "{\"frames\": {" + frames + "}, \"meta\": {\"size\": {\"w\": 64, \"h\": 32}, \"scale\": \"1\"}}";
}

// What SetFrame writes for frame k: the quad's UVs (corners bottom left, bottom right, top left, top right), its
// scale and its position.
struct NativeFrame
{
    std::array<Vector2f, 4> uvs;
    Vector3f scale;
    Vector3f position;
};

struct Population
{
    std::vector<managed::Ref<Game::TPSprite>> sprites;
    std::vector<Mesh*> meshes;
    std::vector<Transform*> transforms;
    std::array<NativeFrame, kFrameCount> frames;
};

NativeFrame NativeFrameOf(Mesh& mesh, Transform& transform)
{
    NativeFrame frame;
    Vector2f uvs[4];
    mesh.GetUv(0, uvs);
    for (int c = 0; c < 4; ++c)
        frame.uvs[c] = uvs[c];
    frame.scale = transform.GetLocalScale();
    frame.position = transform.GetLocalPosition();
    return frame;
}

Population* GetPopulation()
{
    static Population* population = nullptr;
    static bool tried = false;
    if (tried)
        return population;
    tried = true;
    char folderTemplate[] = "/tmp/velmo-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return nullptr;
    Game::RegisterSpritesImage();
    if (!StartScriptingFromCode(std::string(folder) + "/Data", {Game::kSpritesImageName}))
        return nullptr;
    // The player's calls (Application among them) and material property names, as the player has them.
    RegisterPlayerScriptBindings();
    InstallPropertyNameHooks();
    managed::Ref<managed::String> atlasName = managed::String::FromUtf8("bench");
    managed::Ref<VelmoEngine::Texture2D> page = VelmoEngine::Texture2D::Create(kPageWidth, kPageHeight);
    Game::TPAtlasLoader::Register(managed::String::FromUtf8(AtlasDocument()), page, atlasName);
    if (Game::TPAtlasLoader::GetAtlasId(atlasName) < 0)
        return nullptr;
    population = new Population;
    const Vector3f quad[4] = {{0, -1, 0}, {1, -1, 0}, {0, 0, 0}, {1, 0, 0}};
    const Vector2f quadUVs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const UInt32 quadIndices[6] = {0, 3, 1, 2, 3, 0};
    Mesh* shared = CreateObjectFromCode<Mesh>();
    shared->SetVertices(quad, 4);
    shared->SetUv(0, quadUVs, 4);
    shared->SetIndices(quadIndices, 6, 0, kMeshTopologyTriangles, 0);
    for (int i = 0; i < kSpriteCount; ++i)
    {
        GameObject* gameObject = CreateGameObject("Sprite", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(shared);
        managed::Ref<VelmoEngine::GameObject> object(
            static_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingObject(gameObject)));
        managed::Ref<Game::TPMeshTexture> mesh = object->AddComponent<Game::TPMeshTexture>();
        managed::Ref<Game::TPSprite> sprite = object->AddComponent<Game::TPSprite>();
        if (!mesh || !sprite)
            return nullptr;
        mesh->SetAtlasName(atlasName);
        for (int k = 0; k < kFrameCount; ++k)
            sprite->AddFrame(Game::TPSpriteFrame::Create(managed::String::FromUtf8("f" + std::to_string(k) + ".png"),
                                                         atlasName));
        population->sprites.push_back(sprite);
        population->transforms.push_back(static_cast<Transform*>(gameObject->GetTransformComponent()));
    }
    GetBehaviourManager().Update(); // Start: each sprite initialises
    // The native meshes the sprites write, and what each frame writes into them.
    for (int i = 0; i < kSpriteCount; ++i)
    {
        Transform& transform = *population->transforms[i];
        population->meshes.push_back(transform.GetGameObject()->QueryComponent<MeshFilter>()->GetInstantiatedMesh());
    }
    for (int k = 0; k < kFrameCount; ++k)
    {
        population->sprites[0]->SetFrame(k);
        population->frames[k] = NativeFrameOf(*population->meshes[0], *population->transforms[0]);
    }
    return population;
}

void BM_SpriteFrames(benchmark::State& state)
{
    Population* population = GetPopulation();
    if (population == nullptr)
    {
        state.SkipWithError("engine start or atlas registration failed");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        frame = (frame + 1) % kFrameCount;
        for (const managed::Ref<Game::TPSprite>& sprite : population->sprites)
            sprite->SetFrame(frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_SpriteFrames)->Unit(benchmark::kMicrosecond);

// The same writes as plain engine code: the frame's UVs into the sprite's own mesh, its scale and position.
void BM_NativeFrames(benchmark::State& state)
{
    Population* population = GetPopulation();
    if (population == nullptr)
    {
        state.SkipWithError("engine start or atlas registration failed");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        frame = (frame + 1) % kFrameCount;
        const NativeFrame& written = population->frames[frame];
        for (int i = 0; i < kSpriteCount; ++i)
        {
            population->meshes[i]->SetUv(0, written.uvs.data(), 4);
            population->transforms[i]->SetLocalScale(written.scale);
            population->transforms[i]->SetLocalPosition(written.position);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_NativeFrames)->Unit(benchmark::kMicrosecond);

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "2000 sprites' SetFrame / native UV, scale and position writes (goal <= 10)",
                          "BM_SpriteFrames", "BM_NativeFrames");
        // Per iteration: one frame change of every sprite, in the benchmarks' unit (µs).
        std::printf("us per sprite and frame: sprites %.3f, native loop %.3f\n",
                    reporter.Time("BM_SpriteFrames") / kSpriteCount, reporter.Time("BM_NativeFrames") / kSpriteCount);
    },
});
} // namespace
