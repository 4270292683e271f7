#include "Runtime/Camera/ActiveLights.h"

void ActiveLights::Clear()
{
    lights.clear();
    hasMainLight = false;
    directionalCount = spotCount = pointCount = offScreenSpotCount = offScreenPointCount = 0;
}
