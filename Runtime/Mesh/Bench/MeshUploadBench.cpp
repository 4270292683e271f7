// A 65 000-vertex mesh with all six channels sent to the device through
// Mesh::UploadMeshData against raw GL of the same bytes (glBufferData of the
// vertex block and of the indices into fresh buffers' storage), on the
// headless level-3 display; each iteration ends with glFinish, so both sides
// pay for the copy GL makes, and the mesh's side then ends its frame for the
// device's buffer pool (a buffer replaced in a frame is reused two frames on). Goal: <= 1.3x. The same for 300 vertices, as
// information (the fixed cost of a small mesh).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
std::unique_ptr<GfxDeviceGLES30> s_Device;
Mesh* s_Meshes[2] = {nullptr, nullptr};
GLuint s_RawBuffers[2] = {0, 0};
const int kVertexCounts[2] = {65000, 300};

Mesh* MakeSixChannelMesh(int count)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    std::vector<Vector3f> positions(count), normals(count);
    std::vector<Vector2f> uv0(count), uv1(count);
    std::vector<Vector4f> tangents(count);
    std::vector<ColorRGBA32> colors(count);
    for (int i = 0; i < count; ++i)
    {
        const float f = float(i);
        positions[i] = Vector3f(f * 0.01f, float(i % 97), -f * 0.02f);
        normals[i] = Vector3f(0, 1, 0);
        uv0[i] = Vector2f(f / count, 1.0f - f / count);
        uv1[i] = Vector2f(0.5f, f / count);
        tangents[i] = Vector4f(1, 0, 0, 1);
        colors[i] = ColorRGBA32(UInt8(i), UInt8(i >> 8), 200, 255);
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetNormals(normals.data(), count);
    mesh->SetUv(0, uv0.data(), count);
    mesh->SetUv(1, uv1.data(), count);
    mesh->SetTangents(tangents.data(), count);
    mesh->SetColors32(colors.data(), count);
    std::vector<UInt32> indices;
    for (int i = 0; i + 2 < count; i += 3)
        indices.insert(indices.end(), {UInt32(i), UInt32(i + 1), UInt32(i + 2)});
    mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

void BM_MeshUploadMeshData(benchmark::State& state)
{
    Mesh& mesh = *s_Meshes[state.range(0)];
    for (auto _ : state)
    {
        mesh.MarkVertexDataDirty(mesh.GetChannelMask(), true);
        mesh.UploadMeshData(false);
        gGL.Finish();
        // One upload a frame: the device's buffers of two frames ago come free again, as presenting does.
        DataBufferPoolGLES30::GetPool().AdvanceFrame();
    }
}
BENCHMARK(BM_MeshUploadMeshData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RawGLBufferData(benchmark::State& state)
{
    const Mesh& mesh = *s_Meshes[state.range(0)];
    const VertexData& vertices = mesh.GetVertexData();
    for (auto _ : state)
    {
        gGL.BindBuffer(GL_ARRAY_BUFFER, s_RawBuffers[0]);
        gGL.BufferData(GL_ARRAY_BUFFER, vertices.GetDataSize(), vertices.GetDataPtr(), GL_STATIC_DRAW);
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_RawBuffers[1]);
        gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.GetIndexBuffer().size(), mesh.GetIndexBuffer().data(),
                       GL_STATIC_DRAW);
        gGL.Finish();
    }
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
BENCHMARK(BM_RawGLBufferData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void DeclareMeshBenchModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
}

bool SetUp()
{
    s_Device = bench::StartGLES3Device();
    if (s_Device == nullptr)
        return false;
    StartEngineClasses(&DeclareMeshBenchModules);
    for (int i = 0; i < 2; ++i)
        s_Meshes[i] = MakeSixChannelMesh(kVertexCounts[i]);
    if (s_Meshes[0]->GetChannelMask() != kMeshChannelMaskAll || s_Meshes[0]->GetVertexCount() != 65000)
    {
        std::fprintf(stderr, "the mesh has channels %x and %d vertices\n", s_Meshes[0]->GetChannelMask(),
                     s_Meshes[0]->GetVertexCount());
        return false;
    }
    gGL.GenBuffers(2, s_RawBuffers);
    return true;
}

void Report(const RatioReporter& reporter)
{
    std::printf("Ratios (six channels, %u bytes per vertex):\n", s_Meshes[0]->GetVertexData().GetVertexSize());
    bench::PrintRatio(reporter, "UploadMeshData / raw glBufferData, 65000 vertices (goal <= 1.3)",
                      "BM_MeshUploadMeshData/0", "BM_RawGLBufferData/0");
    bench::PrintRatio(reporter, "UploadMeshData / raw glBufferData, 300 vertices (information)",
                      "BM_MeshUploadMeshData/1", "BM_RawGLBufferData/1");
}

void TearDown()
{
    for (Mesh*& mesh : s_Meshes)
    {
        DeleteObject(mesh);
        mesh = nullptr;
    }
    gGL.DeleteBuffers(2, s_RawBuffers);
    bench::StopGLES3Device(s_Device);
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
