#pragma once
// The component shortcuts of the Component and GameObject bindings
// (get_rigidbody, get_camera, ...): the first component of a fixed engine
// class on a game object, matched exactly or with derived classes.
#include <string_view>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "ScriptApi/Core/Component.h"

struct ComponentShortcut
{
    const char* getter;     // managed accessor name, "get_rigidbody"
    const char* className;  // engine class name, "Rigidbody"
    bool exact;             // class ID compared exactly
};

// The shortcut table in getter order: Component offers the first 11 rows,
// GameObject all but the first (its transform getter is get_transform). The
// rows of the call tables find theirs by getter name (ShortcutIndex).
inline constexpr ComponentShortcut kComponentShortcuts[] = {
    {"InternalGetTransform", "Transform", true},
    {"get_rigidbody", "Rigidbody", false},
    {"get_camera", "Camera", true},
    {"get_light", "Light", true},
    {"get_animation", "Animation", true},
    {"get_renderer", "Renderer", false},
    {"get_audio", "AudioSource", false},
    {"get_guiText", "GUIText", false},
    {"get_guiTexture", "GUITexture", false},
    {"get_collider", "Collider", false},
    {"get_particleSystem", "ParticleSystem", false},
    {"get_rigidbody2D", "Rigidbody2D", true},
    {"get_constantForce", "ConstantForce", false},
    {"get_networkView", "NetworkView", false},
    {"get_guiElement", "GUIElement", false},
    {"get_collider2D", "Collider2D", false},
    {"get_hingeJoint", "HingeJoint", false},
    {"get_particleEmitter", "ParticleEmitter", false},
};
constexpr int kComponentShortcutTableSize = static_cast<int>(std::size(kComponentShortcuts));

// The row of a getter; -1 when there is none.
constexpr int ShortcutIndex(std::string_view getter)
{
    for (int i = 0; i < kComponentShortcutTableSize; ++i)
        if (getter == kComponentShortcuts[i].getter)
            return i;
    return -1;
}

// The twin of the matching component, or null (also for a class that is not
// registered in this build).
managed::Ref<VelmoEngine::Component> GetShortcutComponent(GameObject& gameObject, int shortcutIndex);
