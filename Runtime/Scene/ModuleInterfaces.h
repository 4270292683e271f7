#pragma once
// Each module interface has a header of its own (PhysicsInterface.h,
// RaycastInterface.h, ...), which a new module adds beside the others. This
// one stands only for the includers in the camera module and the graphics
// device, and goes when they include those headers.
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/RaycastInterface.h"
#include "Runtime/Scene/TerrainInterface.h"
