#pragma once

// Implemented by script classes that want to be told around serialization of their fields.

#include "Platform/Managed/Object.h"

namespace VelmoEngine {

class ISerializationCallbackReceiver : public managed::Object
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

} // namespace VelmoEngine
