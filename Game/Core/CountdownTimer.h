#pragma once
// A behaviour counting a duration down in scaled game time; it calls its callback once when the time has run out.
// It can be paused. Starting it again while it runs does nothing, unless the start is forced.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"

namespace Game {

class CountdownTimer : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CountdownTimer, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(0, Finished, running, paused, elapsed, duration)
    VELMO_METHODS(StartCountdown, StartCountdownForced, Stop, Finish, Pause, Resume)
    VELMO_GETTERS(IsRunning, IsPaused, ElapsedTime, RemainingTime)

    using Callback = managed::Func<void()>;

    // Starts unless a countdown runs (then the running one keeps its time and callback).
    void StartCountdown(float seconds, managed::Ref<Callback> onFinished);
    // With restart, a running countdown is replaced (time and callback). A NaN duration is refused with an error
    // and counts as 0, so the callback still comes.
    void StartCountdownForced(float seconds, managed::Ref<Callback> onFinished, bool restart);
    // Idle without a call; the callback is dropped.
    void Stop();
    // Idle, then the callback (kept) is called: the countdown ends as if it had run out. Also on an idle timer.
    void Finish();
    // Neither checks that a countdown runs.
    void Pause() { paused = true; }
    void Resume() { paused = false; }

    bool get_IsRunning() const { return running; }
    bool get_IsPaused() const { return paused; }
    float get_ElapsedTime() const { return elapsed; }
    float get_RemainingTime() const { return duration - elapsed; }
    const managed::Ref<Callback>& GetFinished() const { return Finished; }

    // Each frame: counts the frame's scaled time while running and not paused.
    void Update();

private:
    void Tick();

    managed::Ref<Callback> Finished;
    bool running = false;
    bool paused = false;
    float elapsed = 0.0f;
    float duration = 0.0f;
};

} // namespace Game
