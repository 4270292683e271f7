#pragma once
// Many small meshes (mostly quads) drawn as one mesh with one material. Members join through MeshBatchMember,
// which finds the batcher's object by name at start-up and hands over its mesh filter; the batcher hides the
// member's own renderer and every frame writes the members' world-space geometry into its combined mesh. Simple
// mode re-reads the members' meshes each frame; sorted mode keeps copies of their geometry, draws higher objects
// first and can re-sort while a board tile turns.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// One member's geometry as it was when it joined (sorted mode), with the other filters under its parent that
// are drawn with it: those at least as high just before it, the lower ones just after, each list highest first.
class MeshBatchEntry final : public managed::Object
{
    VELMO_MEMBERS(MeshBatchEntry)
    VELMO_FIELDS(managed::kFieldPublic, transform, vertices, triangles, uv, normals, above, below)
    VELMO_METHODS(CompareTo)

public:
    using EntryArray = managed::Array<managed::Ref<MeshBatchEntry>>;

    // An entry for the filter: its transform and copies of its mesh's arrays.
    static managed::Ref<MeshBatchEntry> For(const managed::Ref<VelmoEngine::MeshFilter>& filter);

    // 1 when this entry is lower than other (or the heights do not compare), else -1; never 0. None answers 1;
    // an object that is no entry raises ArgumentException.
    int32_t CompareTo(managed::Ref<managed::Object> other);
    // The world height of the entry's transform.
    float Height() const;
    int32_t VertexCount() const { return vertices ? vertices->GetLength() : 0; }
    int32_t IndexCount() const { return triangles ? triangles->GetLength() : 0; }

    managed::Ref<VelmoEngine::Transform> transform;
    managed::Ref<managed::Array<VelmoEngine::Vector3>> vertices;
    managed::Ref<managed::Array<int32_t>> triangles;
    managed::Ref<managed::Array<VelmoEngine::Vector2>> uv;
    managed::Ref<managed::Array<VelmoEngine::Vector3>> normals;
    managed::Ref<EntryArray> above;
    managed::Ref<EntryArray> below;
};

class MeshBatcher : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MeshBatcher, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, combinedMesh, entries, filters, entryOrder,
                 vertices, triangles, uv, normals)
    VELMO_FIELDS(managed::kFieldPublic, simpleMode, resortWhileTilesTurn, quadsOnly)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, dirty, vertexCount, indexCount)
    VELMO_METHODS(Add)

public:
    using EntryList = managed::List<managed::Ref<MeshBatchEntry>>;
    using FilterList = managed::List<managed::Ref<VelmoEngine::MeshFilter>>;
    using EntryArray = MeshBatchEntry::EntryArray;

    MeshBatcher();

    // A member joins: its renderer is switched off, its geometry counted and its own mesh cleared. A filter
    // that joined already (as a member or drawn with one) is refused with an error.
    void Add(managed::Ref<VelmoEngine::MeshFilter> filter);

    // At the world origin, so world positions are written as they are.
    void Start();
    // After the frame's movers.
    void LateUpdate();

    void RebuildSimple();
    void UpdateSorted();
    // Whether the filter's transform is drawn by this batcher already.
    bool Holds(const managed::Ref<VelmoEngine::MeshFilter>& filter) const;

    managed::Ref<VelmoEngine::Mesh> combinedMesh;
    managed::Ref<EntryList> entries;
    managed::Ref<FilterList> filters;
    managed::Ref<EntryArray> entryOrder;
    managed::Ref<managed::Array<VelmoEngine::Vector3>> vertices;
    managed::Ref<managed::Array<int32_t>> triangles;
    managed::Ref<managed::Array<VelmoEngine::Vector2>> uv;
    managed::Ref<managed::Array<VelmoEngine::Vector3>> normals;
    bool simpleMode = true;
    bool resortWhileTilesTurn = false;
    bool quadsOnly = true;
    bool dirty = false;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;

private:
    void AddSorted(const managed::Ref<VelmoEngine::MeshFilter>& filter);
    void Allocate(int32_t vertexTotal, int32_t indexTotal);
    // Writes the entry at the running offsets and moves them on.
    void Write(MeshBatchEntry& entry, int32_t& v, int32_t& t);
    void SortEntryOrder();
};

// Hands its object's mesh filter to the batcher whose game object is named batcherName, once, at start-up. No
// such object (or no batcher on it): the member stays as it is and draws itself.
class MeshBatchMember : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MeshBatchMember, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, batcherName)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, batcher)

public:
    void Start();

    managed::Ref<managed::String> batcherName;
    managed::Ref<MeshBatcher> batcher;
};

} // namespace Game
