#pragma once

// A size or stretch option of a layout element.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUILayoutOption : public managed::Object
{
    VELMO_MEMBERS(GUILayoutOption)
    VELMO_FIELDS(0, type, value)

public:
    int32_t type = 0;
    managed::Ref<managed::Object> value;
};

} // namespace VelmoEngine
