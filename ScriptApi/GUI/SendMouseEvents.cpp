#include "ScriptApi/GUI/SendMouseEvents.h"

namespace VelmoEngine {

using managed::Ref;

Ref<SendMouseEvents::HitArray> SendMouseEvents::m_LastHit;
Ref<SendMouseEvents::HitArray> SendMouseEvents::m_MouseDownHit;
Ref<SendMouseEvents::HitArray> SendMouseEvents::m_CurrentHit;
Ref<managed::Array<RaycastHit2D>> SendMouseEvents::m_RaycastHit2D;
Ref<Camera::CameraArray> SendMouseEvents::m_Cameras;

void SendMouseEvents::HitInfo::SendMessage(Ref<managed::String> name) { (void)name; }
bool SendMouseEvents::HitInfo::Compare(HitInfo lhs, HitInfo rhs) { return (void)lhs, (void)rhs, false; }
bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists) { return (void)exists, false; }

void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    (void)mouseUsed, (void)skipRTCameras;
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit) { (void)i, (void)hit; }

void SendMouseEvents::ReleaseStatics()
{
    m_LastHit = nullptr;
    m_MouseDownHit = nullptr;
    m_CurrentHit = nullptr;
    m_RaycastHit2D = nullptr;
    m_Cameras = nullptr;
}

} // namespace VelmoEngine
