#pragma once

// ScriptableObject: a script class derived from it is a data asset rather than a component.

#include "ScriptApi/Core/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class ScriptableObject : public Object
{
    VELMO_MEMBERS(ScriptableObject)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_OVERLOADS(CreateInstance, managed::Ref<ScriptableObject>(managed::Ref<managed::Type>))

public:
    ScriptableObject() = default;
    // Constructor body (".ctor"): creates the native object and binds it to this handle.
    void Ctor();

    // A new instance of the script class; null when the type has no managed class.
    static managed::Ref<ScriptableObject> CreateInstance(managed::Ref<managed::Type> type);
    template <std::derived_from<ScriptableObject> T>
    static managed::Ref<T> CreateInstance()
    {
        return Cast<T>(CreateInstance(managed::TypeOf<T>()));
    }
};

} // namespace VelmoEngine
