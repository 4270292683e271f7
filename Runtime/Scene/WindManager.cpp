#include "Runtime/Scene/WindManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Scene/TimeManager.h"

void WindSourceNode::Unlink()
{
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = this;
    m_Next = this;
}

void WindSourceList::PushBack(WindSourceNode& node)
{
    node.Unlink();
    node.m_Prev = m_Root.m_Prev;
    node.m_Next = &m_Root;
    m_Root.m_Prev->m_Next = &node;
    m_Root.m_Prev = &node;
}

void WindSourceList::Clear()
{
    while (m_Root.IsLinked())
        m_Root.m_Next->Unlink();
}

WindSourceList& GetWindSourceList()
{
    static WindSourceList list;
    return list;
}

namespace
{
void CleanupWindSources() { GetWindSourceList().Clear(); }
RegisterRuntimeInitializeAndCleanup s_RegisterWind(nullptr, CleanupWindSources);
} // namespace

Vector4f ComputeWindForce(const AABB& bounds)
{
    Vector4f force(0.0f, 0.0f, 0.0f, 0.0f);
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float time = timeManager != nullptr ? static_cast<float>(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    const WindSourceList& list = GetWindSourceList();
    for (const WindSourceNode* node = list.Begin(); node != list.End(); node = node->m_Next)
        if (node->m_Owner != nullptr)
            force = force + node->m_Owner->ComputeWindForce(bounds, time);
    return force;
}
