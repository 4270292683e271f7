// The core reaching up into the scene: refused.
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Scene/Transform.h"
