#pragma once
// The height source a NavMesh installs in its query when it was baked with a
// height mesh or has terrains attached: of the polygon's detail triangles and
// the listed terrains, the surface nearest to the point raised by the offset,
// so an agent keeps to the floor it stands on rather than one below or above.
// Read-only after Init: the crowd's queries call it from its jobs at once.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavHeightQuery.h"

// One terrain whose heights take part: its world position and its data.
struct HeightmapData
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // Gives a height only when it resolves to a TerrainData.
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

class HeightMeshQuery final : public dtHeightQuery
{
public:
    HeightMeshQuery() = default;
    ~HeightMeshQuery() override;

    // The list is the asset's, not copied: it must outlive this query.
    void Init(const dynamic_array<HeightmapData>* heightmaps, float verticalOffset);

    NavStatus GetHeight(const dtMeshTile* tile, const NavPolygon* polygon, const Vector3f& position,
                        float* height) const override;

    // The detail triangle height nearest to raised.y; false over none.
    bool GetDetailHeight(const dtMeshTile* tile, const NavPolygon* polygon, const Vector3f& raised,
                         float* height) const;
    // The terrain height nearest to raised.y; false when no terrain answers.
    bool GetTerrainHeight(const Vector3f& raised, float* height) const;

    const dynamic_array<HeightmapData>* GetHeightmaps() const { return m_Heightmaps; }
    float GetVerticalOffset() const { return m_VerticalOffset; }

private:
    const dynamic_array<HeightmapData>* m_Heightmaps = nullptr;
    float m_VerticalOffset = 0.0f;
};
