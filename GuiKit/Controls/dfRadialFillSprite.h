#pragma once
// The radially filled sprite: its atlas item drawn as a triangle fan around a fill origin, cut back slice by slice
// like a clock hand for fill amounts below 1 (cool-downs, progress rings).

#include "GuiKit/Controls/dfSprite.h"

#include <array>

namespace GuiKit {

class dfRadialFillSprite : public dfSprite
{
    VELMO_SCRIPT("", dfRadialFillSprite, dfSprite)
    VELMO_FIELDS(managed::kFieldSerializeField, fillOrigin)
    VELMO_PROPERTIES(FillOrigin)

    // The unit square's boundary, clockwise from the top centre.
    static const std::array<VelmoEngine::Vector3, 8> RadialPoints;

    dfRadialFillSprite();

    dfPivotPoint get_FillOrigin();
    void set_FillOrigin(dfPivotPoint value);

protected:
    // The fan's indices assume an empty buffer (the control's own). An origin outside 0..8 raises.
    void OnRebuildRenderData() override;

public:
    dfPivotPoint fillOrigin = dfPivotPoint::MiddleCenter;
};

} // namespace GuiKit
