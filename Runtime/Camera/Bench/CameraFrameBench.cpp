// One headless camera frame (the camera module's RenderCameras: cull, then the
// forward loop) of 1 000 in-view cubes (MeshRenderer + MeshFilter of one mesh
// and one lit material, one directional light, no dynamic batching) against
// the same draws through the device directly: the camera's matrices and the
// base pass set once, then a world matrix and DrawVBO per cube. Both clear
// first and end with glFinish, on the headless level-3 display.
// Ratios: frame time (goal <= 1.5x) and the time spent outside GL, measured
// with a GLCallTimer on the GL table (goal <= 3x).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleHooksInstall.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// The wall in SetUp is laid out for exactly this count, 40 columns by 25 rows. A larger number
// adds rows at the top, since the row is i / 40, and can push cubes out of view, so that the
// camera frame draws fewer cubes than the direct one.
constexpr int kFrameBenchCubes = 1000;

// State shared by SetUp, both frame functions and TearDown. Only the device is owned through a
// smart pointer. The camera, mesh, material and renderer pointers are borrowed from engine objects
// that TearDown destroys by ID.
struct FrameBenchScene
{
    std::unique_ptr<GfxDeviceGLES30> device;
    // Instance IDs of everything TearDown must destroy. An ID can be looked up again, so an object
    // that has already gone is skipped instead of being reached through a stale pointer.
    std::vector<SInt32> objects;
    Camera* camera = nullptr;
    Mesh* cube = nullptr;
    Material* material = nullptr;
    std::vector<MeshRenderer*> renderers;
    DisplaySurfaces display;
    // True when no camera manager existed before SetUp, so that TearDown destroys only a manager
    // this benchmark brought in.
    bool ownManager = false;
};
// Made first in SetUp and deleted last in TearDown. The frame functions and MakeObject use it
// without a null test, so they may run only between the two.
FrameBenchScene* s_Scene = nullptr;

// A file that cannot be opened gives an empty string and no error here. SetUp learns of trouble
// only when it asks whether the shader is supported.
std::string ReadShader(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A unit cube, 24 vertices with face normals, outward-facing clockwise triangles.
Mesh* MakeCube()
{
    std::vector<Vector3f> positions, normals;
    std::vector<UInt16> indices;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
        for (float side : {1.0f, -1.0f})
        {
            // Multiplying v by side as well keeps u x v equal to n on both sides. For +x, u is
            // (0,1,0) and v is (0,0,1); for -x, v becomes (0,0,-1) and the cross product flips to
            // (-1,0,0). One index pattern therefore faces outward on all six faces.
            const Vector3f n = axes[a] * side, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3] * side;
            const UInt16 base = UInt16(positions.size());
            for (const auto& c : {std::pair(-1, -1), std::pair(-1, 1), std::pair(1, 1), std::pair(1, -1)})
            {
                // The corner is built at +-1 on each axis and halved, giving an edge length of 1.
                // The first corner of the +x face is (1,-1,-1) * 0.5 = (0.5,-0.5,-0.5).
                positions.push_back((n + u * float(c.first) + v * float(c.second)) * 0.5f);
                normals.push_back(n);
            }
            // Two triangles share the diagonal from corner 0 to corner 2: 0,2,1 and 0,3,2. Six
            // faces give 36 indices over 24 vertices, well within 16 bits.
            indices.insert(indices.end(), {base, UInt16(base + 2), UInt16(base + 1), base, UInt16(base + 3),
                                           UInt16(base + 2)});
        }
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetVertices(positions.data(), int(positions.size()));
    mesh->SetNormals(normals.data(), int(normals.size()));
    mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    return mesh;
}

// Creates an object with up to three named components and records its ID for TearDown. It needs
// s_Scene to exist and uses the object's Transform without a test, so callers name "Transform"
// among the components.
GameObject& MakeObject(const char* name, const Vector3f& position, const char* first, const char* second = nullptr,
                       const char* third = nullptr)
{
    GameObject* go = CreateGameObject(EngineString(name), first, second, third, nullptr);
    s_Scene->objects.push_back(go->GetInstanceID());
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
    return *go;
}

void DeclareFrameBenchModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareCameraClasses();
}

// The finish makes the measured time include the completion of the GL work. Without it an
// iteration could end with commands merely queued, and their cost would fall on a later one.
void CameraFrame()
{
    GetCameraModuleHooks().RenderCameras();
    gGL.Finish();
}

// The lower bound the camera frame is compared with: no culling, sorting or per-object material
// work. It reads the matrices from the same camera and the world data from the same renderers, so
// both sides draw the same picture.
void DirectFrame()
{
    GfxDevice& device = GetGfxDevice();
    const float clear[4] = {0.2f, 0.2f, 0.3f, 1.0f};
    device.Clear(kClearAll, clear, 1.0f, 0);
    device.SetProjectionMatrix(s_Scene->camera->GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(s_Scene->camera->GetWorldToCameraMatrix().GetPtr());
    // The pass is set once for all cubes, which is valid because they share one material. A null
    // result means there are no channels to draw with, and the loop is then skipped, leaving only
    // the clear and the finish.
    const ChannelAssigns* channels = s_Scene->material->SetPass(0);
    VBO* vbo = channels != nullptr ? s_Scene->cube->GetVBO(channels->GetSourceMap()) : nullptr;
    if (vbo != nullptr)
    {
        const SubMesh& sub = s_Scene->cube->GetSubMesh(0);
        for (MeshRenderer* renderer : s_Scene->renderers)
        {
            // The world matrix is the only state that changes between draws. The mesh, its buffer
            // and the submesh range are looked up once, outside the loop.
            device.SetWorldMatrixAndType(renderer->GetWorldMatrix().GetPtr(),
                                         renderer->GetTransformType());
            vbo->DrawVBO(*channels, sub.firstByte, sub.indexCount, kPrimitiveTriangles, sub.firstVertex,
                         sub.vertexCount);
        }
    }
    gGL.Finish();
}

// Builds the device, the engine classes and then the scene, and ends with one untimed frame of
// each kind. It returns false when the device, the shader or the scene is not usable. TearDown
// tests what exists, so it can also run after an early return.
bool SetUp()
{
    s_Scene = new FrameBenchScene();
    s_Scene->device = bench::StartGLES3Device();
    if (s_Scene->device == nullptr)
        return false;
    // The display's framebuffer is the back buffer, as the shell registers it.
    s_Scene->display = RegisterGfxTestDisplay(*s_Scene->device);
    s_Scene->device->PrepareForPluginEvent();
    StartEngineClasses(&DeclareFrameBenchModules);
    // Dynamic batching off: every cube is its own draw on both sides.
    SetMeshSettings({.enableDynamicBatching = false});
    InstallCameraModuleHooks();
    // Must be read before the next call, after which a manager exists in either case.
    s_Scene->ownManager = GetCameraManagerPtr() == nullptr;
    CreateCameraManager();
    if (GetTempRenderTexturePool() == nullptr)
        CreateTempRenderTexturePool();
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    // The window takes the size of the headless display, the same size the centre pixel is
    // computed from further down.
    GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, float(display.GetWidth()), float(display.GetHeight())));

    Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    s_Scene->objects.push_back(shader->GetInstanceID());
    shader->SetScript(EngineString(ReadShader(VELMO_LIT_SHADER).c_str()));
    // Tested before a material is made, so that an unusable shader ends the setup with a message
    // instead of being timed.
    if (!shader->IsSupported())
    {
        std::fprintf(stderr, "the lit shader is not supported\n");
        return false;
    }
    s_Scene->material = Material::CreateForShader(shader, 0);
    s_Scene->objects.push_back(s_Scene->material->GetInstanceID());
    s_Scene->material->SetColor(FastPropertyName("_Color").index, ColorRGBAf(0.6f, 0.5f, 0.4f, 1.0f));
    s_Scene->cube = MakeCube();
    s_Scene->objects.push_back(s_Scene->cube->GetInstanceID());

    GameObject& cameraObject = MakeObject("Camera", Vector3f(0, 0, 0), "Transform", "Camera");
    Camera& camera = *static_cast<Camera*>(cameraObject.QueryComponentExactClassID(kCameraClassID));
    // Fixes the path that the report names and that the direct draws imitate with a single base
    // pass.
    camera.SetRenderingPathSetting(kRenderPathForward);
    // With occlusion culling off, the cull measured here does not include that work, and no cube
    // can be dropped for standing behind another.
    camera.SetOcclusionCulling(false);
    // The furthest cubes are centred at z = 36, so a far plane at 100 leaves the whole wall in
    // range.
    camera.SetFar(100.0f);
    s_Scene->camera = &camera;

    // Head-on light from behind the camera (looking along +z).
    GameObject& lightObject = MakeObject("Light", Vector3f(0, 0, -5), "Transform", "Light");
    Light& light = *static_cast<Light*>(lightObject.QueryComponentExactClassID(kLightClassID));
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBAf(1, 1, 1, 1));
    light.SetIntensity(0.5f);

    // A 40 x 25 wall of cubes 30 ahead, all inside the 60-degree view.
    for (int i = 0; i < kFrameBenchCubes; ++i)
    {
        // Cube 0 stands at (-19.5, -12, 30) and cube 999 at (19.5, 12, 35), since 999 % 7 is 5.
        // The wall is centred on the view axis and its depth is staggered from 30 to 36.
        const Vector3f at(float(i % 40) - 19.5f, float(i / 40) - 12.0f, 30.0f + float(i % 7));
        GameObject& go = MakeObject("Cube", at, "Transform", "MeshFilter", "MeshRenderer");
        // All cubes share one mesh, which is why DirectFrame can fetch a single vertex buffer for
        // all its draws.
        static_cast<MeshFilter*>(go.QueryComponentExactClassID(kMeshFilterClassID))->SetSharedMesh(s_Scene->cube);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.QueryComponentExactClassID(kMeshRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(s_Scene->material, 0);
        s_Scene->renderers.push_back(&renderer);
    }
    // Pending renderer changes are flushed before the node count is checked and before any frame
    // is drawn.
    FlushRendererUpdates();
    // The camera count must be exactly one, because a second camera would add its own work to the
    // camera frame. The renderer count is only a minimum. A missing scene is reported as -1
    // renderers.
    if (GetCameraManager().GetCameraCount() != 1 || GetRendererScenePtr() == nullptr ||
        GetRendererScenePtr()->GetNodeCount() < kFrameBenchCubes)
    {
        std::fprintf(stderr, "the scene has %d cameras and %d renderers\n", GetCameraManager().GetCameraCount(),
                     GetRendererScenePtr() ? GetRendererScenePtr()->GetNodeCount() : -1);
        return false;
    }
    // A first frame of each: uploads, programs and the renderers' world data
    // before timing; the centre pixels show both drew the same cube.
    for (void (*frame)() : {&CameraFrame, &DirectFrame})
    {
        frame();
        GetGfxTestDisplay()->Resolve();
        const std::vector<UInt8> pixels = GetGfxTestDisplay()->ReadPixels();
        // Row times width plus column, times four bytes per pixel. On a 640 x 480 display this is
        // (240 * 640 + 320) * 4 = 615680. The values are printed for a person to compare; a
        // difference does not fail the setup.
        const UInt8* at = &pixels[(size_t(display.GetHeight() / 2) * display.GetWidth() + display.GetWidth() / 2) * 4];
        std::printf("%s centre pixel: %d %d %d\n", frame == &CameraFrame ? "camera frame" : "direct draws", at[0],
                    at[1], at[2]);
    }
    return true;
}

void BM_CameraFrame(benchmark::State& state)
{
    for (auto _ : state)
        CameraFrame();
}
BENCHMARK(BM_CameraFrame)->Unit(benchmark::kMicrosecond);

void BM_DirectDraws(benchmark::State& state)
{
    for (auto _ : state)
        DirectFrame();
}
BENCHMARK(BM_DirectDraws)->Unit(benchmark::kMicrosecond);

// The frame's wall time less the time inside GL calls (the wrapper's own cost
// falls on both sides alike, per call).
template<void (*Frame)()>
void BM_OutsideGL(benchmark::State& state)
{
    // The timer is declared before the wrapper that points to it. Locals are destroyed in reverse
    // order, so the wrapper goes first and never outlives its timer.
    GLCallTimer timer;
    GLFunctionsWrapper wrapper(&timer);
    for (auto _ : state)
    {
        // Cleared for each frame, before the clock starts, so the time subtracted below belongs to
        // this iteration alone.
        timer.Reset();
        const auto start = std::chrono::steady_clock::now();
        Frame();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Nanoseconds are scaled to seconds before subtracting. A frame of 0.002 s with 1500000 ns
        // inside GL is recorded as 0.0005 s. The finish is itself a GL call, so waiting for the
        // GPU is taken out too.
        state.SetIterationTime(wall - double(timer.GetNanoseconds()) * 1e-9);
    }
    // Because of the reset in the loop, this is the call count of the last frame, not a total over
    // all iterations.
    state.counters["glCalls"] = double(timer.GetCalls());
}
// Manual time is required for the values given to SetIterationTime to be used. The library then
// appends "/manual_time" to the name, which is why Report looks the results up with that suffix.
BENCHMARK(BM_OutsideGL<&CameraFrame>)->Name("BM_CameraFrameOutsideGL")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutsideGL<&DirectFrame>)->Name("BM_DirectDrawsOutsideGL")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The results are found by name, so renaming a benchmark means changing the strings here as well.
void Report(const RatioReporter& reporter)
{
    std::printf("Ratios (%d cubes, forward, one directional light):\n", kFrameBenchCubes);
    bench::PrintRatio(reporter, "camera frame / direct draws, frame time (goal <= 1.5)", "BM_CameraFrame",
                      "BM_DirectDraws");
    bench::PrintRatio(reporter, "camera frame / direct draws, time outside GL (goal <= 3)",
                      "BM_CameraFrameOutsideGL/manual_time", "BM_DirectDrawsOutsideGL/manual_time");
}

void TearDown()
{
    if (s_Scene == nullptr)
        return;
    // Scene objects go first, while the device and the camera manager they may use are still
    // there.
    for (SInt32 id : s_Scene->objects)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(object);
    // The pooled render textures are released before the device that made them is destroyed.
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseAll();
    if (s_Scene->ownManager)
        DestroyCameraManager();
    SetMeshSettings(MeshSettings());
    if (s_Scene->device != nullptr)
    {
        // The global device pointer is cleared before the device is deleted, so it never points at
        // freed memory. The display is stopped last, after its surfaces have been deleted.
        SetGfxDevice(nullptr);
        s_Scene->device.reset();
        DeleteGfxTestDisplaySurfaces(s_Scene->display);
        StopGfxTestDisplay();
    }
    delete s_Scene;
    s_Scene = nullptr;
}

// The initialiser runs during static initialisation and hands the three callbacks to the bench
// runner. The constant exists only to make that call happen.
const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
