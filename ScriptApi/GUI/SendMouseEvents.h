#pragma once

// The scene's pointer messages, sent by the engine every frame (SendMouseEvents.cpp).

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// Finds, for every camera holding the pointer, the screen element, the first 3D collider and the first 2D
// collider under it, and sends OnMousePress, OnMouseHold, OnMouseRelease, OnMouseClick, OnMouseArrive,
// OnMouseHover and OnMouseLeave by name to their game objects. Slots of the hit arrays: 0 the screen element,
// 1 3D physics, 2 2D physics.
class SendMouseEvents : public managed::Object
{
public:
    // One slot's hit: the game object and the camera that found it.
    struct HitInfo
    {
        VELMO_MEMBERS(HitInfo)
        VELMO_FIELDS(0, target, camera)
        VELMO_METHODS(SendMessage, Compare, op_Implicit)

        managed::Ref<GameObject> target;
        managed::Ref<Camera> camera;

        // The target's message without a value; a target without the method is no error.
        void SendMessage(managed::Ref<managed::String> name);
        // Same target and camera (destroyed objects equal null).
        static bool Compare(HitInfo lhs, HitInfo rhs);
        // True while both the target and the camera are alive.
        static bool op_Implicit(HitInfo exists);
    };
    using HitArray = managed::Array<HitInfo>;

private:
    VELMO_MEMBERS(SendMouseEvents)
    VELMO_STATIC_FIELDS(0, m_LastHit, m_MouseDownHit, m_CurrentHit, m_RaycastHit2D, m_Cameras)
    VELMO_METHODS(DoSendMouseEvents)
    VELMO_PRIVATE_METHODS(SendEvents)

public:
    // Called by the engine once a frame with its two flags as ints: whether the GUI used the pointer this frame
    // (then nothing is hit, so held, released and left targets still hear of it) and whether cameras drawing into
    // a texture are skipped.
    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras);

    // Lets go of the hits and the camera list (they hold twins); the next call starts afresh.
    static void ReleaseStatics();

private:
    static void SendEvents(int32_t i, HitInfo hit);

    static managed::Ref<HitArray> m_LastHit;
    static managed::Ref<HitArray> m_MouseDownHit;
    static managed::Ref<HitArray> m_CurrentHit;
    static managed::Ref<managed::Array<RaycastHit2D>> m_RaycastHit2D;
    static managed::Ref<Camera::CameraArray> m_Cameras;
};

} // namespace VelmoEngine
