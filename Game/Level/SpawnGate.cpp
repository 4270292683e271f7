#include "Game/Level/SpawnGate.h"

namespace Game {

SpawnGate::SpawnGate()
{
}

void SpawnGate::Start()
{
}

void SpawnGate::Warn(float delay, bool resetFirst, bool specialWave, bool bossTint)
{
    (void)delay;(void)resetFirst;(void)specialWave;(void)bossTint;
}

void SpawnGate::ResetGate()
{
}

void SpawnGate::Pause()
{
}

void SpawnGate::Resume()
{
}

void SpawnGate::PauseTimer()
{
}

void SpawnGate::ResumeTimer()
{
}

void SpawnGate::OnWarningElapsed()
{
}

void SpawnGate::PlayEffectTinted()
{
}

void SpawnGate::PlayEffectPlain()
{
}

} // namespace Game
