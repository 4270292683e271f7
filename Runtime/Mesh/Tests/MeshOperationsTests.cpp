// The mesh's setters, getters, indices, sub-meshes, bounds, normals, clearing,
// skinning setters and copies, on the recording device.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"

using meshtest::MeshTest;

namespace
{
// Exercises the mesh's editing operations one by one and checks the resulting vertices, index
// ranges, bounds, layouts, error texts and messages. Two tables carry much of the load: one pairs
// each change with the messages its users must hear, the other pairs each bad input with its error
// and compares the mesh before and after. The remaining tests build a small mesh, often the
// four-vertex quad, apply a short chain of calls and read the state back. Order matters in them,
// since later steps rely on the ranges, channels or log left by earlier ones.
class MeshOperationsTest : public MeshTest
{
};

// Gives each vertex its own position: x counts up, y cycles through 0, 1, 2 and z counts down, so
// vertex 4 is (4, 1, -4). A mixed-up order would show.
std::vector<Vector3f> MeshOpsPositions(int count)
{
    std::vector<Vector3f> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Vector3f(float(i), float(i % 3), -float(i)));
    return out;
}

// Compares exactly, without tolerance, so the boxes expected by the callers need centres and
// extents that floats hold exactly.
void ExpectBox(const AABB& box, Vector3f center, Vector3f extent)
{
    EXPECT_EQ(box.m_Center, center);
    EXPECT_EQ(box.m_Extent, extent);
}

// A user of one mesh: linked to its user list, it records the names of the messages it hears.
class MeshOpsUser : public Object
{
    DECLARE_OBJECT_CLASS(MeshOpsUser, Object, 219)
public:
    MeshOpsUser(MemLabelId label, int mode) : Object(label, mode) {}
    static void InitializeClass()
    {
        // One handler serves all three messages, so a single list keeps their order relative to
        // each other.
        RegisterMessageHandler(kClassID, kOnDidModifyMesh, &Heard, kMessageParameterNone);
        RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &Heard, kMessageParameterNone);
        RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &Heard, kMessageParameterNone);
    }
    static void Heard(Object& receiver, int messageID, MessageData& data)
    {
        MeshOpsUser& user = static_cast<MeshOpsUser&>(receiver);
        user.heard.push_back(GetMessageHandlers().GetMessageName(messageID));
        // The pointer is read only when the message's kind says it carries a mesh. Null is pushed
        // otherwise, so that entry i of data belongs to entry i of heard.
        user.data.push_back(data.kind == kMeshClassID ? data.GetPointer<Object>() : nullptr);
    }
    // Names this object as the receiver; it hears nothing until Set joins it to a mesh's user
    // list.
    ObjectUserLink link{this};
    std::vector<std::string> heard;
    std::vector<Object*> data; // the mesh a message names, else null
};
IMPLEMENT_OBJECT_CLASS_INLINE(MeshOpsUser)
scenetest::SceneTestClass<MeshOpsUser> s_MeshOpsUser;
} // namespace

// Which of the three messages each change sends to the mesh's users, in order.
TEST_F(MeshOperationsTest, UsersHearWhatChangedInOrder)
{
    const std::string kModified = "OnDidModifyMesh", kBounds = "OnDidModifyMeshBounds",
                      kDelete = "OnDidModifyMeshDelete";
    // The inputs live outside the table because the lambdas capture them by reference and run only
    // later, in the loop.
    const UInt32 tri[3] = {0, 1, 2};
    const Vector3f four[4] = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    const Vector3f five[5] = {};
    const Vector3f normals[4] = {};
    const Vector2f uv[4] = {};
    const ColorRGBAf colors[4] = {};
    const BoneInfluence skin[4] = {};
    const Matrix4x4f pose;
    // One row per change. The list in heard is the complete expected sequence, so an empty list
    // demands silence. Rows that say "same count" or "new count" are relative to the quad's four
    // vertices, and "refused" rows pass a wrong size or sub-mesh index and must send nothing.
    const struct
    {
        const char* what;
        std::function<void(Mesh&)> run;
        std::vector<std::string> heard;
    } cases[] = {
        {"positions, same count", [&](Mesh& m) { m.SetVertices(four, 4); }, {kModified}},
        {"positions, new count", [&](Mesh& m) { m.SetVertices(five, 5); }, {kModified, kBounds}},
        {"positions refused", [&](Mesh& m) { m.SetVertices(five, 2); }, {}},
        {"normals", [&](Mesh& m) { m.SetNormals(normals, 4); }, {kModified}},
        {"normals removed", [&](Mesh& m) { m.SetNormals(nullptr, 0); }, {kModified}},
        {"normals refused", [&](Mesh& m) { m.SetNormals(normals, 3); }, {}},
        {"uv", [&](Mesh& m) { m.SetUv(0, uv, 4); }, {kModified}},
        {"uv2", [&](Mesh& m) { m.SetUv(1, uv, 4); }, {kModified}},
        {"colours", [&](Mesh& m) { m.SetColors(colors, 4); }, {kModified}},
        {"under stream compression",
         [&](Mesh& m) {
             // Compression goes on first; the calls after it are then ignored. Five positions
             // would otherwise change the count and send both the modified and the bounds message.
             m.SetStreamCompression(1);
             m.SetVertices(five, 5);
             m.SetNormals(normals, 4);
             m.RecalculateNormals();
         },
         {}},
        {"indices", [&](Mesh& m) { m.SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0); }, {kBounds, kModified}},
        {"indices, whole-mesh range",
         [&](Mesh& m) { m.SetIndices(tri, 3, 0, kMeshTopologyTriangles, kMeshIndicesWholeMeshRange); }, {kModified}},
        {"indices refused", [&](Mesh& m) { m.SetIndices(tri, 3, 4, kMeshTopologyTriangles, 0); }, {}},
        {"more sub-meshes", [&](Mesh& m) { m.SetSubMeshCount(2); }, {kBounds}},
        {"fewer sub-meshes", [&](Mesh& m) { m.SetSubMeshCount(2); m.SetSubMeshCount(1); }, {kBounds}},
        {"bounds recalculated", [&](Mesh& m) { m.RecalculateBounds(); }, {kBounds}},
        {"bounds set", [&](Mesh& m) { m.SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1))); }, {kBounds}},
        {"normals recalculated", [&](Mesh& m) { m.RecalculateNormals(); }, {kModified}},
        {"cleared", [&](Mesh& m) { m.Clear(true); }, {kModified}},
        {"bone weights", [&](Mesh& m) { m.SetBoneWeights(skin, 4); }, {kModified}},
        {"bone weights emptied", [&](Mesh& m) { m.SetBoneWeights(nullptr, 0); }, {}},
        {"bone weights refused", [&](Mesh& m) { m.SetBoneWeights(skin, 3); }, {}},
        {"bind poses", [&](Mesh& m) { m.SetBindposes(&pose, 1); }, {}},
        {"drawn and uploaded", [&](Mesh& m) { m.GetVBO(kMeshChannelMaskAll); m.UploadMeshData(false); }, {}},
        {"transformed copy into it",
         [&](Mesh& m) {
             // Only the destination has a listening user, so the message heard comes from writing
             // into m, not from building or reading the source.
             Mesh& source = MakeQuadMesh(true);
             Mesh::CopyTransformed(m, source, Matrix4x4f());
         },
         {kModified}},
        {"destroyed", [&](Mesh& m) { DestroyObjectChecked(&m); }, {kDelete}},
        {"cleaned up, then destroyed",
         [&](Mesh& m) {
             // Cleaning up before destroying must not announce the deletion twice: the two calls
             // together send one message.
             EXPECT_TRUE(m.CleanupOnMainThread());
             DestroyObjectChecked(&m);
         },
         {kDelete}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets its own mesh, so no row sees the changes of another.
        Mesh& mesh = MakeQuadMesh();
        auto* user = static_cast<MeshOpsUser*>(ProduceObject(MeshOpsUser::kClassID, 0, kMemBaseObject, 0));
        ASSERT_NE(user, nullptr);
        // Linked only after the quad is complete; the messages sent while building it would
        // otherwise be recorded too.
        user->link.Set(mesh.GetObjectUsers());
        c.run(mesh);
        // Comparing whole lists catches a missing, an extra and a misplaced message alike.
        EXPECT_EQ(user->heard, c.heard);
        // Only the delete message names the mesh (its parameter kind).
        for (size_t i = 0; i < user->heard.size(); ++i)
            EXPECT_EQ(user->data[i], user->heard[i] == kDelete ? static_cast<Object*>(&mesh) : nullptr);
        // The user is made here without Track, so the row deletes it itself. In the rows that
        // destroy the mesh, the user is still alive at this point.
        DeleteObject(user);
    }
}

TEST_F(MeshOperationsTest, PositionsOnAMeshWithoutThemAddTheChannel)
{
    Mesh& mesh = MakeMesh();
    // Makes three vertices that carry normals only. The count then already matches the positions
    // set below, so the missing channel is the only reason to lay the data out again.
    mesh.ResizeVertexData(3, kMeshChannelMaskNormal, GetDefaultStreamLayout(), GetChannelFormatTable(0));
    ASSERT_EQ(mesh.GetVertexCount(), 3);
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh.SetVertices(positions, 3);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(mesh.GetVertices(), std::vector<Vector3f>(positions, positions + 3));
    // The normals were never written and read as zero; all three must still be there once the
    // position channel has been added.
    EXPECT_EQ(mesh.GetNormals(), std::vector<Vector3f>(3, Vector3f(0, 0, 0)));
}

// Every refusal message the operations report, each leaving the mesh as it was.
TEST_F(MeshOperationsTest, EveryRefusalReportsItsMessageAndChangesNothing)
{
    // Each row makes one bad call on a fresh quad with normals. Calls that return something check
    // it inside run: false from SetIndices, an empty list or 0 from the getters. The limits follow
    // from the quad: four vertices make index 4 the first one out of range, and one sub-mesh makes
    // sub-mesh 1 the first one missing.
    const struct
    {
        const char* message;
        std::function<void(Mesh&)> run;
    } cases[] = {
        {"Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
         [](Mesh& m) { std::vector<Vector3f> p(65536); m.SetVertices(p.data(), p.size()); }},
        {"Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
         "triangles array.",
         [](Mesh& m) { std::vector<Vector3f> p(2); m.SetVertices(p.data(), p.size()); }},
        {"Failed setting vertices. vertices is NULL", [](Mesh& m) { m.SetVertices(nullptr, 4); }},
        {"Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<Vector3f> n(3); m.SetNormals(n.data(), n.size()); }},
        {"Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<Vector4f> t(5); m.SetTangents(t.data(), t.size()); }},
        {"Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<Vector2f> t(1); m.SetUv(0, t.data(), t.size()); }},
        {"Mesh.uv2 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<Vector2f> t(1); m.SetUv(1, t.data(), t.size()); }},
        {"Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<ColorRGBA32> c(9); m.SetColors32(c.data(), c.size()); }},
        {"Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<ColorRGBAf> c(9); m.SetColors(c.data(), c.size()); }},
        {"Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [](Mesh& m) { std::vector<BoneInfluence> b(3); m.SetBoneWeights(b.data(), b.size()); }},
        {"failed setting triangles. triangles is NULL",
         [](Mesh& m) { EXPECT_FALSE(m.SetIndices(nullptr, 3, 0, kMeshTopologyTriangles, 0)); }},
        {"Failed setting triangles. Submesh index is out of bounds.",
         [](Mesh& m) { const UInt32 i[3] = {0, 1, 2}; EXPECT_FALSE(m.SetIndices(i, 3, 1, kMeshTopologyTriangles, 0)); }},
        {"Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
         [](Mesh& m) { const UInt32 i[7] = {}; EXPECT_FALSE(m.SetIndices(i, 7, 0, kMeshTopologyTriangles, 0)); }},
        {"Failed setting triangles. Some indices are referencing out of bounds vertices.",
         [](Mesh& m) { const UInt32 i[3] = {0, 1, 4}; EXPECT_FALSE(m.SetIndices(i, 3, 0, kMeshTopologyTriangles, 0)); }},
        {"Failed setting triangles. Some indices are referencing out of bounds vertices.",
         [](Mesh& m) { const UInt32 i[3] = {0, 1, 0xFFFFFFFFu}; EXPECT_FALSE(m.SetIndices(i, 3, 0, 0, 0)); }},
        {"Failed setting triangles. The topology is not one of triangles, triangle strip, quads, lines, line strip "
         "or points.",
         [](Mesh& m) { const UInt32 i[3] = {0, 1, 2}; EXPECT_FALSE(m.SetIndices(i, 3, 0, 99, 0)); }},
        {"Failed setting triangles. The topology is not one of triangles, triangle strip, quads, lines, line strip "
         "or points.",
         [](Mesh& m) { const UInt32 i[3] = {0, 1, 2}; EXPECT_FALSE(m.SetIndices(i, 3, 0, -1, 0)); }},
        {"Failed getting triangles. Submesh index is out of bounds.",
         [](Mesh& m) { EXPECT_TRUE(m.GetTrianglesForSubMesh(3).empty()); }},
        {"Failed getting indices. Submesh index is out of bounds.", [](Mesh& m) { EXPECT_TRUE(m.GetIndices(1).empty()); }},
        {"Failed getting topology. Submesh index is out of bounds.", [](Mesh& m) { EXPECT_EQ(m.GetTopology(1), 0); }},
        {"Failed getting topology. Submesh index is out of bounds.", [](Mesh& m) { EXPECT_EQ(m.GetTopology(-1), 0); }},
        // Float normals cannot narrow to half: positions (float in every table) survive.
        {"Unsupported conversion of vertex formats",
         [](Mesh& m) {
             // Count and channels are passed as they already are, so the refusal comes from the
             // other format table and not from a change of size.
             m.ResizeVertexData(UInt32(m.GetVertexCount()), m.GetChannelMask(), GetDefaultStreamLayout(),
                                GetChannelFormatTable(1));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The mesh has normals as well as positions, so the mask comparison below would notice a
        // channel dropped by a failed call.
        Mesh& mesh = MakeQuadMesh(true);
        const std::vector<Vector3f> positions = mesh.GetVertices();
        const std::vector<UInt32> indices = mesh.GetIndices(0);
        const UInt32 channels = mesh.GetChannelMask();
        // Clears the log after the snapshot, so that the errors compared below come from the call
        // under test alone.
        Log().Clear();
        c.run(mesh);
        // The whole list is compared, so a second error beside the expected one fails the row as
        // well.
        EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
        EXPECT_EQ(mesh.GetVertices(), positions);
        EXPECT_EQ(mesh.GetIndices(0), indices);
        EXPECT_EQ(mesh.GetChannelMask(), channels);
        EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh.GetSubMesh(0).topology, kMeshTopologyTriangles);
    }
    // A lines sub-mesh asked for triangles.
    Mesh& lines = MakeQuadMesh();
    const UInt32 segment[2] = {0, 1};
    // Replaces the quad's triangles in sub-mesh 0, leaving the mesh without anything that can be
    // turned into triangles.
    ASSERT_TRUE(lines.SetIndices(segment, 2, 0, kMeshTopologyLines, 0));
    Log().Clear();
    EXPECT_TRUE(lines.GetTriangles().empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."});
}

TEST_F(MeshOperationsTest, ANewMeshIsEmptyWithOneZeroSubMesh)
{
    Mesh& mesh = MakeMesh();
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetChannelMask(), 0u);
    // Asserted rather than expected, because the next line takes a reference to sub-mesh 0.
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    const SubMesh& s = mesh.GetSubMesh(0);
    // The four range fields are added up so that one comparison covers them all.
    EXPECT_EQ(s.firstByte + s.indexCount + s.firstVertex + s.vertexCount, 0u);
    EXPECT_EQ(s.topology, 0);
    ExpectBox(s.localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    ExpectBox(mesh.GetBounds(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    EXPECT_TRUE(mesh.IsReadable());
    EXPECT_FALSE(mesh.GetKeepVertices());
    EXPECT_FALSE(mesh.GetKeepIndices());
    // Both halves count as dirty from the start, before there is a buffer to be out of date.
    EXPECT_TRUE(mesh.AreVerticesDirty());
    EXPECT_TRUE(mesh.AreIndicesDirty());
    EXPECT_EQ(mesh.GetVBOIfExists(), nullptr);
    // Sub-mesh 0 exists but starts at the end of an empty index buffer, so there is nothing to
    // point at.
    EXPECT_EQ(mesh.GetSubMeshIndexPointer(0), nullptr);
}

TEST_F(MeshOperationsTest, VertexCountLimitsAndBoundsRecalculation)
{
    Mesh& mesh = MakeMesh();
    // 65535 is the largest count accepted; the refusal table above has 65536 turned down.
    std::vector<Vector3f> many(65535, Vector3f(1, 2, 3));
    many[7] = Vector3f(-1, 0, 3);
    mesh.SetVertices(many.data(), many.size());
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(mesh.GetVertexCount(), 65535);
    // The points span (-1, 0, 3) to (1, 2, 3). The centre is the middle, (0, 1, 3), and the extent
    // is half the size, (1, 1, 0).
    ExpectBox(mesh.GetBounds(), Vector3f(0, 1, 3), Vector3f(1, 1, 0));

    // The same count again keeps the bounds; another count recalculates them.
    std::vector<Vector3f> moved(65535, Vector3f(5, 5, 5));
    // The points move to (5, 5, 5) but the count stays, so the old box remains until someone calls
    // RecalculateBounds or SetBounds.
    mesh.SetVertices(moved.data(), moved.size());
    ExpectBox(mesh.GetBounds(), Vector3f(0, 1, 3), Vector3f(1, 1, 0));
    // One vertex fewer, 65534, is a new count and brings the recalculation. All points coincide,
    // so the extent is zero.
    moved.pop_back();
    mesh.SetVertices(moved.data(), moved.size());
    ExpectBox(mesh.GetBounds(), Vector3f(5, 5, 5), Vector3f(0, 0, 0));
}

TEST_F(MeshOperationsTest, ShrinkingBelowAReferencedVertexIsRefusedTheSameCountIsNot)
{
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> six = MeshOpsPositions(6);
    mesh.SetVertices(six.data(), 6);
    // Index 5 is the highest one used, so the mesh cannot go below six vertices while this
    // triangle stands.
    const UInt32 tri[3] = {0, 1, 5};
    ASSERT_TRUE(mesh.SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0));
    // Four positions would leave index 5 pointing past the end. The call is refused as a whole and
    // the six vertices stay, rather than being cut to the nearest size allowed.
    mesh.SetVertices(six.data(), 4);
    EXPECT_EQ(mesh.GetVertexCount(), 6);
    EXPECT_EQ(Errors().size(), 1u);
    Log().Clear();
    mesh.SetVertices(six.data(), 6);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MeshOperationsTest, AddedVerticesGetTheChannelDefaultsAlsoOnAnEmptiedMesh)
{
    // Runs the same growth twice: from two filled vertices to five, and from none to five on a
    // mesh whose channels are still declared.
    for (bool emptiedFirst : {false, true})
    {
        SCOPED_TRACE(emptiedFirst ? "after Clear(true)" : "growing");
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> p = MeshOpsPositions(2);
        mesh.SetVertices(p.data(), 2);
        const Vector2f uv[2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
        mesh.SetUv(0, uv, 2);
        mesh.SetUv(1, uv, 2);
        const ColorRGBA32 colors[2] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)};
        mesh.SetColors32(colors, 2);
        const Vector4f tangents[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        mesh.SetTangents(tangents, 2);
        // The index from which vertices must show defaults: 2 when growing, since vertices 0 and 1
        // keep their data, and 0 after clearing.
        UInt32 first = 2;
        if (emptiedFirst)
        {
            // Clear(true) drops the vertices but keeps the channels, so the next SetVertices has
            // to fill uv, colour and tangent for every vertex.
            mesh.Clear(true);
            EXPECT_EQ(mesh.GetVertexCount(), 0);
            EXPECT_NE(mesh.GetChannelMask() & kMeshChannelMaskTexCoord1, 0u);
            first = 0;
        }
        // uv0 of the new vertices is (0, 0), uv1 copies it, colour white, tangent zero.
        std::vector<Vector3f> more = MeshOpsPositions(5);
        mesh.SetVertices(more.data(), 5);
        const std::vector<Vector2f> uv0 = mesh.GetUv(0), uv1 = mesh.GetUv(1);
        const std::vector<ColorRGBA32> c = mesh.GetColors32();
        const std::vector<Vector4f> t = mesh.GetTangents();
        // Stops here on a wrong size, since the loop below indexes up to element 4.
        ASSERT_EQ(uv0.size(), 5u);
        for (UInt32 i = 0; i < 5; ++i)
        {
            if (i < first)
            {
                EXPECT_EQ(uv0[i], uv[i]);
                EXPECT_EQ(uv1[i], uv[i]);
                EXPECT_EQ(c[i], colors[i]);
                continue;
            }
            // Checked on every new vertex, not just the first, so a fill that stops early is
            // caught.
            EXPECT_EQ(uv0[i], Vector2f(0, 0)) << i;
            EXPECT_EQ(uv1[i], Vector2f(0, 0)) << i;
            EXPECT_EQ(c[i], ColorRGBA32(255, 255, 255, 255)) << i;
            EXPECT_EQ(t[i], Vector4f(0, 0, 0, 0)) << i;
        }
    }
}

TEST_F(MeshOperationsTest, ChannelSettersAddRemoveAndAreSilentUnderStreamCompression)
{
    Mesh& mesh = MakeQuadMesh();
    const Vector3f normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    mesh.SetNormals(normals, 4);
    EXPECT_TRUE(mesh.HasChannel(kMeshChannelNormal));
    EXPECT_EQ(mesh.GetNormals(), std::vector<Vector3f>(normals, normals + 4));
    // A null array with count 0 asks for removal: the channel leaves the mask and the getter
    // returns an empty list, not zeros.
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh.HasChannel(kMeshChannelNormal));
    EXPECT_TRUE(mesh.GetNormals().empty());

    // From here on the setters must do nothing and say nothing, whatever they are given.
    mesh.SetStreamCompression(1);
    const std::vector<Vector3f> positions = mesh.GetVertices();
    // Nine positions for a four-vertex mesh would normally resize it.
    std::vector<Vector3f> other(9);
    mesh.SetVertices(other.data(), other.size());
    // Three normals for four vertices is normally an error. No error is logged here, so the
    // compression check has to come before the size check.
    mesh.SetNormals(normals, 3);
    mesh.SetNormals(normals, 4);
    const Vector2f uv[4] = {};
    mesh.SetUv(0, uv, 4);
    const ColorRGBAf colors[4] = {};
    mesh.SetColors(colors, 4);
    mesh.RecalculateNormals();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(mesh.GetVertices(), positions);
    // Only positions are left: normals, uv and colours were all offered after compression was set,
    // and none was added.
    EXPECT_EQ(mesh.GetChannelMask(), UInt32(kMeshChannelMaskVertex));
}

TEST_F(MeshOperationsTest, FloatColoursClampRoundAndTurnNaNToZero)
{
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> p = MeshOpsPositions(2);
    mesh.SetVertices(p.data(), 2);
    // Traced through: 1.5 clamps to 255, -0.2 to 0, 0.5 * 255 = 127.5 rounds up to 128, and NaN
    // becomes 0. In the second colour 0.2 gives 51, and 0.999 gives 254.7, which rounds to 255.
    const ColorRGBAf colors[2] = {ColorRGBAf(1.5f, -0.2f, 0.5f, std::numeric_limits<float>::quiet_NaN()),
                                  ColorRGBAf(0.0f, 1.0f, 0.2f, 0.999f)};
    mesh.SetColors(colors, 2);
    const std::vector<ColorRGBA32> packed = mesh.GetColors32();
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(packed[0], ColorRGBA32(255, 0, 128, 0));
    EXPECT_EQ(packed[1], ColorRGBA32(0, 255, 51, 255));
    const std::vector<ColorRGBAf> back = mesh.GetColors();
    // Colours are kept as bytes, so 0.5 comes back as 128 / 255, about 0.502, and not as the value
    // set.
    EXPECT_FLOAT_EQ(back[0].b, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(back[1].g, 1.0f);
}

TEST_F(MeshOperationsTest, IndexCountsPerTopology)
{
    Mesh& mesh = MakeQuadMesh();
    const UInt32 seven[7] = {0, 1, 2, 3, 0, 1, 2};
    // Seven indices are taken for lines although the last one has no partner, and the index count
    // keeps all seven. The multiple-of-3 rule seen above is for triangles.
    EXPECT_TRUE(mesh.SetIndices(seven, 7, 0, kMeshTopologyLines, 0));
    EXPECT_EQ(mesh.GetTopology(0), kMeshTopologyLines);
    EXPECT_EQ(mesh.GetIndexCount(), 7u);
    const struct
    {
        int topology;
        int primitives;
    } counts[] = {{0, 2}, {1, 5}, {2, 2}, {3, 3}, {4, 6}, {5, 7}, {9, 0}, {-1, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(GetPrimitiveCountForTopology(c.topology, 7), c.primitives) << c.topology;
}

TEST_F(MeshOperationsTest, ReplacingARangeMovesTheFollowingSubMeshes)
{
    Mesh& mesh = MakeQuadMesh();
    mesh.SetSubMeshCount(2);
    const UInt32 six[6] = {0, 1, 2, 0, 2, 3};
    const UInt32 three[3] = {3, 2, 1};
    // Fills the later sub-mesh first. Sub-mesh 0 still holds the quad's six 16-bit indices, so
    // this one starts at byte 12.
    ASSERT_TRUE(mesh.SetIndices(six, 6, 1, kMeshTopologyTriangles, 0));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
    // Sub-mesh 0 shrinks from six indices to three, so the data behind it slides down by 6 bytes,
    // and firstByte of the next sub-mesh has to follow from 12 to 6.
    ASSERT_TRUE(mesh.SetIndices(three, 3, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(mesh.GetIndices(0), (std::vector<UInt32>{3, 2, 1}));
    EXPECT_EQ(mesh.GetIndices(1), (std::vector<UInt32>(six, six + 6)));
    // The vertex range comes from the indices used: 3, 2, 1 has its lowest at 1 and spans three
    // vertices.
    EXPECT_EQ(mesh.GetSubMesh(0).firstVertex, 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).vertexCount, 3u);
    // Three corners of the unit square already span all of it, so the box is that of the full
    // quad.
    ExpectBox(mesh.GetSubMesh(0).localAABB, Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    // The sub-mesh starting at the end of the buffer has no pointer.
    mesh.SetSubMeshCount(3);
    // A new sub-mesh starts where the data ends: 3 + 6 = 9 indices of 2 bytes, byte 18.
    EXPECT_EQ(mesh.GetSubMesh(2).firstByte, 18u);
    EXPECT_EQ(mesh.GetSubMeshIndexPointer(2), nullptr);
    // Cutting drops the tail of the buffer.
    mesh.SetSubMeshCount(1);
    EXPECT_EQ(mesh.GetIndexCount(), 3u);
    // Zero sub-meshes is allowed and empties the index buffer with them.
    mesh.SetSubMeshCount(0);
    EXPECT_EQ(mesh.GetSubMeshCount(), 0u);
    EXPECT_EQ(mesh.GetIndexCount(), 0u);
}

TEST_F(MeshOperationsTest, TrianglesOfQuadsStripsAndLinesAppendInOrder)
{
    Mesh& mesh = MakeQuadMesh();
    // Four sub-meshes, with the lines placed between the quad and the strip, so that skipping them
    // must not end the walk early.
    mesh.SetSubMeshCount(4);
    const UInt32 tri[3] = {2, 1, 0};
    const UInt32 quad[4] = {0, 1, 2, 3};
    const UInt32 line[2] = {0, 3};
    const UInt32 strip[4] = {0, 1, 3, 2};
    ASSERT_TRUE(mesh.SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 1, kMeshTopologyQuads, 0));
    ASSERT_TRUE(mesh.SetIndices(line, 2, 2, kMeshTopologyLines, 0));
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 3, kMeshTopologyTriangleStrip, 0));
    Log().Clear();
    std::vector<UInt32> triangles = mesh.GetTriangles();
    // Three from the triangle, six from the quad, none from the lines and six from the strip.
    ASSERT_EQ(triangles.size(), 15u);
    // The strip's odd triangle keeps the strip's winding; which corner comes first is the converter's.
    std::vector<UInt32> last(triangles.end() - 3, triangles.end());
    // Turns the triangle at most twice until it starts with vertex 1. Turning keeps the winding,
    // so a reversed triangle such as 3, 2, 1 can never become 1, 2, 3 and still fails.
    for (int turn = 0; turn < 2 && last[0] != 1; ++turn)
        std::rotate(last.begin(), last.begin() + 1, last.end());
    EXPECT_EQ(last, (std::vector<UInt32>{1, 2, 3}));
    // Cuts off the triangle checked above; the rest is compared exactly: 2 1 0 as given, the quad
    // as 0 1 2 and 0 2 3, then the strip's first triangle 0 1 3.
    triangles.resize(12);
    EXPECT_EQ(triangles, (std::vector<UInt32>{2, 1, 0, 0, 1, 2, 0, 2, 3, 0, 1, 3}));
    // The lines sub-mesh reports one error while the others are still converted.
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(mesh.GetIndices(2), (std::vector<UInt32>{0, 3}));
    // Lines count as primitives although they give no triangles: 1 triangle, 2 for the quad, 1
    // line, 2 for the strip.
    EXPECT_EQ(mesh.GetPrimitiveCount(), 1 + 2 + 1 + 2);
}

TEST_F(MeshOperationsTest, FlagsSizeOnlyAndWholeMeshRange)
{
    Mesh& mesh = MakeQuadMesh();
    // The size-only flag makes a null array legal: room for six indices is reserved, to be filled
    // through the write pointer. Without the flag the same null is refused.
    ASSERT_TRUE(mesh.SetIndices(nullptr, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit | kMeshIndicesOnlySizeRange));
    EXPECT_EQ(mesh.GetIndexCount(), 6u);
    UInt16* out = mesh.GetSubMeshIndexPointerForWrite(0);
    ASSERT_NE(out, nullptr);
    const UInt16 indices[3] = {0, 1, 2};
    // The indices use vertices 0 to 2 only, yet with the whole-mesh flag the range covers all four
    // vertices and the box is the mesh's own, not one computed from the triangle.
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit | kMeshIndicesWholeMeshRange));
    EXPECT_EQ(mesh.GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(mesh.GetSubMesh(0).vertexCount, 4u);
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB, mesh.GetBounds());
}

TEST_F(MeshOperationsTest, NormalsFromFacesDegenerateOnesStayZero)
{
    Mesh& mesh = MakeMesh();
    // The first three points form a real triangle, the next three lie on one diagonal and so
    // enclose no area, and the last belongs to no triangle.
    const Vector3f p[7] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {9, 9, 9}};
    mesh.SetVertices(p, 7);
    const UInt32 tri[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(tri, 6, 0, kMeshTopologyTriangles, 0));
    mesh.RecalculateNormals();
    const std::vector<Vector3f> n = mesh.GetNormals();
    ASSERT_EQ(n.size(), 7u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(n[i], Vector3f(0, 0, -1)) << i;
    // Vertices 3 to 5 sum up to a zero-length normal and vertex 6 gets none. Both must stay zero;
    // dividing by that length would give NaN.
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(n[i], Vector3f(0, 0, 0)) << i;
}

TEST_F(MeshOperationsTest, BoundsIncludeBlendShapesSubMeshesDoNot)
{
    Mesh& mesh = MakeQuadMesh();
    BlendShapeVertex moved;
    // The blend-shape vertex holds an offset, not a position: vertex 1 at (0, 1, 0) can move to
    // (0, 3, 0).
    moved.vertex = Vector3f(0, 2, 0);
    moved.index = 1;
    mesh.GetBlendShapeDataForWrite().vertices.push_back(moved);
    BlendShapeVertex bad;
    bad.index = 900; // past the vertices: skipped
    mesh.GetBlendShapeDataForWrite().vertices.push_back(bad);
    mesh.RecalculateBounds();
    // With the shape included, y runs from 0 to 3, so centre and extent are both 1.5. The sub-mesh
    // box checked next stays at the unshaped quad.
    ExpectBox(mesh.GetBounds(), Vector3f(0.5f, 1.5f, 0), Vector3f(0.5f, 1.5f, 0));
    ExpectBox(mesh.GetSubMesh(0).localAABB, Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    const AABB set(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // A box set by hand is taken as it is, even though the vertices do not fill it.
    mesh.SetBounds(set);
    EXPECT_EQ(mesh.GetBounds(), set);
}

TEST_F(MeshOperationsTest, ClearKeepsBindPosesAndLeavesOneSubMesh)
{
    Mesh& mesh = MakeQuadMesh(true);
    const Matrix4x4f pose;
    mesh.SetBindposes(&pose, 1);
    mesh.SetSubMeshCount(3);
    // With false the channels go along with the vertices, unlike Clear(true) above, and the three
    // sub-meshes fall back to one. Only the bind pose set before is still there afterwards.
    mesh.Clear(false);
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetChannelMask(), 0u);
    EXPECT_EQ(mesh.GetIndexCount(), 0u);
    EXPECT_EQ(mesh.GetBindposeCount(), 1);
}

TEST_F(MeshOperationsTest, BoneWeightsSwitchTheStreamLayout)
{
    Mesh& mesh = MakeQuadMesh(true, true);
    // Without a skin the second stream is empty, so all channels share stream 0.
    EXPECT_EQ(mesh.GetVertexData().GetStream(1).channelMask, 0u);
    std::vector<BoneInfluence> skin(4);
    for (BoneInfluence& b : skin)
        b.weight[0] = 1.0f;
    // Setting the weights splits the vertex data: positions and normals stay in stream 0 and the
    // uv moves to stream 1. The existing values have to move too, which the uv of vertex 2
    // confirms.
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
    EXPECT_EQ(mesh.GetVertexData().GetStream(0).channelMask, UInt32(kMeshChannelMaskVertex | kMeshChannelMaskNormal));
    EXPECT_EQ(mesh.GetVertexData().GetStream(1).channelMask, UInt32(kMeshChannelMaskTexCoord0));
    EXPECT_EQ(mesh.GetUv(0)[2], Vector2f(1, 1));
    // Growing the mesh grows the skin with zero entries.
    std::vector<Vector3f> p = MeshOpsPositions(6);
    mesh.SetVertices(p.data(), 6);
    ASSERT_EQ(mesh.GetBoneWeights().size(), 6u);
    EXPECT_EQ(mesh.GetBoneWeights()[5].weight[0], 0.0f);
    // Removing the weights merges the streams again; the layout follows the skin in both
    // directions.
    ASSERT_TRUE(mesh.SetBoneWeights(nullptr, 0));
    EXPECT_EQ(mesh.GetVertexData().GetStream(1).channelMask, 0u);
    // Blend-shape channels alone choose the skinning layout too.
    mesh.GetBlendShapeDataForWrite().channels.push_back(MeshBlendShapeChannel());
    // The layouts are shared tables returned by reference, so comparing addresses tells which one
    // was chosen.
    EXPECT_EQ(&mesh.SelectStreamLayout(), &GetSkinningStreamLayout());
}

TEST_F(MeshOperationsTest, StreamCompressionNeedsHalfFloatVertices)
{
    Mesh& mesh = MakeMesh();
    mesh.SetStreamCompression(1);
    // Compression was asked for, but without half-float vertex support the mesh falls back to
    // table 0, the uncompressed choice.
    EXPECT_EQ(&mesh.SelectChannelFormats(), &GetChannelFormatTable(0));
    gGraphicsCaps.hasHalfFloatVertices = true;
    // Once the capability is there, the compression level picks the table of the same number: 1
    // here, 2 below.
    EXPECT_EQ(&mesh.SelectChannelFormats(), &GetChannelFormatTable(1));
    mesh.SetStreamCompression(2);
    EXPECT_EQ(&mesh.SelectChannelFormats(), &GetChannelFormatTable(2));
}

TEST_F(MeshOperationsTest, IdentifiersAreReusedLastReleasedFirst)
{
    const UInt32 a = Mesh::AcquireMeshID(), b = Mesh::AcquireMeshID();
    EXPECT_NE(a, 0u);
    // Released identifiers are stacked: b goes in first and a on top, so a comes out first. The
    // pool is shared by the whole class, so a mesh created between these calls could take one and
    // upset the order.
    Mesh::ReleaseMeshID(b);
    Mesh::ReleaseMeshID(a);
    EXPECT_EQ(Mesh::AcquireMeshID(), a);
    EXPECT_EQ(Mesh::AcquireMeshID(), b);
    // Both are given back, so the test leaves no identifier taken.
    Mesh::ReleaseMeshID(a);
    Mesh::ReleaseMeshID(b);
}

TEST_F(MeshOperationsTest, PrivateCopyIsMadeOnceAndNamedInstance)
{
    Mesh& shared = MakeQuadMesh(true);
    shared.SetName("Quad");
    Mesh& owner = MakeMesh(); // any object serves as the owner
    owner.SetName("Owner");
    // The shared mesh does not belong to this owner, so a copy is made and named after the source
    // with " Instance" added.
    Mesh* copy = Mesh::InstanceForOwner(&shared, owner);
    ASSERT_NE(copy, nullptr);
    // The copy is created inside the call, so the test must register it for destruction itself.
    Track(*copy);
    EXPECT_NE(copy, &shared);
    EXPECT_STREQ(copy->GetName(), "Quad Instance");
    EXPECT_EQ(copy->GetVertices(), shared.GetVertices());
    EXPECT_EQ(copy->GetIndices(0), shared.GetIndices(0));
    // The copy already belongs to this owner and comes back as it is, so repeated calls do not
    // pile up copies.
    EXPECT_EQ(Mesh::InstanceForOwner(copy, owner), copy);
    // No mesh: a new empty one named after the owner.
    Mesh* fresh = Mesh::InstanceForOwner(nullptr, owner);
    Track(*fresh);
    EXPECT_STREQ(fresh->GetName(), "Owner");
    // Ownership is recorded as the owner's instance ID, also when there was no mesh to copy.
    EXPECT_EQ(fresh->GetInstanceOwner(), owner.GetInstanceID());
}

TEST_F(MeshOperationsTest, CopyTransformedMovesPointsAndRenormalisesDirections)
{
    Mesh& source = MakeQuadMesh(true, true);
    Mesh& destination = MakeMesh();
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f; // stretch x: normals tilt by the inverse transpose
    // Moves x by 5, which must affect points but not directions.
    m.Get(0, 3) = 5.0f;
    // These normals are deliberately not of unit length, so the result also shows the
    // renormalising.
    const Vector3f tilted[4] = {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}};
    source.SetNormals(tilted, 4);
    Mesh::CopyTransformed(destination, source, m);
    // Vertex 2 is (1, 1, 0), and 1 * 2 + 5 = 7.
    EXPECT_EQ(destination.GetVertices()[2], Vector3f(7, 1, 0));
    const Vector3f n = destination.GetNormals()[0];
    // Halving x by the inverse turns (1, 0, 1) into (0.5, 0, 1), whose length is the root of 1.25.
    // The result is about (0.447, 0, 0.894).
    EXPECT_NEAR(n.x, 0.5f / std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(n.z, 1.0f / std::sqrt(1.25f), 1e-6f);
    EXPECT_EQ(destination.GetUv(0), source.GetUv(0));
    EXPECT_EQ(destination.GetIndices(0), source.GetIndices(0));
    // The box is taken over from the source and does not follow the moved points; a caller who
    // needs one around them has to call RecalculateBounds.
    EXPECT_EQ(destination.GetBounds(), source.GetBounds());
}
