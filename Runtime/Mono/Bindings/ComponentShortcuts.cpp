/*
 * Turns a row of the shortcut table into a component: the row's class name becomes a class ID,
 * which is cached across calls, and the game object is queried with it.
 */
#include "Runtime/Mono/Bindings/Internal/ComponentShortcuts.h"

#include <atomic>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"

managed::Ref<VelmoEngine::Component> GetShortcutComponent(GameObject& gameObject, int shortcutIndex)
{
    // Class IDs by name, remembered once found (classes register at start-up, modules may add theirs later).
    static std::atomic<int> s_ClassIDs[kComponentShortcutTableSize];
    const ComponentShortcut& shortcut = kComponentShortcuts[shortcutIndex];
    // Slots hold the ID plus one, so the static array's initial zero reads as -1, not found yet;
    // ID 4 is stored as 5.
    int classID = s_ClassIDs[shortcutIndex].load(std::memory_order_relaxed) - 1;
    if (classID < 0)
    {
        classID = StringToClassID(shortcut.className);
        if (classID < 0)
            return nullptr;
        s_ClassIDs[shortcutIndex].store(classID + 1, std::memory_order_relaxed);
    }
    Component* component =
        shortcut.exact ? gameObject.QueryComponentExactClassID(classID) : gameObject.QueryComponent(classID);
    return TwinResult<VelmoEngine::Component>(component);
}
