#include "Runtime/Player/Bindings/PlayerScriptBindings.h"

void RegisterApplicationBindings();

void RegisterPlayerScriptBindings()
{
    RegisterApplicationBindings();
}
