/*
 * Turns the first touch on the screen into a press on one sprite at a time. Each frame Update
 * either waits for all touches to end or, while ready is set, looks under the first touch for the
 * nearest sprite and presses it if it belongs to this object's hierarchy. The press clears ready,
 * which comes back once the touches end after Release, or through the routine that
 * ResumeAfterDelay starts. The fields ready, waitingForRelease and pickedObject carry this state
 * from frame to frame.
 */
#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "Game/Sprites/MeshSprites/TouchableSprite.h"
#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <limits>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::GameObject;

bool ResumeAfterDelayRoutine::MoveNext()
{
    const int32_t was = state;
    // Finished unless the first step says otherwise. The first call yields the wait, the next sets
    // ready and ends, and any later one only answers false.
    state = kFinished;
    if (was == kStart)
    {
        current = VelmoEngine::WaitForSeconds::Create(kDelaySeconds);
        state = kWaited;
        return true;
    }
    // A plain field write: it also reaches a picker whose engine object is gone.
    if (was == kWaited && picker.Get() != nullptr)
        picker->ready = true;
    return false;
}

void ResumeAfterDelayRoutine::Reset()
{
    managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
}

void TouchPicker::Start()
{
    if (Ref<VelmoEngine::Camera> camera = PickCamera())
        camera->set_transparencySortMode(kOrthographicSortMode);
    pickedObject.Reset();
    ready = true;
}

void TouchPicker::Update()
{
    if (waitingForRelease)
    {
        if (VelmoEngine::Input::get_touchCount() == 0)
        {
            waitingForRelease = false;
            ready = true;
        }
        // This return keeps a finger still down after Release from pressing another sprite;
        // picking starts again in the frame after the last touch is gone.
        return;
    }
    ProcessTouches();
}

void TouchPicker::ProcessTouches()
{
    if (ready)
    {
        if (VelmoEngine::Input::get_touchCount() > 0)
        {
            const VelmoEngine::Vector2 position = VelmoEngine::Input::GetTouch(0).get_position();
            // A touch that hits nothing leaves ready set, so a finger sliding onto a sprite picks
            // it in a later frame.
            Pick(VelmoEngine::Vector3(position.x, position.y, 0.0f));
        }
        return;
    }
    // A press on an object that was hidden ends here.
    if (IsSome(pickedObject) && !pickedObject->get_activeInHierarchy())
        Release();
}

TouchPicker::NearestTouch TouchPicker::NearestTouchable(VelmoEngine::Camera& camera, float x, float y)
{
    const VelmoEngine::Vector3 nearPoint =
        camera.ScreenToWorldPoint(VelmoEngine::Vector3(x, y, camera.get_nearClipPlane()));
    const VelmoEngine::Vector3 farPoint =
        camera.ScreenToWorldPoint(VelmoEngine::Vector3(x, y, camera.get_farClipPlane()));
    Ref<managed::Array<VelmoEngine::RaycastHit>> hits = VelmoEngine::Physics::RaycastAll(
        nearPoint, VelmoEngine::Vector3::op_Subtraction(farPoint, nearPoint), std::numeric_limits<float>::infinity(),
        VelmoEngine::Physics::kDefaultRaycastLayers);
    NearestTouch best;
    if (!hits)
        return best;
    float bestZ = 0.0f;
    for (int32_t i = 0; i < hits->GetLength(); ++i)
    {
        const Ref<VelmoEngine::Collider>& collider = (*hits)[i].m_Collider;
        if (IsNone(collider))
            continue;
        Ref<TouchableSprite> sprite = collider->GetComponent<TouchableSprite>();
        if (IsNone(sprite))
            continue;
        const float z = sprite->get_gameObject()->get_transform()->get_position().z;
        // The object's world z decides, not the hit distance, and the smaller wins: 2 beats 5. The
        // first sprite is taken whatever its z, and a tie keeps the earlier hit.
        if (!best.sprite || z < bestZ)
        {
            best = {collider, std::move(sprite)};
            bestZ = z;
        }
    }
    return best;
}

void TouchPicker::Pick(VelmoEngine::Vector3 point)
{
    Ref<VelmoEngine::Camera> camera = PickCamera();
    if (!camera)
        return;
    const NearestTouch nearest = NearestTouchable(*camera, point.x, point.y);
    if (!nearest.collider)
        return;
    // A nearer sprite of another group hides this group's sprites under it.
    if (!nearest.collider->get_transform()->IsChildOf(get_transform()))
        return;
    // This and pickedObject are set before Press, so a handler that calls Release or Suspend finds
    // the picked object.
    ready = false;
    pickedObject = nearest.collider->get_gameObject();
    if (Ref<TouchableSprite> sprite = pickedObject->GetComponent<TouchableSprite>())
        sprite->Press();
}

void TouchPicker::Release()
{
    if (IsSome(pickedObject))
    {
        if (Ref<TouchableSprite> sprite = pickedObject->GetComponent<TouchableSprite>();
            IsSome(sprite))
            sprite->ResetTouchState();
        pickedObject.Reset();
    }
    // Set even when nothing was picked; Update raises ready again once no touch is left.
    waitingForRelease = true;
}

void TouchPicker::Suspend()
{
    // Unlike Release, this starts no wait for the touches to end; the routine from
    // ResumeAfterDelay can set ready again.
    ready = false;
    if (IsSome(pickedObject))
    {
        if (Ref<TouchableSprite> sprite = pickedObject->GetComponent<TouchableSprite>();
            IsSome(sprite))
            sprite->ResetTouchState();
        pickedObject.Reset();
    }
}

void TouchPicker::ResumeAfterDelay()
{
    StartCoroutine(ResumeAfterDelayRoutine());
}

Ref<managed::IEnumerator> TouchPicker::ResumeAfterDelayRoutine()
{
    // The leading :: is needed, because inside the class the plain name means this method.
    return managed::New<::Game::ResumeAfterDelayRoutine>(Ref<TouchPicker>(this));
}

Ref<GameObject> TouchPicker::get_CameraObject()
{
    if (IsNone(cameraObject))
        cameraObject = GameObject::FindWithTag(Str(SpriteStrings::kSpriteCameraTag));
    return cameraObject;
}

Ref<VelmoEngine::Camera> TouchPicker::PickCamera()
{
    Ref<GameObject> holder = get_CameraObject();
    if (IsNone(holder))
        return {};
    Ref<VelmoEngine::Camera> camera = VelmoEngine::As<VelmoEngine::Camera>(holder->get_camera());
    // An empty reference stands in for a camera that IsNone rejects, so callers can use a plain
    // null test.
    return IsNone(camera) ? Ref<VelmoEngine::Camera>() : camera;
}


void DeclareTouchPicker(managed::Image& image)
{
    managed::DeclareScriptClasses<TouchPicker>(image);
    using R = ::Game::ResumeAfterDelayRoutine;
    managed::ClassBuilder<R>(image, kSpritesNamespace, SpriteStrings::kResumeAfterDelayClassName,
                             managed::kClassSealed).Members();
}

} // namespace Game
