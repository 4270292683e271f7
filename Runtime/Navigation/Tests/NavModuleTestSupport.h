#pragma once
// The navigation module's test fixture: the engine's classes with the
// module's (DeclareNavigationClasses: the settings' class initialisation makes
// the manager and its hook), a scene whose NavMeshSettings names a NavMesh
// asset holding a writer-made grid, loaded into the manager, and frames that
// step the navigation hook with a given delta time.
//
//     class MyTest : public navmoduletest::NavModuleTest {};
//     TEST_F(MyTest, Walks)
//     {
//         NavGridDesc grid;                     // 8 x 8 cells of 1 m in 2 x 2 tiles
//         grid.blocked.push_back({3, 0, 5, 6}); // cells x 3..4, z 0..5 blocked
//         LoadScene(MakeNavMeshAsset(grid));
//         GameObject& go = MakeGameObject("Agent", Vector3f(0.5f, 0, 0.5f));
//         ...
//         StepNavigation(0.1f);                 // the time manager's delta, then the hook
//     }
//
// The grid is described as the content builder's {"grid": ...} is: origin,
// cell size, cells, cells per tile, blocked cell rectangles, agent height,
// radius, climb, the height-mesh flag and the bounds tree. One square polygon
// per free cell; tile (i, j) holds cells [i * n, (i + 1) * n) x [j * n, ...).
// Objects made here (assets, settings, game objects) are destroyed in
// TearDown, the manager then unloaded and slot 21 given back.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshGridTiles.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace navmoduletest
{
// Cells [x0, x1) x [z0, z1) have no polygon.
struct NavGridRect
{
    int x0, z0, x1, z1;
};

struct NavGridDesc
{
    Vector3f origin = Vector3f(0.0f, 0.0f, 0.0f);
    float cellSize = 1.0f;
    int cellsX = 8;
    int cellsZ = 8;
    int cellsPerTile = 4;
    std::vector<NavGridRect> blocked;
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentClimb = 0.4f;
    bool heightMesh = false;
    bool boundsTree = true;
    // Surface height of the grid (all cells).
    float height = 0.0f;
    // Run-time off-mesh links a tile's polygon references leave room for.
    int runtimeLinks = 32;
    // Baked off-mesh links, each in the tile whose cell holds its start.
    std::vector<NavTileWriterOffMeshLink> bakedLinks;

    int TilesX() const { return (cellsX + cellsPerTile - 1) / cellsPerTile; }
    int TilesZ() const { return (cellsZ + cellsPerTile - 1) / cellsPerTile; }
    bool IsBlocked(int x, int z) const
    {
        for (const NavGridRect& r : blocked)
            if (x >= r.x0 && x < r.x1 && z >= r.z0 && z < r.z1)
                return true;
        return false;
    }
};

inline NavMeshSetup GridSetup(const NavGridDesc& grid)
{
    NavMeshSetup setup = {};
    setup.origin[0] = grid.origin.x;
    setup.origin[1] = grid.origin.y;
    setup.origin[2] = grid.origin.z;
    setup.tileWidth = grid.cellsPerTile * grid.cellSize;
    setup.tileHeight = grid.cellsPerTile * grid.cellSize;
    setup.maxTiles = grid.TilesX() * grid.TilesZ();
    // Room for run-time links: their references follow the tile's polygons.
    setup.maxPolygons = grid.cellsPerTile * grid.cellsPerTile + grid.runtimeLinks;
    return setup;
}

// The grid as the shared grid writer's description, with the setup above.
inline NavTileSetWriterInput GridInput(const NavGridDesc& grid)
{
    NavGridTileSetDesc desc;
    desc.origin = grid.origin;
    desc.cellSize = grid.cellSize;
    desc.cellsX = grid.cellsX;
    desc.cellsZ = grid.cellsZ;
    desc.cellsPerTile = grid.cellsPerTile;
    desc.blocked.assign(size_t(grid.cellsX) * size_t(grid.cellsZ), 0);
    for (int z = 0; z < grid.cellsZ; ++z)
        for (int x = 0; x < grid.cellsX; ++x)
            desc.blocked[size_t(z) * size_t(grid.cellsX) + size_t(x)] = grid.IsBlocked(x, z) ? 1 : 0;
    desc.surfaceHeight = grid.height;
    desc.walkableHeight = grid.agentHeight;
    desc.walkableRadius = grid.agentRadius;
    desc.walkableClimb = grid.agentClimb;
    desc.tileFlags = grid.heightMesh ? NavTileHeightMesh : 0u;
    desc.boundsTree = grid.boundsTree;
    desc.bakedLinks = grid.bakedLinks;
    NavTileSetWriterInput input;
    BuildNavGridTileSet(desc, input);
    input.setup = GridSetup(grid);
    return input;
}

// Tile (tx, tz) of the grid: its free cells as squares (empty when none is free).
inline NavTileWriterTile GridTile(const NavGridDesc& grid, int tx, int tz)
{
    NavTileSetWriterInput input = GridInput(grid);
    return input.tiles[size_t(tz) * size_t(grid.TilesX()) + size_t(tx)];
}

// The whole grid's tile set (empty when the writer refuses it).
inline std::vector<UInt8> WriteGridTileSet(const NavGridDesc& grid)
{
    const NavTileSetWriterInput input = GridInput(grid);
    std::vector<uint8_t> out;
    if (NavStatusFailed(NavMeshTileWriter::WriteTileSet(input, out)))
        out.clear();
    return std::vector<UInt8>(out.begin(), out.end());
}

// The polygon nearest to point within extents (all areas), or 0.
inline NavPolyRef NearestPolygon(const dtNavMeshQuery& query, const Vector3f& point,
                                 const Vector3f& extents = Vector3f(0.5f, 1.0f, 0.5f))
{
    dtQueryFilter filter;
    NavPolyRef ref = 0;
    query.findNearestPoly(&point.x, &extents.x, &filter, &ref, nullptr);
    return ref;
}

inline void EnsureNavigationRuntime() { scenetest::EnsureModuleRuntime<&DeclareNavigationClasses>(); }

inline NavMeshManager& Manager() { return *GetNavMeshManagerPtr(); }

// Steps the time manager by dt (scaled by the time scale) and runs the navigation hook.
inline void StepNavigation(float dt)
{
    scenetest::s_FrameClock += dt;
    GetTimeManager().Update();
    CallModuleHook(GetModuleHookTable().NavigationUpdate);
}

class NavModuleTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        EnsureNavigationRuntime();
        StartNavigationTest();
    }
    // The per-test part of SetUp, for fixtures that start the engine their
    // own way (the classes declared with the module's).
    void StartNavigationTest()
    {
        m_SavedSettings = GetManagerPtrFromContext(kNavMeshSettingsSlot);
        StartFrameClock(0.02f);
        TimeManager& time = GetTimeManager();
        time.SetTimeScale(1.0f);
        time.ResetTime();
        // The first two updates of a reset clock do not follow it.
        time.Update();
        time.Update();
    }

    void TearDown() override
    {
        DestroyObjects();
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->UnloadNavMesh();
        SetManagerPtrInContext(kNavMeshSettingsSlot, m_SavedSettings);
        GetTimeManager().SetTimeScale(1.0f);
        SetTimeSinceStartupOverride(nullptr);
    }

    // An object made and reset but not woken (as one just read from a file),
    // destroyed in TearDown.
    template<class T> T& MakeUnwokenObject()
    {
        void* memory = AllocateObjectMemory(sizeof(T), alignof(T), kMemBaseObject);
        T& object = *new (memory) T(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(&object);
        m_Objects.push_back(object.GetInstanceID());
        object.Reset();
        return object;
    }

    // A NavMesh asset holding the grid (its runtime built: PostLoad).
    NavMesh& MakeNavMeshAsset(const NavGridDesc& grid = NavGridDesc(), const char* name = "Grid")
    {
        const std::vector<UInt8> bytes = WriteGridTileSet(grid);
        return MakeNavMeshAssetFromBytes(bytes.data(), bytes.size(), name);
    }
    NavMesh& MakeNavMeshAssetFromBytes(const UInt8* bytes, size_t size, const char* name = "Mesh")
    {
        NavMesh& mesh = MakeObject<NavMesh>();
        mesh.SetName(name);
        mesh.SetMeshData(bytes, size);
        mesh.PostLoad(0);
        return mesh;
    }

    // A scene's settings naming mesh (or none), in slot 21 and loaded as a
    // level load wakes it: the manager then has the mesh (or none).
    NavMeshSettings& LoadScene(NavMesh* mesh)
    {
        // Woken once, with its mesh, as a loaded object is (one made from
        // code would first wake without a mesh and unload the manager).
        NavMeshSettings& settings = MakeUnwokenObject<NavMeshSettings>();
        settings.SetNavMeshAsset(mesh);
        SetManagerPtrInContext(kNavMeshSettingsSlot, &settings);
        settings.PostLoad(0);
        return settings;
    }
    NavMeshSettings& LoadScene(NavMesh& mesh) { return LoadScene(&mesh); }
    // The grid's asset and its scene in one.
    NavMeshSettings& LoadGridScene(const NavGridDesc& grid = NavGridDesc())
    {
        return LoadScene(MakeNavMeshAsset(grid));
    }

    // One frame of kFrameTime.
    void RunFrame() override { StepNavigation(float(kFrameTime)); }

    GameManager* m_SavedSettings = nullptr;
};
} // namespace navmoduletest
