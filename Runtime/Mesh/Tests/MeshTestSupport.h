#pragma once
// Test support of the mesh module.
//
// MeshTest: the engine's classes with the module's (once per process), a
// recording graphics device for each test (caps pinned: no half-float
// vertices), the caps restored after it, the log captured, and the meshes
// made by the test destroyed in TearDown.
//
//     class MyTest : public meshtest::MeshTest {};
//     TEST_F(MyTest, Draws)
//     {
//         Mesh& mesh = MakeQuadMesh();
//         EXPECT_NE(mesh.GetVBO(kMeshChannelMaskVertex), nullptr);
//         EXPECT_EQ(Device().CountCalls("CreateVBO"), 1u);
//     }
//
// On the real device instead: GLMeshTest (MeshGLTestSupport.h).
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace meshtest
{
// The modules below the mesh's, then its own (as the program's module list runs them).
inline void DeclareMeshTestModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
}
// Once per process.
inline void EnsureMeshRuntime() { scenetest::EnsureModuleRuntime<&DeclareMeshTestModules>(); }

inline std::vector<std::string> LoggedErrors(LogCapture& log)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
            out.push_back(entry.message);
    return out;
}

// Keeps the meshes a test makes and destroys them at its end.
class MeshObjects
{
public:
    ~MeshObjects() { DestroyAll(); }
    Mesh& MakeMesh()
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        m_Objects.push_back(mesh->GetInstanceID());
        return *mesh;
    }
    void Track(Object& object) { m_Objects.push_back(object.GetInstanceID()); }
    // A unit quad in the xy plane, positions only or with the listed extras, two triangles.
    Mesh& MakeQuadMesh(bool normals = false, bool uv0 = false, bool colors = false)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f positions[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        mesh.SetVertices(positions, 4);
        if (normals)
        {
            const Vector3f n[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
            mesh.SetNormals(n, 4);
        }
        if (uv0)
        {
            const Vector2f uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            mesh.SetUv(0, uv, 4);
        }
        if (colors)
        {
            const ColorRGBA32 c[4] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12),
                                      ColorRGBA32(13, 14, 15, 16)};
            mesh.SetColors32(c, 4);
        }
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndicesMarkCollisionStale));
        return mesh;
    }
    void DestroyAll()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        m_Objects.clear();
    }

private:
    std::vector<SInt32> m_Objects;
};

class MeshTest : public ::testing::Test, public MeshObjects
{
protected:
    void SetUp() override
    {
        EnsureMeshRuntime();
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.hasHalfFloatVertices = false;
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        DestroyAll();
        m_Log.reset();
        m_Device.reset();
        gGraphicsCaps = m_Caps;
    }

    RecordingGfxDevice& Device() { return **m_Device; }
    LogCapture& Log() { return *m_Log; }
    std::vector<std::string> Errors() { return LoggedErrors(*m_Log); }
    std::vector<std::string> CallsNamed(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }

    GraphicsCaps m_Caps;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::unique_ptr<LogCapture> m_Log;
};
} // namespace meshtest
