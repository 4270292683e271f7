/*
 * Holds the process's current audio scripting hooks in an atomic pointer, with a default object
 * standing in while none are installed.
 */
#include "Runtime/Audio/AudioScriptingHooks.h"

#include <atomic>

namespace
{
AudioScriptingHooks g_DefaultAudioScriptingHooks;
std::atomic<AudioScriptingHooks*> g_AudioScriptingHooks{nullptr};
}

// Null is never exposed to callers, who can use the result unchecked.
AudioScriptingHooks& GetAudioScriptingHooks()
{
    AudioScriptingHooks* hooks = g_AudioScriptingHooks.load(std::memory_order_acquire);
    return hooks ? *hooks : g_DefaultAudioScriptingHooks;
}

void SetAudioScriptingHooks(AudioScriptingHooks* hooks)
{
    // Release pairs with the acquire load above, so a thread that sees the pointer also sees the
    // hooks fully set up. Storing null brings the defaults back. The object is not owned here and
    // must outlive its use.
    g_AudioScriptingHooks.store(hooks, std::memory_order_release);
}
