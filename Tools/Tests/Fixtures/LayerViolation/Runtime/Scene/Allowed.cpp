// A lower layer and a system header: allowed.
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Scene/Transform.h"
#include <vector>
#include "Runtime/Scene/Internal/Detail.h"
