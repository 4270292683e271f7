#include "GuiKit/Render/dfReflectionExtensions.h"

namespace GuiKit {

void dfReflectionExtensions::ScriptMembers(managed::ClassBuilder<dfReflectionExtensions>& c)
{
    using T = dfReflectionExtensions;
    c.Method<bool(managed::Ref<VelmoEngine::GameObject>, managed::Ref<managed::String>, managed::Ref<ObjectArray>),
             &T::Signal>("Signal")
        .Method<&T::SignalHierarchy>("SignalHierarchy");
}

bool dfReflectionExtensions::Signal(managed::Ref<VelmoEngine::GameObject> target, managed::Ref<managed::String> message,
                                    managed::Ref<ObjectArray> args)
{
    (void)target;
    (void)message;
    (void)args;
    return false;
}

bool dfReflectionExtensions::Signal(VelmoEngine::GameObject* target, std::string_view message,
                                    std::span<const managed::Value> args)
{
    (void)target;
    (void)message;
    (void)args;
    return false;
}

bool dfReflectionExtensions::SignalHierarchy(managed::Ref<VelmoEngine::GameObject> target,
                                             managed::Ref<managed::String> message, managed::Ref<ObjectArray> args)
{
    (void)target;
    (void)message;
    (void)args;
    return false;
}

std::vector<const managed::Field*> dfReflectionExtensions::GetAllFields(const managed::Class* klass)
{
    std::vector<const managed::Field*> fields;
    for (const managed::Class* c = klass; c; c = c->GetParent())
        for (const managed::Field& field : c->GetFields())
            fields.push_back(&field);
    return fields;
}

} // namespace GuiKit
