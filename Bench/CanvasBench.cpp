// One overlay canvas of 1 000 UIRenderer quads in a 40 x 25 grid, two materials alternating and no two quads
// overlapping: each frame the canvas's items are rebuilt from its renderers, sorted and batched (two batches)
// into its mesh and drawn, on the recording device. Against a plain loop writing the same 4 000 vertices and
// 6 000 indices into one mesh and drawing its two submeshes with the same passes. Prints the ratio (canvas /
// plain loop; goal <= 3) and the microseconds per frame; the batch build alone is timed beside it.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/DrawMesh.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasItems.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/UIRegistration.h"
#include "Runtime/UI/UIRenderer.h"

namespace canvasbench
{
// Builds one scene before timing and lets three benchmarks share it through s_Scene: a full canvas
// frame, the batch build alone and a hand-written mesh loop. BuildScene sends the quads through
// the overlay path once, checks the result, then copies out the finished vertices, the index
// counts and the item list, so the other two benchmarks work on what the canvas itself produced.
// The recording device ties the sides together: its call log is cleared at the start of a drawn
// frame, and the draw count is checked after timing. Report then looks the times up by benchmark
// name.
constexpr int kColumns = 40, kRows = 25;
// 1 000 quads make 4 000 vertices, so the highest index is 3 999 and 16-bit indices are enough. A
// much larger grid would overflow the UInt16 casts in BM_PlainMesh.
constexpr int kQuads = kColumns * kRows;
constexpr int kScreenWidth = 480, kScreenHeight = 320;
// The cell is wider than the quad, which leaves a gap of 2 units and keeps neighbours apart. The
// last quad ends at 39 * 12 + 10 = 478 across and 24 * 12 + 10 = 298 up, inside the 480 x 320
// screen.
constexpr float kCell = 12.0f, kQuadSize = 10.0f;

struct Scene
{
    // Device and screen are owned here and live as long as the Scene; the engine objects below are
    // plain pointers that the Scene does not delete.
    std::unique_ptr<ScopedRecordingGfxDevice> device;
    std::unique_ptr<FixedSizeScreen> screen;
    Shader* shader = nullptr;
    Material* materials[2] = {};
    GameObject* root = nullptr;
    UI::Canvas* canvas = nullptr;
    // The plain side: the canvas's finished vertices and indices, rewritten into its own mesh.
    Mesh* plainMesh = nullptr;
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    // Indices per submesh. Each row of 40 splits evenly between the two materials, so each gets
    // 500 quads and 500 * 6 = 3 000 indices.
    UInt32 indexCounts[2] = {};
    // The batch build alone: the items as the canvas listed them.
    std::vector<UI::CanvasItem> items;
};
// Null until BuildScene runs; each benchmark tests it before touching the scene.
Scene* s_Scene = nullptr;

// The UI module's classes and those of the modules below it.
void DeclareCanvasBenchClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareCameraClasses();
    DeclareUIClasses();
}

// Returns false so that a failing step can leave BuildScene in one statement, which makes setUp
// fail and ends the program before anything is timed.
bool Failed(const char* what)
{
    std::fprintf(stderr, "CanvasBench: %s\n", what);
    return false;
}

// The quad of one grid cell in the renderer's local space (its transform sits at the cell).
std::vector<UI::CanvasVertex> CellQuad(int i)
{
    // Colours vary from quad to quad, and the narrowing to UInt8 wraps on purpose of range: quad
    // 40 gives 280, stored as 24. The second channel counts down and starts again at 255 after 256
    // quads.
    const ColorRGBA32 color(UInt8(i * 7), UInt8(255 - i % 256), 200, 255);
    // The corners go round the quad: origin, up, across, back down. The index pattern in
    // BM_PlainMesh relies on this order to cover the quad with two triangles.
    return {
        {Vector3f(0, 0, 0), color, Vector2f(0, 0)},
        {Vector3f(0, kQuadSize, 0), color, Vector2f(0, 1)},
        {Vector3f(kQuadSize, kQuadSize, 0), color, Vector2f(1, 1)},
        {Vector3f(kQuadSize, 0, 0), color, Vector2f(1, 0)},
    };
}

bool BuildScene()
{
    s_Scene = new Scene;
    Scene& scene = *s_Scene;
    // Has to stand before the first overlay frame, because the draw check further down reads the
    // calls that frame recorded.
    scene.device = std::make_unique<ScopedRecordingGfxDevice>();
    // A screen manager that already exists is kept; the fixed-size one is made just when there is
    // none.
    if (GetScreenManagerPtr() == nullptr)
        scene.screen = std::make_unique<FixedSizeScreen>(kScreenWidth, kScreenHeight);

    // One fixed-function pass without a light mode ("ALWAYS"): both sides set the same pass.
    scene.shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    scene.shader->SetScript(EngineString("Shader \"Bench/UI\" { SubShader { Pass { Color (1,1,1,1) } } }"));
    // Two separate materials of one shader: the pass state is the same for both, yet the canvas
    // has to keep them in different batches.
    for (Material*& material : scene.materials)
        material = Material::CreateForShader(scene.shader, 0);

    scene.root = CreateGameObject("Canvas", "Transform", nullptr);
    EngineString error;
    scene.canvas = static_cast<UI::Canvas*>(AddComponent(*scene.root, kCanvasClassID, nullptr, &error));
    if (scene.canvas == nullptr)
        return Failed("the canvas was not added");
    scene.canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    Transform& rootTransform = *static_cast<Transform*>(scene.root->GetTransformComponent());
    for (int i = 0; i < kQuads; ++i)
    {
        GameObject* go = CreateGameObject("Quad", "Transform", nullptr);
        Transform& transform = *static_cast<Transform*>(go->GetTransformComponent());
        transform.SetParent(&rootTransform);
        // Set after the parent, so the position is meant in the canvas's space. Quad 83 sits in
        // column 3, row 2, at (36, 24, 0), and takes material (3 + 2) % 2 = 1.
        transform.SetLocalPosition(Vector3f(float(i % kColumns) * kCell, float(i / kColumns) * kCell, 0.0f));
        auto* renderer = static_cast<UI::UIRenderer*>(AddComponent(*go, kUIRendererClassID, nullptr, &error));
        if (renderer == nullptr)
            return Failed("a renderer was not added");
        const std::vector<UI::CanvasVertex> quad = CellQuad(i);
        renderer->SetVertices(quad.data(), int(quad.size()));
        // Alternating along rows and columns: neighbours never share a material.
        renderer->SetMaterial(scene.materials[(i % kColumns + i / kColumns) % 2], nullptr);
    }

    // One frame through the overlay hook lists the renderers and builds the batches.
    scene.canvas->SetDirty();
    UI::RenderOverlayCanvases();
    // These checks guard the comparison: with another number of batches, vertices or draws, the
    // plain loop would no longer stand for the same work.
    const UI::CanvasBatches& batches = scene.canvas->GetBatches();
    if (batches.mesh == nullptr || batches.materials.size() != 2)
        return Failed("the canvas did not make two batches");
    const Mesh& built = *batches.mesh;
    if (built.GetVertexCount() != 4 * kQuads || built.GetIndexCount() != 6 * kQuads)
        return Failed("the batched mesh does not hold every quad");
    if ((**scene.device).CountCalls("VBO.DrawVBO") != 2)
        return Failed("the canvas frame did not draw its two batches");
    // The items as the canvas listed them, for the build alone.
    const UI::CanvasRenderData& data = scene.canvas->GetRenderData();
    // A copy of the list, since the canvas rebuilds its own in each later frame while
    // BM_BatchBuild needs a fixed input.
    scene.items.assign(data.items.begin(), data.items.end());

    scene.positions = built.GetVertices();
    scene.colors = built.GetColors32();
    scene.uvs = built.GetUv(0);
    scene.plainMesh = CreateObjectFromCode<Mesh>();
    // Channels and streams are taken from the canvas's mesh, so the plain loop writes the same set
    // of channels.
    scene.plainMesh->ResizeVertexData(UInt32(4 * kQuads), built.GetChannelMask(), built.GetVertexData().GetStreamMasks(),
                                      GetChannelFormatTable(0));
    scene.plainMesh->SetSubMeshCount(2);
    for (UInt32 s = 0; s < 2; ++s)
    {
        scene.indexCounts[s] = built.GetSubMesh(s).indexCount;
        // No index data is handed over, just the count to make room for; BM_PlainMesh writes the
        // values itself in each frame.
        scene.plainMesh->SetIndices(nullptr, scene.indexCounts[s], s, kMeshTopologyTriangles,
                                    kMeshIndices16Bit | kMeshIndicesOnlySizeRange);
    }
    return true;
}

void BM_CanvasFrame(benchmark::State& state)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("the scene was not built");
        return;
    }
    RecordingGfxDevice& device = **s_Scene->device;
    UI::Canvas& canvas = *s_Scene->canvas;
    for (auto _ : state)
    {
        // Keeps the call log from growing over the iterations and makes the count after the loop
        // that of the last frame alone.
        device.ClearCalls();
        // Asks for the rebuild in each iteration; without it the loop would not be sure to time
        // the item listing and batching.
        canvas.SetDirty();
        UI::RenderOverlayCanvases();
    }
    if (canvas.GetBatches().materials.size() != 2 || device.CountCalls("VBO.DrawVBO") != 2)
        state.SkipWithError("a frame did not draw two batches");
}

void BM_BatchBuild(benchmark::State& state)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("the scene was not built");
        return;
    }
    // Lives outside the loop, so successive builds write into the same object.
    UI::CanvasBatches batches;
    for (auto _ : state)
        UI::BuildBatchedMesh(s_Scene->items.data(), int(s_Scene->items.size()), 1.0f, false, false, batches);
    if (batches.materials.size() != 2)
        state.SkipWithError("the build did not make two batches");
}

void BM_PlainMesh(benchmark::State& state)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("the scene was not built");
        return;
    }
    Scene& scene = *s_Scene;
    RecordingGfxDevice& device = **scene.device;
    Mesh& mesh = *scene.plainMesh;
    Matrix4x4f projection, identity;
    // Maps one unit to one pixel of the 480 x 320 screen, which suits the copied vertices because
    // they already hold the cell offsets.
    projection.SetOrtho(0.0f, float(kScreenWidth), 0.0f, float(kScreenHeight), -1000.0f, 1000.0f);
    for (auto _ : state)
    {
        device.ClearCalls();
        const VertexData& data = mesh.GetVertexData();
        // Stride iterators let the loop write each channel by vertex number, whatever the spacing
        // between vertices in the stream.
        StrideIterator<Vector3f> positions = data.MakeIterator<Vector3f>(kMeshChannelVertex);
        StrideIterator<ColorRGBA32> colors = data.MakeIterator<ColorRGBA32>(kMeshChannelColor);
        StrideIterator<Vector2f> uvs = data.MakeIterator<Vector2f>(kMeshChannelTexCoord0);
        for (size_t v = 0; v < scene.positions.size(); ++v)
        {
            positions[v] = scene.positions[v];
            colors[v] = scene.colors[v];
            uvs[v] = scene.uvs[v];
        }
        // One pointer is used for both submeshes: after the first 3 000 indices it runs on into
        // the second range, so the loop depends on submesh 1 following submesh 0 directly.
        UInt16* index = mesh.GetSubMeshIndexPointerForWrite(0);
        for (int v = 0; v < 4 * kQuads; v += 4, index += 6)
        {
            // Two triangles sharing the diagonal: for v = 4 the indices are 4, 5, 6 and 6, 7, 4.
            index[0] = UInt16(v);
            index[1] = UInt16(v + 1);
            index[2] = UInt16(v + 2);
            index[3] = UInt16(v + 2);
            index[4] = UInt16(v + 3);
            index[5] = UInt16(v);
        }
        // The writes above go straight through pointers, so the mesh must be told that its
        // contents changed before it is drawn.
        mesh.MarkVertexDataDirty(mesh.GetChannelMask(), true);
        device.SetProjectionMatrix(projection.GetPtr());
        device.SetWorldMatrix(identity.GetPtr());
        device.SetViewMatrix(identity.GetPtr());
        for (int s = 0; s < 2; ++s)
        {
            Material& material = *scene.materials[s];
            // A pass that yields no channels is skipped without a draw; the count after the loop
            // then comes out wrong and reports it.
            for (int pass = 0; pass < material.GetPassCount(); ++pass)
                if (const ChannelAssigns* channels = material.SetPass(pass))
                    DrawMeshSubset(*channels, mesh, s);
        }
    }
    if (device.CountCalls("VBO.DrawVBO") != 2)
        state.SkipWithError("the plain loop did not draw its two submeshes");
}

BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMesh)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    std::printf("  one frame: %d quads, 2 batches\n", kQuads);
    bench::PrintRatio(reporter, "canvas frame / plain mesh (goal <= 3)", "BM_CanvasFrame", "BM_PlainMesh");
    bench::PrintRatio(reporter, "batch build alone / plain mesh", "BM_BatchBuild", "BM_PlainMesh");
    // A time of zero is taken as not run, as when a filter leaves the benchmark out. The printed
    // unit must agree with the one set at registration.
    const double frame = reporter.Time("BM_CanvasFrame");
    if (frame > 0.0)
        std::printf("  canvas frame: %.1f us\n", frame);
}

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            // Classes first, then the managers, then the scene: BuildScene creates objects by
            // class ID and asks for the screen manager.
            StartEngineClasses(&DeclareCanvasBenchClasses);
            CreateMissingGlobalManagersFromCode();
            return BuildScene();
        },
    .report = &Report,
});
} // namespace canvasbench
