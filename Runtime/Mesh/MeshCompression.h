#pragma once
// Lossy mesh compression: a mesh's vertices, texture coordinates, normals,
// tangents, colours, indices and skin as bit-packed quantised arrays, stored
// in place of the index buffer, skin and vertex data when m_MeshCompression
// is 1 (low), 2 (medium) or 3 (high). Sub-meshes, blend shapes, bind poses
// and bone hashes are stored as they are.
#include "Runtime/Core/Geometry/PackedBitVector.h"

class Mesh;

enum MeshCompressionLevel
{
    kMeshCompressionOff = 0,
    kMeshCompressionLow = 1,
    kMeshCompressionMedium = 2,
    kMeshCompressionHigh = 3,
};

// "m_CompressedMesh": eleven packed vectors, the first five in the float form.
// Empty (every count, range, start and bit size 0) when the mesh is stored
// uncompressed.
struct CompressedMesh
{
    PackedFloatVector m_Vertices;  // 3 per vertex
    PackedFloatVector m_UV;        // uv0 pairs, then uv1 pairs when both are there
    PackedFloatVector m_BindPoses; // 16 per matrix; never filled by CompressMesh
    PackedFloatVector m_Normals;   // x, y per vertex
    PackedFloatVector m_Tangents;  // x, y per vertex
    PackedBitVector m_Weights;     // skin weights in 31sts, up to three per vertex
    PackedBitVector m_NormalSigns; // 1 when z > 0
    PackedBitVector m_TangentSigns; // z > 0, w > 0 per tangent
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;   // the 16-bit indices
    PackedBitVector m_Colors;      // the packed 32-bit colours

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

// Fills compressed from mesh at level (1 low .. 3 high; above 3 counts as 3).
// A mesh with uv1 but no uv0 loses its texture coordinates, with an error.
void CompressMesh(CompressedMesh& compressed, const Mesh& mesh, int level);

// Rebuilds mesh's index buffer, vertex data (all-float formats: table 0,
// whatever the stream compression asks), bind poses (when stored) and skin
// from compressed. False, with an error logged, when the vectors are damaged
// or disagree with each other (the mesh is then left for the caller to empty).
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh);
