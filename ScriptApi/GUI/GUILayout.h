#pragma once

// Controls placed by the automatic layout.

#include "ScriptApi/GUI/GUILayoutOption.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUILayout : public managed::Object
{
    VELMO_MEMBERS(GUILayout)
    VELMO_METHODS(Button)

public:
    using OptionArray = managed::Array<managed::Ref<GUILayoutOption>>;
    // A button in the automatic layout; true in the event in which it is clicked.
    static bool Button(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
};

} // namespace VelmoEngine
