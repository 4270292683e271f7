// Managed code reaching into the engine: the check must refuse this.
#include "Platform/Managed/Object.h"
#include "Runtime/Scene/Transform.h"
