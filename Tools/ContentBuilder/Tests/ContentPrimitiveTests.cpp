// The six primitive meshes' geometry: sizes, indices in range, unit normals
// and every triangle winding clockwise seen from the side its normals face;
// an unknown shape is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Internal/ContentPrimitives.h"

namespace ContentPrimitiveTests
{
// Expected bounding box of one shape, compared with the box measured from the generated positions.
// A flat shape has equal min and max on one axis: Plane on y, Quad on z.
struct Extent
{
    const char* name;
    Vector3f min, max;
};

TEST(ContentPrimitives, EachShapeHasItsSizeValidIndicesAndOutwardClockwiseTriangles)
{
    const Extent cases[] = {
        {"Sphere", Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)},
        {"Capsule", Vector3f(-0.5f, -1, -0.5f), Vector3f(0.5f, 1, 0.5f)},
        {"Cylinder", Vector3f(-0.5f, -1, -0.5f), Vector3f(0.5f, 1, 0.5f)},
        {"Cube", Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)},
        {"Plane", Vector3f(-5, 0, -5), Vector3f(5, 0, 5)},
        {"Quad", Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0)},
    };
    for (const Extent& c : cases)
    {
        // A failed ASSERT leaves the whole test, so the shapes after it go untested; the trace
        // puts the current shape's name on each failure.
        SCOPED_TRACE(c.name);
        ContentPrimitiveGeometry g;
        ASSERT_TRUE(MakeContentPrimitiveGeometry(c.name, g));
        ASSERT_FALSE(g.positions.empty());
        // Normals and uv run parallel to the positions. This must hold before the triangle loop,
        // which looks up normals with position indices.
        ASSERT_EQ(g.normals.size(), g.positions.size());
        ASSERT_EQ(g.uv.size(), g.positions.size());
        // Staying below 65000 vertices also means that every index fits in 16 bits.
        ASSERT_LT(g.positions.size(), 65000u);
        ASSERT_EQ(g.triangles.size() % 3, 0u);
        ASSERT_FALSE(g.triangles.empty());
        // The box starts inside out so that the first position replaces both corners. With no
        // positions it would stay that way, which is why emptiness is asserted earlier.
        Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const Vector3f& p : g.positions)
        {
            lo = Vector3f(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi = Vector3f(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(lo[axis], c.min[axis], 1e-5f);
            EXPECT_NEAR(hi[axis], c.max[axis], 1e-5f);
        }
        for (const Vector3f& n : g.normals)
            EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        for (size_t i = 0; i < g.triangles.size(); i += 3)
        {
            const UInt32 a = g.triangles[i], b = g.triangles[i + 1], d = g.triangles[i + 2];
            // This has to stop the test rather than just record a failure, because the next lines
            // read positions and normals at these indices.
            ASSERT_LT(std::max(a, std::max(b, d)), g.positions.size());
            // The cross product of two edges points to the side the normals must face. For quad
            // corners (-0.5,-0.5,0), (-0.5,0.5,0), (0.5,0.5,0) the edges are (0,1,0) and (1,1,0),
            // and the product is (0,0,-1). Against three normals of (0,0,-1) the dot product is 3.
            // Reversed winding gives -3, and a triangle without area gives 0, so both fail the
            // strict comparison.
            const Vector3f face = Cross(g.positions[b] - g.positions[a], g.positions[d] - g.positions[a]);
            EXPECT_GT(Dot(face, g.normals[a] + g.normals[b] + g.normals[d]), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(ContentPrimitives, TheQuadFacesTheViewerAndTheCubeHasSixFlatFaces)
{
    ContentPrimitiveGeometry quad, cube;
    ASSERT_TRUE(MakeContentPrimitiveGeometry("Quad", quad));
    ASSERT_TRUE(MakeContentPrimitiveGeometry("Cube", cube));
    EXPECT_EQ(quad.positions.size(), 4u);
    EXPECT_EQ(quad.triangles.size(), 6u);
    // A normal of -1 on z means the quad is seen from the negative z side, looking along positive
    // z.
    EXPECT_EQ(quad.normals[0].z, -1.0f);
    // Six faces with four corners each make 24 vertices: corners are not shared between faces, so
    // each face can keep its own flat normal. Two triangles per face give 6 * 2 * 3 = 36 indices.
    EXPECT_EQ(cube.positions.size(), 24u);
    EXPECT_EQ(cube.triangles.size(), 36u);
}

// A light's volume scaled by its range must hold the light's whole sphere:
// every face plane at least 1 from the origin, the faces outward and closed.
TEST(ContentPrimitives, LightVolumesEncloseTheUnitSphereAndThePyramidSpansTheSpotBase)
{
    for (const char* name : {"Icosphere", "Icosahedron", "Pyramid"})
    {
        SCOPED_TRACE(name);
        ContentPrimitiveGeometry g;
        ASSERT_TRUE(MakeContentPrimitiveGeometry(name, g));
        ASSERT_EQ(g.normals.size(), g.positions.size());
        const bool pyramid = std::string(name) == "Pyramid";
        // Smallest distance from the origin to a face plane found so far; it starts far above any
        // expected distance.
        float nearest = 1e9f;
        for (size_t i = 0; i < g.triangles.size(); i += 3)
        {
            const Vector3f& a = g.positions[g.triangles[i]];
            const Vector3f face = Cross(g.positions[g.triangles[i + 1]] - a, g.positions[g.triangles[i + 2]] - a);
            EXPECT_GT(Dot(face, g.normals[g.triangles[i]] + g.normals[g.triangles[i + 1]] +
                                    g.normals[g.triangles[i + 2]]),
                      0.0f);
            // With a unit normal, the dot product with any corner of the face is the plane's
            // distance from the origin. For the plane z = 1, normal (0,0,1) and corner (1,1,1)
            // give 1. The absolute value makes the result independent of the winding, which was
            // checked just before.
            nearest = std::fmin(nearest, std::fabs(Dot(Normalize(face), a)));
        }
        // The pyramid is held to an exact box instead of the distance test, so its nearest value
        // goes unused. Its 18 indices are six triangles, enough for four sides and a square base
        // split in two.
        if (pyramid)
        {
            EXPECT_EQ(g.triangles.size(), 18u);
            Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
            for (const Vector3f& p : g.positions)
            {
                lo = Vector3f(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
                hi = Vector3f(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
            }
            EXPECT_EQ(lo, Vector3f(-1, -1, 0));
            EXPECT_EQ(hi, Vector3f(1, 1, 1));
        }
        else
        {
            // No face plane may cut into the unit sphere, and a value that rounds to just under 1
            // already fails. The upper bound keeps the volume tight, within a thousandth of the
            // sphere.
            EXPECT_GE(nearest, 1.0f);
            EXPECT_LT(nearest, 1.001f);
        }
    }
    ContentPrimitiveGeometry icosahedron, icosphere;
    // The results need no check here, since the loop has already asserted that both names are
    // accepted.
    MakeContentPrimitiveGeometry("Icosahedron", icosahedron);
    MakeContentPrimitiveGeometry("Icosphere", icosphere);
    // An icosahedron has 20 triangles, so 60 indices. The icosphere's 320 triangles are 20 * 4 *
    // 4, what two rounds of splitting each triangle into four would give.
    EXPECT_EQ(icosahedron.triangles.size(), 60u);
    EXPECT_EQ(icosphere.triangles.size(), 320u * 3);
}

TEST(ContentPrimitives, AnUnknownShapeIsRefused)
{
    ContentPrimitiveGeometry g;
    // Names are matched with their case: "cube" and "icosphere" are refused although "Cube" and
    // "Icosphere" are shapes.
    for (const char* name : {"Torus", "", "cube", "icosphere"})
        EXPECT_FALSE(MakeContentPrimitiveGeometry(name, g)) << name;
}
} // namespace ContentPrimitiveTests

// The six built into a built-in resource file, found by CreatePrimitive: each
// game object's filter holds the built mesh, its renderer the default
// material, its collider fits the mesh, and the renderer draws the mesh's
// 36 cube indices.
namespace ContentPrimitiveGlueTests
{
const char kBuiltinPath[] = "Library/velmo default resources";

// Builds a resource file with the six meshes, remaps the built-in path to it and registers the
// built-in resources, so that CreatePrimitive finds the built meshes. Each test adds the game
// objects it makes to m_Made for TearDown.
class ContentPrimitiveGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<EngineString> errors;
        const EngineString description = R"({"objects": [
          {"class": "Mesh", "id": 10202, "primitive": "Cube"},
          {"class": "Mesh", "id": 10206, "primitive": "Cylinder"},
          {"class": "Mesh", "id": 10207, "primitive": "Sphere"},
          {"class": "Mesh", "id": 10208, "primitive": "Capsule"},
          {"class": "Mesh", "id": 10209, "primitive": "Plane"},
          {"class": "Mesh", "id": 10210, "primitive": "Quad"}]})";
        m_File = AppendPathName(EngineString(m_Folder.Path()), "velmo default resources");
        // A failure here keeps the test body from running, while TearDown still runs. The message
        // allows for a build that fails without listing an error.
        ASSERT_TRUE(BuildSerializedFile(description, m_File, &errors)) << (errors.empty() ? "" : errors[0].c_str());
        // The remap is entered under the lower-case form of the path.
        m_Persistent.SetPathRemap(ToLower(EngineString(kBuiltinPath)), m_File);
        RegisterBuiltinResources();
    }
    void TearDown() override
    {
        // Game objects go first because their filters and renderers refer to the meshes and
        // material deleted next. Unregistering comes last, as the second loop still walks the
        // resource table.
        for (GameObject* gameObject : m_Made)
            DestroyObjectChecked(gameObject);
        // A resource that has no live object gives null here and is skipped.
        for (const BuiltinResourceManager::Resource& row : GetBuiltinResourceManager().GetResources())
            if (Object* object = Object::IDToPointer(row.instanceID))
                DeleteObject(object);
        UnregisterBuiltinResources();
    }

    // Members are destroyed in reverse order, so the folder holding the built file goes last,
    // after the device and the persistent manager.
    TemporaryFolder m_Folder{"primitives"};
    PathNamePersistentManager m_Persistent{2};
    EngineString m_File;
    ScopedRecordingGfxDevice m_Device;
    std::vector<GameObject*> m_Made;
};

TEST_F(ContentPrimitiveGlueTest, PrimitivesGetTheirBuiltMeshDefaultMaterialAndFittedCollider)
{
    struct Case
    {
        int type;
        const char* name;
        int colliderClassID;
        int vertexCount;
    };
    // Vertex counts are written as products where the mesh is made of rings or caps: the sphere
    // has 17 * 25 = 425, the cylinder 50 + 52 = 102. The cylinder expects the capsule's collider
    // class and the quad the plane's. The order of rows matters, because the checks after the loop
    // take the capsule from m_Made[1] and the cube from m_Made[3].
    const Case cases[] = {{kPrimitiveSphere, "Sphere", 135, 17 * 25}, {kPrimitiveCapsule, "Capsule", 136, 18 * 25},
                          {kPrimitiveCylinder, "Cylinder", 136, 2 * 25 + 2 * 26}, {kPrimitiveCube, "Cube", 65, 24},
                          {kPrimitivePlane, "Plane", 64, 121}, {kPrimitiveQuad, "Quad", 64, 4}};
    // This may be null; the renderer is then expected to hold a material reference with instance
    // ID 0.
    Object* defaultMaterial = GetMaterialHooks().GetDefaultMaterial();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* gameObject = CreatePrimitive(c.type);
        ASSERT_NE(gameObject, nullptr);
        // Recorded before the remaining checks, so TearDown destroys the object even when one of
        // them ends the test.
        m_Made.push_back(gameObject);
        EXPECT_STREQ(gameObject->GetName(), c.name);
        MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr);
        Mesh* mesh = static_cast<Mesh*>(filter->GetSharedMesh());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), c.vertexCount);
        EXPECT_TRUE(mesh->HasChannel(kMeshChannelNormal));
        EXPECT_NE(gameObject->QueryComponentExactClassID(c.colliderClassID), nullptr);
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), defaultMaterial ? defaultMaterial->GetInstanceID() : 0);
        EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    }
    // The cube's box fits the unit cube; the capsule and cylinder are 2 high.
    auto* box = static_cast<BoxCollider*>(m_Made[3]->QueryComponentExactClassID(65));
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->GetSize().x, 1.0f, 1e-5f);
    EXPECT_NEAR(box->GetSize().y, 1.0f, 1e-5f);
    EXPECT_NEAR(box->GetCenter().z, 0.0f, 1e-5f);
    auto* capsule = static_cast<CapsuleCollider*>(m_Made[1]->QueryComponentExactClassID(136));
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 2.0f);
}

TEST_F(ContentPrimitiveGlueTest, APrimitiveIsDrawnWithItsMesh)
{
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    m_Made.push_back(cube);
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // A pass the recording device runs, whatever the default material's shader needs.
    Shader* shader = CreateObjectFromCode<Shader>();
    shader->SetScript("Shader \"Test/Plain\" { SubShader { Pass { } } }");
    Material* material = Material::CreateForShader(shader, 0);
    const ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    // Drops everything recorded during creation and SetPass, leaving just the calls that Render
    // makes.
    m_Device->ClearCalls();
    renderer->Render(0, *channels);
    // (first index byte, index count, topology, first vertex, vertex count).
    std::vector<std::string> draws;
    // Other device calls are ignored, so state changes around the draw do not affect the result.
    for (const RecordedCall& call : m_Device->GetCalls())
        if (call.name == "VBO.DrawVBO")
            draws.push_back(call.arguments);
    // Exactly one draw is expected: 36 indices from byte 0, over the 24 vertices that start at
    // vertex 0.
    EXPECT_EQ(draws, (std::vector<std::string>{"0, 36, 0, 0, 24"})) << m_Device->GetCallNames();
    // The material goes before the shader it was created for.
    DeleteObject(material);
    DeleteObject(shader);
}
} // namespace ContentPrimitiveGlueTests
