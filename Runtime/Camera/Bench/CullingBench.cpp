// A camera's culling of 10 000 scene renderers (random boxes, about a quarter in view) through Camera::Cull
// against a plain loop over the same six planes into an index list.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// Both benchmarks loop over this many boxes, and the report text repeats the number by hand.
constexpr int kCullBenchRenderers = 10000;

// A scene record with fixed world bounds.
class CullBenchRenderer final : public BaseRenderer
{
public:
    // The box is fixed for the renderer's life. Drawing does nothing and there are no materials,
    // because only culling is measured.
    explicit CullBenchRenderer(const AABB& box) : BaseRenderer(kRendererMesh), m_Box(box) {}
    void Render(int, const ChannelAssigns&) override {}
    // The local box is centred on the origin with the same extent, and the matrix is a pure
    // translation to the box centre, so the local box moved by the matrix gives exactly the world
    // box.
    void UpdateTransformInfo() override
    {
        m_TransformInfo.worldAABB = m_Box;
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), m_Box.m_Extent);
        m_TransformInfo.worldMatrix.SetTranslate(m_Box.m_Center);
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }

private:
    AABB m_Box;
};

struct CullBenchScene
{
    bench::SceneObjects objects;
    Camera* camera = nullptr;
    // Owned here, while the renderer scene is given references to them. They must be removed from
    // the scene before this vector is destroyed.
    std::vector<std::unique_ptr<CullBenchRenderer>> renderers;
    std::vector<AABB> boxes;
    Plane planes[6];
    std::vector<int> visible;
    size_t lastVisible = 0;
};
CullBenchScene* s_Scene = nullptr;

void DeclareCullBenchModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareCameraClasses();
}

// On failure it returns before s_Scene is allocated, so the teardown has nothing to undo.
bool SetUp()
{
    StartEngineClasses(&DeclareCullBenchModules);
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
    {
        std::fprintf(stderr, "no renderer scene\n");
        return false;
    }
    s_Scene = new CullBenchScene();
    GameObject& go = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
    Camera& camera = bench::Add<Camera>(go);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetFar(200.0f);
    camera.SetOcclusionCulling(false);
    s_Scene->camera = &camera;
    // Boxes around the camera: a 60-degree view of a cube of side 260 sees about a quarter of them.
    std::mt19937 random(11);
    // The fixed seed makes one build repeat the same boxes. The last range gives half-sizes, so
    // edges run from 0.4 to 3. The distribution's algorithm and the order in which the arguments
    // below are evaluated are left to the implementation, so another compiler may place the boxes
    // differently. Both benchmarks still see the same set.
    std::uniform_real_distribution<float> along(-10.0f, 250.0f), across(-120.0f, 120.0f), size(0.2f, 1.5f);
    for (int i = 0; i < kCullBenchRenderers; ++i)
    {
        const AABB box(Vector3f(across(random), across(random), along(random)), Vector3f(size(random), size(random), size(random)));
        s_Scene->boxes.push_back(box);
        s_Scene->renderers.emplace_back(new CullBenchRenderer(box));
        scene->AddBaseRenderer(*s_Scene->renderers.back(), 0);
    }
    float base = 0.0f;
    // Taken after the far distance is set, so the plain loop tests the view that the camera culls
    // with.
    camera.CalculateFrustumPlanes(s_Scene->planes, camera.GetViewProjectionMatrix(), camera.GetFar(), base, false);
    // Room for every box, so the timed loop never reallocates.
    s_Scene->visible.reserve(kCullBenchRenderers);
    return true;
}

void BM_CameraCull(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Made anew in each iteration, so building and freeing the results is part of the measured
        // cost.
        CameraCullingResults results;
        s_Scene->camera->Cull(results);
        s_Scene->lastVisible = results.visibleNodes.size();
        benchmark::DoNotOptimize(results.visibleNodes.data());
    }
    state.counters["visible"] = double(s_Scene->lastVisible);
}

// The same six planes, box by box, into an index list.
void BM_PlainPlaneLoop(benchmark::State& state)
{
    const Plane* planes = s_Scene->planes;
    const std::vector<AABB>& boxes = s_Scene->boxes;
    std::vector<int>& visible = s_Scene->visible;
    for (auto _ : state)
    {
        visible.clear();
        for (int i = 0; i < kCullBenchRenderers; ++i)
        {
            const AABB& box = boxes[size_t(i)];
            bool inside = true;
            // Stops at the first plane that rejects the box.
            for (int p = 0; p < 6 && inside; ++p)
            {
                const Vector3f& n = planes[p].normal;
                const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
                                    std::fabs(n.z) * box.m_Extent.z;
                // The reach is the box's half-size projected on the plane normal, so this tests
                // its furthest corner towards the inside. With normal (1,0,0), distance 10 and
                // extent 1.5, a centre at x = -11 gives 0.5 and is kept, while x = -12 gives -0.5
                // and is rejected. Touching the plane counts as inside.
                inside = Dot(n, box.m_Center) + planes[p].distance + reach >= 0.0f;
            }
            if (inside)
                visible.push_back(i);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    // Reported like the camera's counter, so the two visible counts can be compared.
    state.counters["visible"] = double(visible.size());
}

BENCHMARK(BM_CameraCull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPlaneLoop)->Unit(benchmark::kMicrosecond);

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report =
        [](const RatioReporter& reporter) {
            std::printf("Ratios:\n");
            bench::PrintRatio(reporter, "Camera::Cull / plain plane loop, 10 000 renderers (goal <= 2)",
                              "BM_CameraCull", "BM_PlainPlaneLoop");
        },
    .tearDown =
        [] {
            if (s_Scene == nullptr)
                return;
            RendererScene* scene = GetRendererScenePtr();
            // Empties the whole scene from the last node down, so removing one cannot shift an
            // index still to be visited. It has to finish before s_Scene is deleted, because that
            // frees the renderers. Without a scene the loop starts at -1 and does nothing.
            for (int h = scene ? scene->GetNodeCount() - 1 : -1; h >= 0; --h)
                scene->RemoveRenderer(h);
            s_Scene->objects.DestroyAll();
            delete s_Scene;
            s_Scene = nullptr;
        },
});
} // namespace
