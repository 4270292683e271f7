/*
 * Turns the pointer's position and the first mouse button into messages to the objects under the
 * pointer, once a frame. DoSendMouseEvents lets the cameras fill three hit slots in turn, later
 * cameras overwriting earlier ones, and only then passes each slot to SendEvents. SendEvents
 * compares the slot with the hit of the last frame and the hit of the last press, which static
 * arrays carry from frame to frame. Those arrays are created on first use and dropped by
 * ReleaseStatics.
 */
#include "ScriptApi/GUI/SendMouseEvents.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/GUI/GUILayer.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics2D.h"

#include <limits>

namespace VelmoEngine {

using managed::Ref;
// Inside the class, Object names the runtime's base.
using EngineObject = VelmoEngine::Object;

Ref<SendMouseEvents::HitArray> SendMouseEvents::m_LastHit;
Ref<SendMouseEvents::HitArray> SendMouseEvents::m_MouseDownHit;
Ref<SendMouseEvents::HitArray> SendMouseEvents::m_CurrentHit;
Ref<managed::Array<RaycastHit2D>> SendMouseEvents::m_RaycastHit2D;
Ref<Camera::CameraArray> SendMouseEvents::m_Cameras;

namespace {

constexpr int32_t kSlots = 3;  // the screen element, 3D physics, 2D physics

using HitInfo = SendMouseEvents::HitInfo;

void Send(const HitInfo& hit, const char* message)
{
    // SendMessage is not const, so it runs on a copy; the copy also holds its own reference to the
    // target while the handlers run.
    HitInfo receiver = hit;
    receiver.SendMessage(managed::String::FromUtf8(message));
}

// The body's game object when it is alive, else the collider's.
template <class Body, class HitCollider>
HitInfo HitOf(const Ref<Body>& body, const Ref<HitCollider>& collider, const Ref<Camera>& camera)
{
    // Colliders that share a live body report the same object, so moving the pointer between them
    // through one camera sends no leave or arrive. With neither body nor collider the target is
    // null and the slot counts as empty.
    if (EngineObject::op_Implicit(body.Get()))
        return {body->get_gameObject(), camera};
    return {collider ? collider->get_gameObject() : nullptr, camera};
}

} // namespace

void SendMouseEvents::HitInfo::SendMessage(Ref<managed::String> name)
{
    // The target is used unchecked, so SendEvents tests a hit with op_Implicit before it sends
    // anything to it.
    target->SendMessage(std::move(name), nullptr, SendMessageOptions::DontRequireReceiver);
}

bool SendMouseEvents::HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    // Two empty hits are equal, so a pointer that stays over nothing causes no messages. The
    // camera counts as well: the same object found through another camera is a change and gets a
    // leave and an arrive.
    return EngineObject::op_Equality(lhs.target.Get(), rhs.target.Get()) &&
           EngineObject::op_Equality(lhs.camera.Get(), rhs.camera.Get());
}

bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists)
{
    return EngineObject::op_Implicit(exists.target.Get()) && EngineObject::op_Implicit(exists.camera.Get());
}

void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    // m_CurrentHit stands for all four arrays, which are created together here.
    if (!m_CurrentHit)
    {
        m_LastHit = HitArray::Create(kSlots);
        m_MouseDownHit = HitArray::Create(kSlots);
        m_CurrentHit = HitArray::Create(kSlots);
        m_RaycastHit2D = managed::Array<RaycastHit2D>::Create(1);
    }
    const Vector3 mousePosition = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The camera array is reused from frame to frame and replaced only when the number of cameras
    // changes.
    if (!m_Cameras || m_Cameras->GetLength() != count)
        m_Cameras = Camera::CameraArray::Create(count);
    Camera::GetAllCameras(m_Cameras);

    HitArray& current = *m_CurrentHit;
    // Last frame's hits must go first, because a camera that finds nothing may leave a slot as it
    // is.
    for (int32_t i = 0; i < kSlots; ++i)
        current[i] = HitInfo();

    if (mouseUsed == 0)
    {
        for (const Ref<Camera>& camera : *m_Cameras)
        {
            if (!camera.Get())
                continue;
            if (skipRTCameras != 0 && camera->get_targetTexture())
                continue;
            if (!camera->get_pixelRect().Contains(mousePosition))
                continue;

            // A camera without a GUI layer leaves the screen element's slot as an earlier camera left it.
            Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
            if (EngineObject::op_Implicit(layer.Get()))
            {
                Ref<GUIElement> element = layer->HitTest(mousePosition);
                // A camera with a GUI layer overwrites this slot even when it finds no element,
                // whatever its clear flags; the physics slots below are emptied only by a camera
                // that erases.
                current[0] = EngineObject::op_Implicit(element.Get()) ? HitInfo{element->get_gameObject(), camera} : HitInfo();
            }

            // This test comes after the screen element, so an event mask of zero keeps a camera
            // out of the physics slots only.
            if (camera->get_eventMask() == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mousePosition);
            const float z = ray.get_direction().z;
            // Dividing the depth between the clip planes by the direction's z gives the length
            // along a slanted ray: planes at 1 and 101 with z 0.8 give 125. A z near zero would
            // blow up the division, so that ray is unlimited, and Abs covers a negative z.
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : Mathf::Abs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // A layer must be in all three masks: culling mask 0111 and event mask 0101 leave at
            // most 0101.
            const int32_t mask = camera->get_cullingMask() & camera->get_eventMask() & Physics::kDefaultRaycastLayers;
            // A camera that clears erases what the cameras before it found; one that does not shows them through.
            const int32_t clearFlags = camera->get_clearFlags();
            const bool erases = clearFlags == 1 || clearFlags == 2;

            RaycastHit hit;
            if (Physics::Raycast(ray, hit, distance + 1.0f, mask))
                current[1] = HitOf(hit.get_rigidbody(), hit.get_collider(), camera);
            else if (erases)
                current[1] = HitInfo();

            // The result array has one element, so one is the highest count that can come back.
            if (Physics2D::GetRayIntersectionNonAlloc(ray, m_RaycastHit2D, distance, mask) == 1)
            {
                const RaycastHit2D& hit2D = (*m_RaycastHit2D)[0];
                current[2] = HitOf(hit2D.get_rigidbody(), hit2D.get_collider(), camera);
            }
            else if (erases)
                current[2] = HitInfo();
        }
    }

    // Empty slots are passed on too, since the objects hit or pressed earlier still have to hear
    // of a leave or a release.
    for (int32_t i = 0; i < kSlots; ++i)
        SendEvents(i, current[i]);
}

// The press and the hover are tracked separately. If the button went down on A and is held while
// the pointer moves to B, A gets OnMouseHold and OnMouseLeave, then B gets OnMouseArrive and
// OnMouseHover. Letting go over B sends A OnMouseRelease but no OnMouseClick.
void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& mouseDown = (*m_MouseDownHit)[i];
    HitInfo& last = (*m_LastHit)[i];

    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            mouseDown = hit;
            Send(mouseDown, "OnMousePress");
        }
    }
    else if (!held)
    {
        if (HitInfo::op_Implicit(mouseDown))
        {
            // A click needs the release to find the same target through the same camera as the
            // press, and it is sent before the release message.
            if (HitInfo::Compare(hit, mouseDown))
                Send(mouseDown, "OnMouseClick");
            Send(mouseDown, "OnMouseRelease");
            // Emptied so that one press gets one release, not one in each later frame with the
            // button up.
            mouseDown = HitInfo();
        }
    }
    else if (HitInfo::op_Implicit(mouseDown))
        Send(mouseDown, "OnMouseHold");

    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            Send(hit, "OnMouseHover");
    }
    else
    {
        // A target destroyed since the last frame fails this test and gets no leave message.
        if (HitInfo::op_Implicit(last))
            Send(last, "OnMouseLeave");
        if (HitInfo::op_Implicit(hit))
        {
            Send(hit, "OnMouseArrive");
            Send(hit, "OnMouseHover");
        }
    }
    // Stored even when empty, so that coming back to the same object counts as a new arrival.
    last = hit;
}

void SendMouseEvents::ReleaseStatics()
{
    // The first four must be dropped together, because DoSendMouseEvents looks only at
    // m_CurrentHit to decide whether to create them.
    m_LastHit = nullptr;
    m_MouseDownHit = nullptr;
    m_CurrentHit = nullptr;
    m_RaycastHit2D = nullptr;
    m_Cameras = nullptr;
}

} // namespace VelmoEngine
