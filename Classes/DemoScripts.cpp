/*
 * Builds a small managed image of three behaviours that exercise object creation, coroutines,
 * destruction and exceptions. Spawner's coroutine creates game objects that carry a Creep, each
 * Creep removes its own object after a fixed number of frames, and Faulty throws on purpose. All
 * of them count into one shared record, which callers read through GetDemoScriptStats.
 */
#include "Classes/DemoScripts.h"

#include <string>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Debug.h"
#include "ScriptApi/GameObject.h"
#include "ScriptApi/MonoBehaviour.h"
#include "ScriptApi/ScriptApiImage.h"

namespace
{
using managed::Ref;
using managed::String;

// Totals over all instances; nothing here resets them.
DemoScriptStats s_Stats;

// Lives 20 frames, then destroys its own game object.
class Creep : public VelmoEngine::MonoBehaviour
{
public:
    void Update()
    {
        ++s_Stats.updates;
        // Testing for equality asks for the destruction once, even if Update were to run again
        // afterwards.
        if (++m_Frames == 20)
            Destroy(Ref<VelmoEngine::Object>(get_gameObject()));
    }
    void OnDestroy() { ++s_Stats.destroyed; }
    int m_Frames = 0;
};

// Start is a coroutine: four creeps, a quarter of a second apart.
class Spawner : public VelmoEngine::MonoBehaviour
{
public:
    Ref<managed::IEnumerator> Start()
    {
        for (int i = 0; i < 4; ++i)
        {
            // The wait comes before each creation, so the first creep appears after 0.25 s and the
            // fourth after at least 1 s.
            co_yield VelmoEngine::WaitForSeconds::Create(0.25f);
            const std::string name = "Creep " + std::to_string(i);
            Ref<VelmoEngine::GameObject> creep = VelmoEngine::GameObject::Create(String::FromUtf8(name));
            creep->AddComponent<Creep>();
            ++s_Stats.spawned;
            VelmoEngine::Debug::Log("Spawned " + name);
        }
    }
};

// Throws once in its fifth Update: the exception is logged with its managed
// stack trace and the frame goes on.
class Faulty : public VelmoEngine::MonoBehaviour
{
public:
    void Update()
    {
        // The counter runs on past 5, so each instance throws only once.
        if (++m_Frames != 5)
            return;
        // Counted before the throw, since nothing after it in this method runs.
        ++s_Stats.exceptions;
        managed::Throw(managed::CreateException(managed::ClassOf<managed::InvalidOperationException>(),
                                                "the demo's deliberate failure"));
    }
    int m_Frames = 0;
};
} // namespace

void RegisterDemoScriptsImage()
{
    // The static's initializer runs once, so repeated calls do not register the image again.
    static const bool registered = [] {
        VelmoEngine::RegisterEngineApiImage();
        managed::Image& image = managed::Image::Register(kDemoScriptsImageName);
        managed::ClassBuilder<Creep>(image, "", "Creep")
            .Parent<VelmoEngine::MonoBehaviour>()
            .Field<&Creep::m_Frames>("m_Frames")
            .Method<&Creep::Update>("Update")
            .Method<&Creep::OnDestroy>("OnDestroy");
        managed::ClassBuilder<Spawner>(image, "", "Spawner")
            .Parent<VelmoEngine::MonoBehaviour>()
            .Method<&Spawner::Start>("Start");
        managed::ClassBuilder<Faulty>(image, "", "Faulty")
            .Parent<VelmoEngine::MonoBehaviour>()
            .Field<&Faulty::m_Frames>("m_Frames")
            .Method<&Faulty::Update>("Update");
        return true;
    }();
    (void)registered;
}

const DemoScriptStats& GetDemoScriptStats()
{
    // This refers to the live counters; copy them to compare two moments.
    return s_Stats;
}
