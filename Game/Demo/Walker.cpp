// Level 1's walker, in the yard: its agent is sent to (m_DestinationX, m_DestinationZ) at the start, across the
// yard's straight way that a carving wall blocks, so the crowd walks it around the wall. It logs where it is every
// 20 frames and, once within m_ArrivalDistance of the destination (on the ground plane), after how many frames it
// arrived; then it stops logging.
#include "Game/Demo/DemoScripts.h"

#include <cmath>
#include <cstdio>
#include <string>
#include "Platform/Managed/Image.h"
#include "ScriptApi/Navigation/NavMeshAgent.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
std::string WalkerPoint(float x, float z)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f)", x, z);
    return text;
}

class Walker : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Walker, MonoBehaviour)
    // Stored: the level gives them.
    VELMO_FIELDS(managed::kFieldPublic, m_DestinationX, m_DestinationZ, m_ArrivalDistance)
    void Start()
    {
        Ref<VelmoEngine::NavMeshAgent> agent = GetComponent<VelmoEngine::NavMeshAgent>();
        if (!agent)
        {
            Debug::LogError("Walker has no NavMeshAgent"_s);
            return;
        }
        const VelmoEngine::Vector3 from = get_transform()->get_position();
        m_Walking = agent->SetDestination(VelmoEngine::Vector3(m_DestinationX, from.y, m_DestinationZ));
        Debug::Log("Walker from " + WalkerPoint(from.x, from.z) + " to " + WalkerPoint(m_DestinationX, m_DestinationZ) +
                   (m_Walking ? "" : ": the destination was refused"));
    }
    void Update()
    {
        if (!m_Walking)
            return;
        ++m_Frames;
        const VelmoEngine::Vector3 at = get_transform()->get_position();
        if (m_Frames % 20 == 0)
            Debug::Log("Walker at " + WalkerPoint(at.x, at.z));
        if (std::hypot(at.x - m_DestinationX, at.z - m_DestinationZ) <= m_ArrivalDistance)
        {
            Debug::Log("Walker arrived after " + std::to_string(m_Frames) + " frames");
            m_Walking = false;
        }
    }

    float m_DestinationX = 0.0f;
    float m_DestinationZ = 0.0f;
    float m_ArrivalDistance = 0.0f;
    int m_Frames = 0;
    bool m_Walking = false;
};
} // namespace

void DeclareWalker(managed::Image& image)
{
    managed::DeclareScriptClasses<Walker>(image);
}

} // namespace Game
