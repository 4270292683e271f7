#pragma once
// The component shortcuts of the Component and GameObject bindings
// (get_rigidbody, get_camera, ...): the first component of a fixed engine
// class on a game object, matched exactly or with derived classes.
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "ScriptApi/Component.h"

struct ComponentShortcut
{
    const char* getter;     // managed accessor name, "get_rigidbody"
    const char* className;  // engine class name, "Rigidbody"
    bool exact;             // class ID compared exactly
};

// The shortcut table in getter order: the Component bindings use the first
// kComponentShortcutCount rows; GameObject all but the first (its transform
// getter is get_transform).
extern const ComponentShortcut kComponentShortcuts[];
constexpr int kComponentShortcutTableSize = 18;
constexpr int kComponentShortcutCount = 11;

// The twin of the matching component, or null (also for a class that is not
// registered in this build).
managed::Ref<VelmoEngine::Component> GetShortcutComponent(GameObject& gameObject, int shortcutIndex);
