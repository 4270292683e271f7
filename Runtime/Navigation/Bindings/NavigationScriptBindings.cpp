#include "Runtime/Navigation/Bindings/NavigationScriptBindings.h"

// The agent's rows are bound once the component exists.
void RegisterNavigationScriptBindings()
{
}
