#include "Game/Screens/Widgets/AlphaPulse.h"

namespace Game {

void AlphaPulse::Start()
{
}

void AlphaPulse::FadeOut()
{
}

void AlphaPulse::FadeIn()
{
}

void AlphaPulse::OnPulseAlpha(float value)
{
    (void)value;
}

void AlphaPulse::StopPulse()
{
}

} // namespace Game
