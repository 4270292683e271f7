#include "Runtime/IMGUI/Bindings/IMGUIBindingGroups.h"

void RegisterGUIElementBindings()
{
}
