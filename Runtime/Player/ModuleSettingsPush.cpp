/*
 * Keeps one process-wide function pointer, null until set, and calls it synchronously on each
 * push.
 */
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Core/BaseClasses/GameManager.h"

namespace
{
constinit ModuleSettingsPush s_Push = nullptr;
}

void SetModuleSettingsPush(ModuleSettingsPush push) { s_Push = push; }
ModuleSettingsPush GetModuleSettingsPush() { return s_Push; }

void PushModuleSettings()
{
    if (s_Push != nullptr)
        s_Push();
}

void PushModuleSettingsWithout(int slot, const GameManager& manager)
{
    // Emptied only if the slot still holds this manager, so a replacement already installed there
    // stays.
    if (GetManagerPtrFromContext(slot) == &manager)
        SetManagerPtrInContext(slot, nullptr);
    PushModuleSettings();
}
