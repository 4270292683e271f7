#include "Runtime/Player/Bindings/PlayerScriptBindings.h"

void RegisterApplicationBindings();
void RegisterAssetBundleBindings();

void RegisterPlayerScriptBindings()
{
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
}
