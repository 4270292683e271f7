#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"

#include <cmath>

namespace Game {

void CountdownTimer::StartCountdown(float seconds, managed::Ref<Callback> onFinished)
{
    StartCountdownForced(seconds, std::move(onFinished), false);
}

void CountdownTimer::StartCountdownForced(float seconds, managed::Ref<Callback> onFinished, bool restart)
{
    if (running && !restart)
        return;
    // A NaN duration would never be reached: the caller waiting for the callback would wait for ever.
    if (std::isnan(seconds))
    {
        VelmoEngine::Debug::LogError("CountdownTimer.StartCountdown: the duration is not a number; counting 0");
        seconds = 0.0f;
    }
    elapsed = 0.0f;
    duration = seconds;
    Finished = std::move(onFinished);
    running = true;
    paused = false;
}

void CountdownTimer::Stop()
{
    running = false;
    paused = false;
    Finished.Reset();
}

void CountdownTimer::Finish()
{
    running = false;
    // Held for the call: the callback may start the next countdown, replacing the field.
    const managed::Ref<Callback> callback = Finished;
    if (callback)
        callback->Invoke();
}

void CountdownTimer::Update()
{
    if (running && !paused)
        Tick();
}

void CountdownTimer::Tick()
{
    elapsed += VelmoEngine::Time::get_deltaTime();
    if (elapsed >= duration)
        Finish();
}

} // namespace Game
