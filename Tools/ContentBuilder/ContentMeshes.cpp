// Meshes in content descriptions. The text form is a field list of its own
// (MeshText) run by the JSON backends: the reader fills it and the mesh is
// then built through its setters (positions first, then the other channels,
// the sub-meshes' indices, the skin and the blend shapes, the settings last:
// stream compression would stop the channel setters); the writer fills it
// from the mesh's getters. A mesh built this way writes the bytes the
// engine's own operations give it, so a dump builds back to the same file.
#include "Tools/ContentBuilder/Internal/ContentMeshes.h"

#include <cmath>
#include <string>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshCompression.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/JsonTransferWriter.h"

namespace contentmesh
{
// Not given: NaN. Bounds the text leaves out are the setters'.
const AABB kNoBounds = AABB(Vector3f(NAN, NAN, NAN), Vector3f(NAN, NAN, NAN));

// Writes a field only when it holds something (the reader asks for all).
template<class TransferFunction, class T>
void TransferUnlessEmpty(TransferFunction& transfer, T& value, const char* name, bool empty)
{
    // The empty flag describes the value as it stands before the transfer, so it means something
    // only to the writer. A reader starts from an empty list and must still ask for the field, or
    // it would never be filled.
    if (TransferFunction::IsReading() || !empty)
        transfer.Transfer(value, name);
}

// The sub-mesh's range comes from its indices; its bounds too, unless given
// (a compressed mesh keeps the bounds of the positions before quantisation).
struct SubMeshText
{
    // Stays at triangles when the text gives no topology; FindTextProblem checks the range of
    // whatever the text does give.
    SInt32 topology = kMeshTopologyTriangles;
    // Each index points into MeshText::vertices, which the whole mesh shares, not into a list of
    // the sub-mesh's own.
    std::vector<UInt32> indices;
    AABB localAABB = kNoBounds;

    static const char* GetTypeString() { return "SubMeshText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(topology, "topology");
        transfer.Transfer(indices, "indices");
        // One NaN coordinate stands for the whole box being absent. It has to be tested with
        // isnan, since NaN compares unequal even to itself and a comparison with kNoBounds would
        // never match.
        TransferUnlessEmpty(transfer, localAABB, "localAABB", std::isnan(localAABB.m_Center.x));
    }
};

// One vertex's skinning: four weights and the four bones they belong to, paired by position.
// MeshText::boneWeights holds one entry per vertex or none at all. Slots the text leaves out stay
// at weight 0 and bone 0.
struct BoneWeightText
{
    float weight[4] = {};
    SInt32 boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneWeightText"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The arrays are spelled as eight plain fields, so a description names just the influences
        // it uses. The four weights are written before the four bone indices.
        static const char* const kWeights[4] = {"weight0", "weight1", "weight2", "weight3"};
        static const char* const kBones[4] = {"boneIndex0", "boneIndex1", "boneIndex2", "boneIndex3"};
        for (int j = 0; j < 4; ++j)
            transfer.Transfer(weight[j], kWeights[j]);
        for (int j = 0; j < 4; ++j)
            transfer.Transfer(boneIndex[j], kBones[j]);
    }
};

// One moved vertex of a blend shape. The entries of all shapes lie in one shared list, and index
// says which of the mesh's vertices the entry belongs to, so a shape lists just the vertices it
// changes.
struct BlendVertexText
{
    Vector3f vertex, normal, tangent;
    UInt32 index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

// A shape is a run in BlendShapesText::vertices: firstVertex 3 with vertexCount 2 covers entries 3
// and 4. FindTextProblem refuses a run that ends past the list.
struct BlendShapeText
{
    UInt32 firstVertex = 0, vertexCount = 0;
    bool hasNormals = false, hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
    }
};

// A channel is a run of frameCount entries in BlendShapesText::shapes that starts at frameIndex,
// one level above the run of vertices each shape holds.
struct BlendChannelText
{
    EngineString name;
    // Taken from the text as it is; nothing here derives it from name or compares the two, so
    // whoever edits one has to keep the other in step.
    UInt32 nameHash = 0;
    SInt32 frameIndex = 0, frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapesText
{
    std::vector<BlendVertexText> vertices;
    std::vector<BlendShapeText> shapes;
    std::vector<BlendChannelText> channels;
    // Runs parallel to shapes: entry i belongs to shape i, and FindTextProblem refuses lists of
    // different lengths.
    std::vector<float> fullWeights;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// The whole mesh as plain values, between the JSON backends and the Mesh. Transfer serves both
// directions, so a field added here also needs its line in TextOf and in ApplyText, or it is lost
// on the way out or on the way in.
struct MeshText
{
    EngineString name;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv, uv2;
    std::vector<ColorRGBA32> colors32;
    std::vector<SubMeshText> subMeshes;
    std::vector<BoneWeightText> boneWeights;
    std::vector<Matrix4x4f> bindposes;
    std::vector<UInt32> boneNameHashes;
    UInt32 rootBoneNameHash = 0;
    BlendShapesText blendShapes;
    // The setters' bounds stand unless the text names its own.
    AABB bounds = kNoBounds;
    UInt8 meshCompression = 0, streamCompression = 0;
    bool isReadable = true, keepVertices = false, keepIndices = false;
    SInt32 usageFlags = 0;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order in which the writer is handed the fields. The
        // order in which the mesh is built is set by ApplyText alone and does not depend on it.
        transfer.Transfer(name, "m_Name");
        TransferUnlessEmpty(transfer, vertices, "vertices", vertices.empty());
        TransferUnlessEmpty(transfer, normals, "normals", normals.empty());
        TransferUnlessEmpty(transfer, tangents, "tangents", tangents.empty());
        TransferUnlessEmpty(transfer, uv, "uv", uv.empty());
        TransferUnlessEmpty(transfer, uv2, "uv2", uv2.empty());
        TransferUnlessEmpty(transfer, colors32, "colors32", colors32.empty());
        // Written even when the list is empty, unlike the vertex channels around it.
        transfer.Transfer(subMeshes, "subMeshes");
        TransferUnlessEmpty(transfer, boneWeights, "boneWeights", boneWeights.empty());
        TransferUnlessEmpty(transfer, bindposes, "bindposes", bindposes.empty());
        TransferUnlessEmpty(transfer, boneNameHashes, "boneNameHashes", boneNameHashes.empty());
        // A hash of 0 counts as not set and is left out of the dump.
        TransferUnlessEmpty(transfer, rootBoneNameHash, "rootBoneNameHash", rootBoneNameHash == 0);
        // Left out only when all four lists are empty. One that holds anything brings out the
        // whole group, so that a lopsided set shows in the dump instead of vanishing.
        TransferUnlessEmpty(transfer, blendShapes, "blendShapes",
                            blendShapes.vertices.empty() && blendShapes.shapes.empty() &&
                                blendShapes.channels.empty() && blendShapes.fullWeights.empty());
        TransferUnlessEmpty(transfer, bounds, "m_LocalAABB", std::isnan(bounds.m_Center.x));
        transfer.Transfer(meshCompression, "m_MeshCompression");
        transfer.Transfer(streamCompression, "m_StreamCompression");
        transfer.Transfer(isReadable, "m_IsReadable");
        transfer.Transfer(keepVertices, "m_KeepVertices");
        transfer.Transfer(keepIndices, "m_KeepIndices");
        transfer.Transfer(usageFlags, "m_MeshUsageFlags");
    }
};

// Copies the mesh's state into the text form. WriteMeshText dumps the result; ReadMeshText uses it
// as the starting values that the description then overrides.
MeshText TextOf(Mesh& mesh)
{
    MeshText text;
    text.name = mesh.GetName();
    text.vertices = mesh.GetVertices();
    text.normals = mesh.GetNormals();
    text.tangents = mesh.GetTangents();
    text.uv = mesh.GetUv(0);
    text.uv2 = mesh.GetUv(1);
    text.colors32 = mesh.GetColors32();
    // Braces fill SubMeshText in the order its members are declared, so reordering topology,
    // indices and localAABB there would break this line. The same holds for the blend shape
    // structs filled below.
    for (UInt32 i = 0; i < mesh.GetSubMeshCount(); ++i)
        text.subMeshes.push_back({mesh.GetTopology(int(i)), mesh.GetIndices(i), mesh.GetSubMesh(i).localAABB});
    for (const BoneInfluence& influence : mesh.GetBoneWeights())
    {
        BoneWeightText weight;
        for (int j = 0; j < 4; ++j)
        {
            weight.weight[j] = influence.weight[j];
            weight.boneIndex[j] = influence.boneIndex[j];
        }
        text.boneWeights.push_back(weight);
    }
    text.bindposes = mesh.GetBindposes();
    text.boneNameHashes = mesh.GetBoneNameHashes();
    text.rootBoneNameHash = mesh.GetRootBoneNameHash();
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (const BlendShapeVertex& v : shapes.vertices)
        text.blendShapes.vertices.push_back({v.vertex, v.normal, v.tangent, v.index});
    for (const MeshBlendShape& s : shapes.shapes)
        text.blendShapes.shapes.push_back({s.firstVertex, s.vertexCount, s.hasNormals, s.hasTangents});
    for (const MeshBlendShapeChannel& c : shapes.channels)
        text.blendShapes.channels.push_back({c.name, c.nameHash, c.frameIndex, c.frameCount});
    text.blendShapes.fullWeights = shapes.fullWeights;
    // Real bounds replace the NaN default here, for the mesh as for its sub-meshes above, so a
    // dump names them and a rebuild takes them over instead of working them out anew.
    text.bounds = mesh.GetBounds();
    text.meshCompression = mesh.GetMeshCompression();
    text.streamCompression = mesh.GetStreamCompression();
    text.isReadable = mesh.IsReadable();
    text.keepVertices = mesh.GetKeepVertices();
    text.keepIndices = mesh.GetKeepIndices();
    text.usageFlags = mesh.GetMeshUsageFlags();
    return text;
}

// What in the text the mesh cannot take; empty when it is sound.
std::string FindTextProblem(const MeshText& text)
{
    // Runs before ApplyText touches the mesh. The checks go from the vertex count outwards, since
    // the channels, indices and blend shapes are all measured against it, and the first problem
    // found is the one returned.
    const size_t n = text.vertices.size();
    // 65535 positions pass and 65536 do not.
    if (n >= 65536)
        return "\"vertices\" holds " + std::to_string(n) + " positions; a mesh takes at most 65535";
    // The channels that hold one entry per vertex. ApplyText hands the setters each channel's
    // pointer together with the vertex count, so a shorter list would be read past its end.
    const std::pair<const char*, size_t> channels[] = {{"normals", text.normals.size()},
                                                       {"tangents", text.tangents.size()},
                                                       {"uv", text.uv.size()},
                                                       {"uv2", text.uv2.size()},
                                                       {"colors32", text.colors32.size()},
                                                       {"boneWeights", text.boneWeights.size()}};
    // Zero entries mean the channel is absent, which is fine; any other size must equal the vertex
    // count. With 4 vertices, 3 normals give: "normals" holds 3 entries, "vertices" 4. Without
    // vertices no channel may hold anything.
    for (const auto& channel : channels)
        if (channel.second != 0 && channel.second != n)
            return "\"" + std::string(channel.first) + "\" holds " + std::to_string(channel.second) +
                   " entries, \"vertices\" " + std::to_string(n);
    for (size_t i = 0; i < text.subMeshes.size(); ++i)
    {
        const SubMeshText& subMesh = text.subMeshes[i];
        const std::string where = "\"subMeshes\"[" + std::to_string(i) + "]";
        // The field is a signed number from the text, so both ends of the range need a test.
        if (subMesh.topology < kMeshTopologyTriangles || subMesh.topology > kMeshTopologyPoints)
            return where + ": topology " + std::to_string(subMesh.topology) + " is not 0 to 5";
        // The last valid index is n - 1: with 4 vertices, 3 passes and 4 is refused. A mesh
        // without vertices can therefore have only sub-meshes with empty index lists.
        for (UInt32 index : subMesh.indices)
            if (index >= n)
                return where + ": index " + std::to_string(index) + " is past the " + std::to_string(n) + " vertices";
    }
    const BlendShapesText& shapes = text.blendShapes;
    for (const BlendVertexText& v : shapes.vertices)
        if (v.index >= n)
            return "\"blendShapes\": vertex " + std::to_string(v.index) + " is past the vertices";
    // The sum is taken in 64 bits. In 32 bits, firstVertex 4294967295 plus vertexCount 1 would
    // wrap to 0 and pass as a run inside the list.
    for (const BlendShapeText& s : shapes.shapes)
        if (UInt64(s.firstVertex) + s.vertexCount > shapes.vertices.size())
            return "\"blendShapes\": a shape lies past its vertices";
    // Negative values are ruled out first, because frameIndex -1 with frameCount 1 sums to 0 and
    // would pass the upper bound. The sum is widened so that two large values cannot overflow a
    // signed 32-bit number.
    for (const BlendChannelText& c : shapes.channels)
        if (c.frameIndex < 0 || c.frameCount < 0 || SInt64(c.frameIndex) + c.frameCount > SInt64(shapes.shapes.size()))
            return "\"blendShapes\": channel \"" + c.name + "\" lies past the shapes";
    // Also covers a mesh without blend shapes: both lists are empty and the sizes agree at 0.
    if (shapes.fullWeights.size() != shapes.shapes.size())
        return "\"blendShapes\": \"fullWeights\" needs one weight per shape";
    // This setting and the next are unsigned bytes, so only the upper end needs a test.
    if (text.meshCompression > kMeshCompressionHigh)
        return "\"m_MeshCompression\" must be 0 (off) to 3 (high)";
    if (text.streamCompression > 2)
        return "\"m_StreamCompression\" must be 0 to 2";
    return std::string();
}

// Builds mesh (as Reset left it) from text through its setters.
std::string ApplyText(const MeshText& text, Mesh& mesh)
{
    // A problem found here returns before the first setter, with the mesh untouched. A refusal by
    // SetIndices or SetBoneWeights further down returns with the mesh partly filled, so the caller
    // has to treat any non-empty result as a failed build.
    const std::string problem = FindTextProblem(text);
    if (!problem.empty())
        return problem;
    const size_t n = text.vertices.size();
    mesh.SetName(text.name.c_str());
    // Positions come before every other channel because they fix the vertex count that the others
    // have to match. Absent channels are skipped, not set with a count of 0.
    if (n > 0)
        mesh.SetVertices(text.vertices.data(), n);
    if (!text.normals.empty())
        mesh.SetNormals(text.normals.data(), n);
    if (!text.tangents.empty())
        mesh.SetTangents(text.tangents.data(), n);
    if (!text.uv.empty())
        mesh.SetUv(0, text.uv.data(), n);
    if (!text.uv2.empty())
        mesh.SetUv(1, text.uv2.data(), n);
    if (!text.colors32.empty())
        mesh.SetColors32(text.colors32.data(), n);
    // Makes the slots first; SetIndices and GetSubMeshesForWrite below address them by i.
    mesh.SetSubMeshCount(UInt32(text.subMeshes.size()));
    for (size_t i = 0; i < text.subMeshes.size(); ++i)
    {
        const SubMeshText& subMesh = text.subMeshes[i];
        if (!mesh.SetIndices(subMesh.indices.data(), UInt32(subMesh.indices.size()), UInt32(i), subMesh.topology, 0))
            return "\"subMeshes\"[" + std::to_string(i) + "]: the mesh refused its indices (see the log)";
        // Has to follow SetIndices, which works out the sub-mesh's bounds from its indices and
        // would overwrite a box stored earlier.
        if (!std::isnan(subMesh.localAABB.m_Center.x))
            mesh.GetSubMeshesForWrite()[i].localAABB = subMesh.localAABB;
    }
    if (!text.boneWeights.empty())
    {
        // FindTextProblem has made sure that a non-empty boneWeights has exactly n entries, so
        // both arrays can be walked with the same v.
        std::vector<BoneInfluence> skin(n);
        for (size_t v = 0; v < n; ++v)
            for (int j = 0; j < 4; ++j)
            {
                skin[v].weight[j] = text.boneWeights[v].weight[j];
                skin[v].boneIndex[j] = text.boneWeights[v].boneIndex[j];
            }
        if (!mesh.SetBoneWeights(skin.data(), n))
            return "the mesh refused \"boneWeights\" (see the log)";
    }
    if (!text.bindposes.empty())
        mesh.SetBindposes(text.bindposes.data(), text.bindposes.size());
    mesh.SetBoneNameHashes(text.boneNameHashes);
    mesh.SetRootBoneNameHash(text.rootBoneNameHash);

    // The blend shapes are filled through a direct reference, not a setter, so nothing reacts to
    // the change until RefreshVertexLayout is called after the last list is in place.
    BlendShapeData& shapes = mesh.GetBlendShapeDataForWrite();
    shapes.Clear();
    for (const BlendVertexText& v : text.blendShapes.vertices)
    {
        BlendShapeVertex vertex;
        vertex.vertex = v.vertex;
        vertex.normal = v.normal;
        vertex.tangent = v.tangent;
        vertex.index = v.index;
        shapes.vertices.push_back(vertex);
    }
    for (const BlendShapeText& s : text.blendShapes.shapes)
        shapes.shapes.push_back({s.firstVertex, s.vertexCount, s.hasNormals, s.hasTangents});
    for (const BlendChannelText& c : text.blendShapes.channels)
        shapes.channels.push_back({c.name, c.nameHash, c.frameIndex, c.frameCount});
    shapes.fullWeights = text.blendShapes.fullWeights;
    // Blend shapes choose the skinning streams, as bone weights do.
    mesh.RefreshVertexLayout();

    // Comes after the positions and indices, so that a box named in the text has the last word
    // over the one the setters worked out.
    if (!std::isnan(text.bounds.m_Center.x))
        mesh.SetBounds(text.bounds);
    // No channel setter may be moved below this point, since a mesh with stream compression on no
    // longer takes them.
    mesh.SetMeshCompression(text.meshCompression);
    mesh.SetStreamCompression(text.streamCompression);
    mesh.SetIsReadable(text.isReadable);
    mesh.SetKeepVertices(text.keepVertices);
    mesh.SetKeepIndices(text.keepIndices);
    mesh.SetMeshUsageFlags(text.usageFlags);
    return std::string();
}

void ReadMeshText(Object& object, JsonTransferReader& reader)
{
    Mesh& mesh = static_cast<Mesh&>(object);
    // Starts from the mesh's own values, so a field the description leaves out keeps what the mesh
    // already had.
    MeshText text = TextOf(mesh);
    // TextOf has just filled in the mesh's present bounds. Left there, they would look like bounds
    // given by the text, and ApplyText would put the old box over the one worked out from the new
    // vertices.
    text.bounds = kNoBounds;
    for (SubMeshText& subMesh : text.subMeshes)
        subMesh.localAABB = kNoBounds;
    text.Transfer(reader);
    // The problem is reported through the reader, so it joins the errors of the description's
    // other fields.
    const std::string problem = ApplyText(text, mesh);
    if (!problem.empty())
        reader.ReportError(problem.c_str());
}

void WriteMeshText(Object& object, JsonTransferWriter& writer)
{
    MeshText text = TextOf(static_cast<Mesh&>(object));
    text.Transfer(writer);
}
} // namespace contentmesh

void RegisterContentMeshClass()
{
    // Ties both functions to the Mesh class ID. They take an Object and cast it to Mesh without a
    // check, so they must not be registered for any other class.
    RegisterContentClassFunctions(Mesh::kClassID, &contentmesh::ReadMeshText, &contentmesh::WriteMeshText);
}

std::vector<ContentSeedFile> MakeMeshSeedFiles()
{
    std::vector<ContentSeedFile> seeds;
    // Without the Mesh class, or before RegisterContentMeshClass has run, the list comes back
    // empty and no build is tried.
    if (FindClassInfo(Mesh::kClassID) == nullptr || !HasContentClassFunctions(Mesh::kClassID))
        return seeds;
    ContentSeedFile seed{"meshes.assets", {}};
    // Two meshes that cover different parts of the text form. The first has 4 vertices with all
    // the plain channels and two sub-meshes of different topology: 6 indices forming two
    // triangles, and 2 indices with topology 3. The second has 3 vertices with skin, bind poses,
    // mesh compression and one blend shape. When editing, keep each channel as long as its
    // vertices and every index below their count, or FindTextProblem refuses the mesh.
    const char* description = R"({"objects": [
        {"class": "Mesh", "id": 1, "fields": {"m_Name": "plain",
            "vertices": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}, {"x": 1, "y": 1, "z": 0}, {"x": 1, "y": 0, "z": 0}],
            "normals": [{"x": 0, "y": 0, "z": -1}, {"x": 0, "y": 0, "z": -1}, {"x": 0, "y": 0, "z": 1}, {"x": 0, "y": 0, "z": 1}],
            "tangents": [{"x": 1, "y": 0, "z": 0, "w": 1}, {"x": 1, "y": 0, "z": 0, "w": -1},
                         {"x": 0, "y": 1, "z": 0, "w": 1}, {"x": 0, "y": 1, "z": 0, "w": 1}],
            "uv": [{"x": 0, "y": 0}, {"x": 0, "y": 1}, {"x": 1, "y": 1}, {"x": 1, "y": 0}],
            "uv2": [{"x": 0, "y": 0}, {"x": 0, "y": 2}, {"x": 2, "y": 2}, {"x": 2, "y": 0}],
            "colors32": [{"rgba": 4278190335}, {"rgba": 4278255360}, {"rgba": 4294901760}, {"rgba": 2155905152}],
            "subMeshes": [{"topology": 0, "indices": [0, 1, 2, 0, 2, 3]}, {"topology": 3, "indices": [0, 2]}]}},
        {"class": "Mesh", "id": 2, "fields": {"m_Name": "skinned", "m_MeshCompression": 2,
            "vertices": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}, {"x": 1, "y": 1, "z": 0}],
            "normals": [{"x": 0, "y": 0, "z": 1}, {"x": 0, "y": 0, "z": 1}, {"x": 0, "y": 0, "z": 1}],
            "uv": [{"x": 0, "y": 0}, {"x": 0, "y": 1}, {"x": 1, "y": 1}],
            "subMeshes": [{"topology": 0, "indices": [0, 1, 2]}],
            "boneWeights": [{"weight0": 1, "boneIndex0": 0}, {"weight0": 0.5, "weight1": 0.5, "boneIndex0": 0, "boneIndex1": 1},
                            {"weight0": 0.25, "weight1": 0.25, "weight2": 0.25, "weight3": 0.25,
                             "boneIndex0": 0, "boneIndex1": 1, "boneIndex2": 0, "boneIndex3": 1}],
            "bindposes": [{"e00": 1, "e11": 1, "e22": 1, "e33": 1}, {"e00": 1, "e11": 1, "e22": 1, "e33": 1, "e03": -1}],
            "boneNameHashes": [11, 22], "rootBoneNameHash": 11,
            "blendShapes": {"vertices": [{"vertex": {"x": 0, "y": 0, "z": 1}, "index": 2}],
                            "shapes": [{"firstVertex": 0, "vertexCount": 1}],
                            "channels": [{"name": "Up", "nameHash": 5, "frameIndex": 0, "frameCount": 1}],
                            "fullWeights": [100]}}}
    ]})";
    // The seed is added only when the build succeeds; a failed one gives an empty list, not a file
    // without bytes.
    if (BuildSerializedFileInMemory(description, seed.bytes))
        seeds.push_back(std::move(seed));
    return seeds;
}
