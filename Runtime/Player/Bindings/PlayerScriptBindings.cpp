/*
 * Fans one registration call out to the application, asset bundle and WWW binding groups.
 */
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"

void RegisterApplicationBindings();
void RegisterAssetBundleBindings();
void RegisterWWWBindings();

void RegisterPlayerScriptBindings()
{
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
    RegisterWWWBindings();
}
