#include "Runtime/Camera/CameraManager.h"

namespace
{
CameraManager* s_CameraManager = nullptr;
CameraManager::RenderObjectFunction s_RenderObjectFunction = nullptr;
} // namespace

CameraManager::CameraManager() : m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f), m_CurrentViewport{0, 0, 128, 128} {}

CameraManager::~CameraManager() { m_RenderObjectBehaviours.Clear(); }

void CameraManager::AddCamera(Camera&) {}
void CameraManager::RemoveCamera(Camera&) {}
void CameraManager::RenderOffscreenCameras() {}
void CameraManager::RenderCameras() {}
Camera* CameraManager::GetCurrentCamera() const { return nullptr; }
void CameraManager::SetCurrentCamera(Camera* camera) {}
void CameraManager::SetWindowRect(const Rectf& rect) { m_WindowRect = rect; }

void CameraManager::SetCurrentViewport(const int viewport[4])
{
    for (int i = 0; i < 4; ++i)
        m_CurrentViewport[i] = viewport[i];
}

void CameraManager::AddRenderable(int queueIndex, Renderable* renderable) { m_Renderables.emplace(queueIndex, renderable); }

void CameraManager::RemoveRenderable(Renderable* renderable)
{
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void CameraManager::AddRenderObjectBehaviour(BehaviourListNode& node) { m_RenderObjectBehaviours.PushBack(node); }
void CameraManager::InvokeOnRenderObject() {}
void CameraManager::SetRenderObjectFunction(RenderObjectFunction function) { s_RenderObjectFunction = function; }
void CameraManager::RenderCameraEntry(PPtr<Camera>) {}
void CameraManager::ApplyPendingCameras() {}

CameraManager& GetCameraManager() { return *s_CameraManager; }
CameraManager* GetCameraManagerPtr() { return s_CameraManager; }

void CreateCameraManager()
{
    if (s_CameraManager == nullptr)
        s_CameraManager = new CameraManager();
}

void DestroyCameraManager()
{
    delete s_CameraManager;
    s_CameraManager = nullptr;
}
