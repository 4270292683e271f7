#include "Game/Screens/Widgets/FadingWidget.h"

namespace Game {

void FadingWidget::Start()
{
}

void FadingWidget::SetState(bool on)
{
    (void)on;
}

void FadingWidget::StartPulse()
{
    PulseUp();
}

void FadingWidget::PulseUp()
{
}

void FadingWidget::PulseDown()
{
}

void FadingWidget::OnPulseScale(float value)
{
    (void)value;
}

void FadingWidget::OnPulseAlpha(float value)
{
    (void)value;
}

void FadingWidget::StopPulse()
{
}

} // namespace Game
