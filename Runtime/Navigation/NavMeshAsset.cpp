/*
 * Builds the runtime side of the asset from its baked bytes: the mesh first, then a query over it,
 * then, where heights are to be refined, a height query attached to that query. Create starts with
 * Destroy and falls back to Destroy when a step fails, so a mesh is left only together with its
 * query. Destroy detaches the manager before it frees anything.
 */
#include "Runtime/Navigation/NavMeshAsset.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshManager.h"

IMPLEMENT_OBJECT_CLASS(NavMesh)

NavMesh::NavMesh(MemLabelId label, int mode)
    : NamedObject(label, mode), m_MeshData(kMemDynamicArray), m_Heightmaps(kMemDynamicArray)
{
}

NavMesh::~NavMesh() { Destroy(); }

void NavMesh::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A level wakes its settings before its assets, and the settings build
    // the runtime they hand to the manager: rebuilding it here would take
    // the fresh crowd away again.
    if (m_NavMesh == nullptr)
        Create();
}

void NavMesh::SetMeshData(const UInt8* data, size_t size)
{
    m_MeshData.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_MeshData.data(), data, size);
}

void NavMesh::Create()
{
    Destroy();
    if (m_MeshData.empty())
        return;
    m_NavMesh = allocateNavMesh();
    if (m_NavMesh == nullptr || NavStatusFailed(LoadNavMeshTileSet(m_NavMesh, m_MeshData.data(), m_MeshData.size())))
    {
        ErrorString("Creating NavMesh failed");
        Destroy();
        return;
    }
    if (m_NavMesh->tilesInUse() == 0)
    {
        Destroy();
        return;
    }
    m_NavMeshQuery = allocateNavMeshQuery(m_NavMesh, kQueryNodes);
    if (m_NavMeshQuery == nullptr)
    {
        ErrorString("Creating NavMesh failed");
        Destroy();
        return;
    }
    // An empty slot 0 ends the build here with mesh and query kept, because the climb and the
    // flags below come from that tile's header.
    const dtMeshTile* first = m_NavMesh->slotCount() > 0 ? m_NavMesh->tileAt(0) : nullptr;
    if (first == nullptr || first->header == nullptr)
        return;
    if ((first->header->flags & NavTileHeightMesh) == 0 && m_Heightmaps.empty())
    {
        VELMO_DELETE(m_HeightMeshQuery, kMemNavigation);
        m_HeightMeshQuery = nullptr;
        m_NavMeshQuery->setHeightMeshQuery(nullptr);
        return;
    }
    if (m_HeightMeshQuery == nullptr)
    {
        m_HeightMeshQuery = VELMO_NEW(HeightMeshQuery, kMemNavigation)();
        // A walkable climb of 0.4 gives an offset of 0.42. The query gets the address of the
        // member array, not a copy made here.
        m_HeightMeshQuery->Init(&m_Heightmaps, kClimbOffsetScale * first->header->walkableClimb);
    }
    m_NavMeshQuery->setHeightMeshQuery(m_HeightMeshQuery);
}

void NavMesh::Destroy()
{
    // The manager compares this pointer with the mesh in use and on a match unloads its crowd, so
    // this must run while mesh and query still exist.
    if (m_NavMesh != nullptr)
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->OnNavMeshDestroyed(m_NavMesh);
    freeNavMesh(m_NavMesh);
    freeNavMeshQuery(m_NavMeshQuery);
    VELMO_DELETE(m_HeightMeshQuery, kMemNavigation);
    m_NavMesh = nullptr;
    m_NavMeshQuery = nullptr;
    m_HeightMeshQuery = nullptr;
}
