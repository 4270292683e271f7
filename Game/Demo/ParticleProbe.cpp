// The Particles level's probe, on "Splash": asks for 60 frames a second, plays "Burst" (which waits, not playing
// on awake) at frame 10, pauses the "Fountain" effect (the fountain and its child system) at frame 60, resumes it
// at frame 90 and stops it at frame 120, and at fixed frames logs each system's playing, paused and alive flags
// (IsAlive of the whole effect), its own particle count and liveness (the system alone), and the height of
// Bouncer's lowest particle, read back with GetParticles. Splash's particles hit the static "Box": the first
// "OnParticleCollision" is logged with the other game object's name, and the number of frames that had one at the
// last logged frame.
#include "Game/Demo/DemoScripts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
class ParticleProbe : public MonoBehaviour
{
    VELMO_SCRIPT("Game", ParticleProbe, MonoBehaviour)
    VELMO_METHODS(OnParticleCollision)
    VELMO_FIELDS(0, m_Frames, m_CollisionFrames, m_LastCollisionFrame)
    static constexpr int kPlayBurstFrame = 10;
    static constexpr int kPauseFountainFrame = 60;
    static constexpr int kResumeFountainFrame = 90;
    static constexpr int kStopFountainFrame = 120;
    static constexpr int kLogFrames[] = {5, 30, 75, 100, 130, 200};
    static constexpr int kLastLogFrame = 200;
    static constexpr const char* kNames[] = {"Burst", "Fountain", "Bouncer", "Splash"};

    void Start()
    {
        VelmoEngine::Application::set_targetFrameRate(60);
        for (int i = 0; i < 4; ++i)
        {
            Ref<VelmoEngine::GameObject> object = VelmoEngine::GameObject::Find(Str(kNames[i]));
            if (object)
                m_Systems[i] = object->get_particleSystem();
            if (!m_Systems[i])
                Debug::LogError(std::string("particles: no particle system named ") + kNames[i]);
        }
    }
    // Before the frame's particle update, so an action counts in this frame's step.
    void Update()
    {
        ++m_Frames;
        if (m_Frames == kPlayBurstFrame && m_Systems[0])
            Act(0, "play", [](VelmoEngine::ParticleSystem& s) { s.Play(); });
        else if (m_Frames == kPauseFountainFrame && m_Systems[1])
            Act(1, "pause", [](VelmoEngine::ParticleSystem& s) { s.Pause(); });
        else if (m_Frames == kResumeFountainFrame && m_Systems[1])
            Act(1, "play", [](VelmoEngine::ParticleSystem& s) { s.Play(); });
        else if (m_Frames == kStopFountainFrame && m_Systems[1])
            Act(1, "stop", [](VelmoEngine::ParticleSystem& s) { s.Stop(); });
    }
    // After the late-update scripts the frame's particles are in (every engine method waits for the jobs).
    void LateUpdate()
    {
        for (int frame : kLogFrames)
            if (frame == m_Frames)
                LogStates();
        if (m_Frames == kLastLogFrame)
            Debug::Log("particles " + std::to_string(m_Frames) + " Splash collision frames " +
                       std::to_string(m_CollisionFrames));
    }
    // Sent at the end of the frame's particle update, one per body hit that frame.
    void OnParticleCollision(Ref<VelmoEngine::GameObject> other)
    {
        if (m_LastCollisionFrame == m_Frames)
            return;
        m_LastCollisionFrame = m_Frames;
        if (++m_CollisionFrames == 1)
            Debug::Log("particles " + std::to_string(m_Frames) + " OnParticleCollision " +
                       (other ? other->get_name()->ToUtf8() : std::string("null")));
    }

    template<class Action> void Act(int index, const char* what, Action action)
    {
        action(*m_Systems[index]);
        Debug::Log("particles " + std::to_string(m_Frames) + " " + what + " " + kNames[index]);
    }
    void LogStates()
    {
        for (int i = 0; i < 4; ++i)
        {
            if (!m_Systems[i])
                continue;
            VelmoEngine::ParticleSystem& s = *m_Systems[i];
            Debug::Log("particles " + std::to_string(m_Frames) + " " + kNames[i] + " alive " +
                       std::to_string(int(s.IsAlive())) + " playing " + std::to_string(int(s.get_isPlaying())) +
                       " paused " + std::to_string(int(s.get_isPaused())));
            Debug::Log("particles " + std::to_string(m_Frames) + " " + kNames[i] + " count " +
                       std::to_string(s.get_particleCount()) + " alive " + std::to_string(int(s.IsAlive(false))));
        }
        if (m_Systems[2])
            LogBouncerLowest(*m_Systems[2]);
    }
    // Bouncer's particles rest on the ground's plane once they have fallen: the lowest one shows it.
    void LogBouncerLowest(VelmoEngine::ParticleSystem& bouncer)
    {
        const int32_t count = bouncer.get_particleCount();
        if (!m_Read || m_Read->GetLength() < count)
            m_Read = VelmoEngine::ParticleSystem::ParticleArray::Create(count);
        const int32_t read = bouncer.GetParticles(m_Read);
        if (read == 0)
        {
            Debug::Log("bouncer " + std::to_string(m_Frames) + " lowest none");
            return;
        }
        float lowest = (*m_Read)[0].get_position().y;
        for (int32_t i = 1; i < read; ++i)
            lowest = std::min(lowest, (*m_Read)[i].get_position().y);
        char text[64];
        std::snprintf(text, sizeof(text), "bouncer %d lowest %.2f", m_Frames, double(lowest));
        Debug::Log(std::string(text));
    }

    int m_Frames = 0;
    int m_CollisionFrames = 0;
    int m_LastCollisionFrame = -1;
    Ref<VelmoEngine::ParticleSystem> m_Systems[4];
    Ref<VelmoEngine::ParticleSystem::ParticleArray> m_Read;  // grown to the largest count read
};
} // namespace

void DeclareParticleProbe(managed::Image& image)
{
    managed::DeclareScriptClasses<ParticleProbe>(image);
}

} // namespace Game
