#pragma once
// NavMeshLayers (class 126, context slot 15): the project's table of the 32
// navigation areas, each with a name, a default traversal cost and what may
// be edited. Agents copy the costs when they join the crowd. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"

struct NavMeshLayerData
{
    // editType bits.
    static constexpr int kEditableName = 1;
    static constexpr int kEditableCost = 2;
    // The type-tree flag of values that may not be edited.
    static constexpr UInt32 kNotEditable = 0x10;

    EngineString name;
    float cost = 1.0f;
    int editType = kEditableName | kEditableCost;

    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", (editType & kEditableName) ? 0 : kNotEditable);
        transfer.Transfer(cost, "cost", (editType & kEditableCost) ? 0 : kNotEditable);
        transfer.Transfer(editType, "editType", kNotEditable | 0x1);
    }
};

class NavMeshLayers : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, kNavMeshLayersClassID)
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kBuiltinLayerCount = 3;

    // Empty names, cost 1, both editable; Reset gives the built-in areas theirs.
    NavMeshLayers(MemLabelId label, int mode);
    ~NavMeshLayers() override;

    // "Default" (cost 1), "Not Walkable" (1), "Jump" (2); the other areas keep
    // their names, cost 1, both editable.
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        for (int area = 0; area < kLayerCount; ++area)
            transfer.Transfer(m_Layers[area], GetLayerFieldName(area));
    }

    // Areas 0..31; any other reports "Index out of bounds" and answers 0.
    float GetLayerCost(int area) const;
    // "Built-in Layer 0".."Built-in Layer 2", then "User Layer 0".."User Layer 28".
    static const char* GetLayerFieldName(int area);

    NavMeshLayerData m_Layers[kLayerCount];
};

// The manager in slot 15, or null.
NavMeshLayers* GetNavMeshLayersPtr();
