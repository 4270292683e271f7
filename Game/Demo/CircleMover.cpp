// The Particles level's "Tracer": moves its object on a circle in the plane facing the camera (x-y), from
// (m_Centre.x + m_Radius, m_Centre.y, m_Centre.z) counter-clockwise at m_AngularSpeed degrees a second. The angle
// comes from the time since the mover started, never from summed steps, so a run's frames are the same every time.
#include "Game/Demo/DemoScripts.h"

#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
class CircleMover : public MonoBehaviour
{
    VELMO_SCRIPT("Game", CircleMover, MonoBehaviour)
    // Stored: the level gives them.
    VELMO_FIELDS(managed::kFieldPublic, m_Centre, m_Radius, m_AngularSpeed)
    void Start()
    {
        m_StartTime = VelmoEngine::Time::get_time();
        Place(0.0f);
    }
    void Update() { Place(VelmoEngine::Time::get_time() - m_StartTime); }

    void Place(float seconds)
    {
        const float radians = m_AngularSpeed * seconds * VelmoEngine::Mathf::Deg2Rad;
        const float x = m_Centre.x + m_Radius * VelmoEngine::Mathf::Cos(radians);
        const float y = m_Centre.y + m_Radius * VelmoEngine::Mathf::Sin(radians);
        get_transform()->set_position(VelmoEngine::Vector3(x, y, m_Centre.z));
    }

    VelmoEngine::Vector3 m_Centre{0.0f, 0.0f, 0.0f};
    float m_Radius = 1.0f;
    float m_AngularSpeed = 90.0f;
    float m_StartTime = 0.0f;
};
} // namespace

void DeclareCircleMover(managed::Image& image)
{
    managed::DeclareScriptClasses<CircleMover>(image);
}

} // namespace Game
