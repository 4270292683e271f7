#pragma once
// NavMesh (class 194): a baked navigation mesh, its tile-set bytes and the
// terrains that refine its heights. After loading it builds its runtime mesh,
// one query of 2048 nodes and, for a tile set baked with a height mesh or an
// asset with terrains, a HeightMeshQuery in that query. The scene's
// NavMeshSettings hands them to the navigation manager. Main thread.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Navigation/HeightMeshQuery.h"

class dtNavMesh;
class dtNavMeshQuery;

class NavMesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(NavMesh, NamedObject, kNavMeshClassID)
public:
    static constexpr int kQueryNodes = 2048;
    // The height query's offset over the first tile's walkable climb.
    static constexpr float kClimbOffsetScale = 1.05f;

    NavMesh(MemLabelId label, int mode);
    ~NavMesh() override;

    // Create, unless the runtime exists (the scene's settings woke first).
    void PostLoad(int mode) override;

    // Rebuilds the runtime from the fields (Destroy first). Empty bytes or a
    // set without tiles give no runtime, silently; a set the mesh refuses
    // reports "Creating NavMesh failed" and gives none.
    void Create();
    // Tells the manager, then frees mesh, query and height query.
    void Destroy();

    dtNavMesh* GetNavMesh() const { return m_NavMesh; }
    dtNavMeshQuery* GetNavMeshQuery() const { return m_NavMeshQuery; }
    HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightMeshQuery; }

    const UInt8* GetMeshData() const { return m_MeshData.data(); }
    size_t GetMeshDataSize() const { return m_MeshData.size(); }
    // Replaces the bytes (the runtime stays until the next Create).
    void SetMeshData(const UInt8* data, size_t size);
    const dynamic_array<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }
    dynamic_array<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.Align();
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    }

private:
    dynamic_array<UInt8> m_MeshData;
    dynamic_array<HeightmapData> m_Heightmaps;
    dtNavMesh* m_NavMesh = nullptr;
    dtNavMeshQuery* m_NavMeshQuery = nullptr;
    HeightMeshQuery* m_HeightMeshQuery = nullptr;
};
