/*
 * Fills and answers the project's table of navigation areas. Reset writes the built-in rows from a
 * constant table and gives the rest common defaults, while GetLayerFieldName supplies the field
 * names under which Transfer passes the rows. Costs are read with a range check, names of fields
 * without one.
 */
#include "Runtime/Navigation/NavMeshLayers.h"
#include <array>
#include <string>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(NavMeshLayers)

NavMeshLayers::NavMeshLayers(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}

NavMeshLayers::~NavMeshLayers() {}

void NavMeshLayers::Reset()
{
    static const struct
    {
        const char* name;
        float cost;
        int editType;
    } kBuiltin[kBuiltinLayerCount] = {
        {"Default", 1.0f, NavMeshLayerData::kEditableCost},
        {"Not Walkable", 1.0f, 0},
        {"Jump", 2.0f, NavMeshLayerData::kEditableCost},
    };
    for (int area = 0; area < kLayerCount; ++area)
    {
        NavMeshLayerData& layer = m_Layers[area];
        if (area < kBuiltinLayerCount)
        {
            layer.name = kBuiltin[area].name;
            layer.cost = kBuiltin[area].cost;
            layer.editType = kBuiltin[area].editType;
        }
        else
        {
            // The name is left as it is, so a reset does not wipe what the user called the area.
            layer.cost = 1.0f;
            layer.editType = NavMeshLayerData::kEditableName | NavMeshLayerData::kEditableCost;
        }
    }
}

float NavMeshLayers::GetLayerCost(int area) const
{
    if (area < 0 || area >= kLayerCount)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[area].cost;
}

const char* NavMeshLayers::GetLayerFieldName(int area)
{
    // Built once, on the first call, and kept until the program ends, so the returned pointers
    // stay valid. Area 5 gives "User Layer 2". The caller must pass 0 to 31. Changing the wording
    // changes the field names Transfer uses.
    static const std::array<std::string, kLayerCount> kNames = [] {
        std::array<std::string, kLayerCount> names;
        for (int i = 0; i < kLayerCount; ++i)
            names[i] = i < kBuiltinLayerCount ? "Built-in Layer " + std::to_string(i)
                                              : "User Layer " + std::to_string(i - kBuiltinLayerCount);
        return names;
    }();
    return kNames[area].c_str();
}

NavMeshLayers* GetNavMeshLayersPtr() { return static_cast<NavMeshLayers*>(GetManagerPtrFromContext(kNavMeshLayersSlot)); }
