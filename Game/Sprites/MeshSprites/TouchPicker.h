#pragma once
// The touch picker of a group of touchable sprites (its children): each frame it casts a ray from the sprite camera
// through the first touch, takes the nearest touchable sprite hit and, when that sprite is of its own group,
// presses it and stops picking. The sprite gives `ready` back when its press ends; a Release resets the sprite and
// waits until no finger is left on the screen.
//
// Its Update must run before the touchable sprites' (a lower execution order on its script asset), so a pick is
// handled by the sprite in the same frame and a tap's ended touch is not picked again.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace VelmoEngine {
class Camera;
class Collider;
}

namespace Game {

class TouchPicker;
class TouchableSprite;

// "TouchPicker+ResumeAfterDelayRoutine": waits half a second, then makes its picker ready. Not restartable.
class ResumeAfterDelayRoutine final : public managed::Object, public managed::IEnumerator, public managed::IDisposable
{
    VELMO_MEMBERS(ResumeAfterDelayRoutine)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_FIELDS(0, state, current, picker)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)

public:
    ResumeAfterDelayRoutine() = default;
    explicit ResumeAfterDelayRoutine(managed::Ref<TouchPicker> owner) : picker(std::move(owner)) {}

    bool MoveNext() override;
    managed::Ref<managed::Object> Current() const override { return current; }
    void Dispose() override { state = kFinished; }
    // Raises NotSupportedException.
    void Reset() override;

    static constexpr int32_t kStart = 0;
    static constexpr int32_t kWaited = 1;
    static constexpr int32_t kFinished = -1;
    static constexpr float kDelaySeconds = 0.5f;

    int32_t state = kStart;
    managed::Ref<managed::Object> current;
    managed::Ref<TouchPicker> picker;
};

class TouchPicker : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TouchPicker, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pickedObject, cameraObject)
    VELMO_FIELDS(managed::kFieldPublic, ready, waitingForRelease)
    VELMO_METHODS(ProcessTouches, Pick, Release, Suspend, ResumeAfterDelay, ResumeAfterDelayRoutine)
    VELMO_SETTERS(PickedObject)
    VELMO_GETTERS(CameraObject)

public:
    TouchPicker() = default;

    // Messages.
    // The sprite camera sorts orthographically; nothing picked, ready.
    void Start();
    // Waiting for the release: ready again once no finger touches. Otherwise ProcessTouches.
    void Update();

    // Ready: picks at the first touch, whatever its phase. Not ready: a held object that is no longer active in
    // the hierarchy is released.
    void ProcessTouches();
    // Presses the nearest touchable sprite under the screen point (x, y) when it belongs to this picker's group.
    void Pick(VelmoEngine::Vector3 point);
    // Resets the held sprite and forgets it; picking resumes once no finger touches.
    void Release();
    // Stops picking and resets the held sprite; only ResumeAfterDelay, a Release or a new start makes it ready.
    void Suspend();
    // Ready again half a second later (a coroutine on this component).
    void ResumeAfterDelay();
    // A new routine bound to this picker, not started (the class is Game::ResumeAfterDelayRoutine).
    managed::Ref<managed::IEnumerator> ResumeAfterDelayRoutine();
    void set_PickedObject(managed::Ref<VelmoEngine::GameObject> value) { pickedObject = std::move(value); }
    // Looked up by the sprite camera tag while none is stored.
    managed::Ref<VelmoEngine::GameObject> get_CameraObject();

    // The touchable sprite nearest the camera (the smallest world z, the first hit of equal z) on its ray through
    // the screen point (x, y), with the collider hit; both null when the ray hits none. The picker and a pressed
    // sprite following the pointer pick alike, each with the camera it finds.
    struct NearestTouch
    {
        managed::Ref<VelmoEngine::Collider> collider;
        managed::Ref<TouchableSprite> sprite;
    };
    static NearestTouch NearestTouchable(VelmoEngine::Camera& camera, float x, float y);

    // The orthographic transparency sort the sprite camera gets at start-up.
    static constexpr int32_t kOrthographicSortMode = 2;

    managed::Ref<VelmoEngine::GameObject> pickedObject;
    managed::Ref<VelmoEngine::GameObject> cameraObject;
    bool ready = true;
    bool waitingForRelease = false;

private:
    managed::Ref<VelmoEngine::Camera> PickCamera();
};

// Declares TouchPicker and its routine into image.
void DeclareTouchPicker(managed::Image& image);

} // namespace Game
