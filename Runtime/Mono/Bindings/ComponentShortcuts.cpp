#include "Runtime/Mono/Bindings/ComponentShortcuts.h"

#include <atomic>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"

const ComponentShortcut kComponentShortcuts[kComponentShortcutTableSize] = {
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

managed::Ref<VelmoEngine::Component> GetShortcutComponent(GameObject& gameObject, int shortcutIndex)
{
    // Class IDs by name, remembered once found (classes register at start-up, modules may add theirs later).
    static std::atomic<int> s_ClassIDs[kComponentShortcutTableSize];
    const ComponentShortcut& shortcut = kComponentShortcuts[shortcutIndex];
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
