#pragma once
// dfReflectionExtensions: the kit's message send by name to the script components of a game object, and the
// instance fields of a class with its parents'.

#include <span>
#include <vector>

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Value.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfReflectionExtensions : public managed::Object
{
    VELMO_SCRIPT("", dfReflectionExtensions, managed::Object)
    VELMO_OVERLOADS(Signal, bool(managed::Ref<VelmoEngine::GameObject>, managed::Ref<managed::String>, managed::Ref<ObjectArray>))
    VELMO_METHODS(SignalHierarchy)

public:
    using ObjectArray = managed::Array<managed::Ref<managed::Object>>;

    // On every enabled script component of target: the method of that name whose parameters take the
    // arguments, else (with arguments) the one without parameters; an enumerator result runs as a coroutine of
    // that component. True when any component had such a method. A method's error reaches the caller.
    static bool Signal(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                       managed::Ref<ObjectArray> args);
    static bool Signal(VelmoEngine::GameObject* target, std::string_view message, std::span<const managed::Value> args);
    // Signal on the object, then on each parent in turn until one handles it.
    static bool SignalHierarchy(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                                managed::Ref<ObjectArray> args);

    // The instance fields of klass, then of each parent (most derived first); none for null.
    static std::vector<const managed::Field*> GetAllFields(const managed::Class* klass);
};

} // namespace GuiKit
