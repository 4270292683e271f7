#pragma once
// Small behaviours the scene and prefab data put on objects, each doing one job on its own object: removal on a
// message, a log of plug-in messages, a world rotation held still, a pulsing grey, the high-resolution texture.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

// Removes its game object when an animation, tween or sender calls either handler by name.
class DestroyOnEvent : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", DestroyOnEvent, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(DestroyNow, OnFinished)

public:
    void DestroyNow();
    void OnFinished();
};

// The listener object of a plug-in: every text it is sent goes to the log behind a fixed prefix.
class PluginMessageLogger : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PluginMessageLogger, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnPluginMessage)

public:
    void OnPluginMessage(managed::Ref<managed::String> message);
};

// Holds the object's world rotation as it was at start-up while its parents turn (its position still follows).
class KeepWorldRotation : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", KeepWorldRotation, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, cachedTransform, fixedRotation)

public:
    void Start();
    // After the frame's movers, so what is drawn is the held rotation.
    void LateUpdate();

    managed::Ref<VelmoEngine::Transform> cachedTransform;
    VelmoEngine::Quaternion fixedRotation = VelmoEngine::Quaternion::get_identity();
};

// Swings the renderer's main colour between dark and light grey, speed pulses a second on the game clock (a time
// scale of 0 holds it). A missing renderer, material or colour property is reported once at start-up and leaves
// the component inert.
class PulsingMaterial : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PulsingMaterial, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, propertyName, errorText, speed, amplitude, baseLevel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, valid, target)

public:
    PulsingMaterial();

    void Start();
    void Update();
    // The grey level at a game time.
    float LevelAt(float time) const;

    managed::Ref<managed::String> propertyName;
    managed::Ref<managed::String> errorText;
    float speed = 1.0f;
    float amplitude = 0.5f;
    float baseLevel = 0.5f;
    bool valid = false;
    managed::Ref<VelmoEngine::Renderer> target;
};

// On a high-end device, puts the 2D texture at resourcePath on the renderer's material; elsewhere, or when the
// resource is missing or no 2D texture, the material stays as it is.
class HighResTexture : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", HighResTexture, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, resourcePath)

public:
    void Start();

    managed::Ref<managed::String> resourcePath;
};

} // namespace Game
