/*
 * Builds a layout option as a kind paired with a boxed value; Create allocates the object and then
 * runs Ctor, and neither checks that the value's type suits the kind.
 */
#include "ScriptApi/GUI/GUILayoutOption.h"

namespace VelmoEngine {

void GUILayoutOption::Ctor(LayoutOptionKind optionKind, managed::Ref<managed::Object> optionValue)
{
    kind = optionKind;
    value = std::move(optionValue);
}

managed::Ref<GUILayoutOption> GUILayoutOption::Create(LayoutOptionKind optionKind,
                                                      managed::Ref<managed::Object> optionValue)
{
    managed::Ref<GUILayoutOption> option = managed::New<GUILayoutOption>();
    option->Ctor(optionKind, std::move(optionValue));
    return option;
}

} // namespace VelmoEngine
