#pragma once
#include "Platform/Managed/MemberLists.h"

// Implemented by script classes that want to be told around serialization of their fields.

namespace VelmoEngine {

// An interface: a script class derives from it after its managed base.
class ISerializationCallbackReceiver
{
    VELMO_MEMBERS(ISerializationCallbackReceiver)
    VELMO_METHODS(OnBeforeSerialize, OnAfterDeserialize)

public:
    virtual ~ISerializationCallbackReceiver() = default;
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

} // namespace VelmoEngine
