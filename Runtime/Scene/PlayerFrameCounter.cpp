/*
 * Holds the frame number in one plain static that the three functions share without
 * synchronisation.
 */
#include "Runtime/Scene/PlayerFrameCounter.h"

namespace
{
SInt32 s_FrameCounter = 0;
} // namespace

SInt32 GetPlayerFrameCounter() { return s_FrameCounter; }
// Added as unsigned, so 2147483647 wraps to -2147483648; signed overflow would be undefined.
void AdvancePlayerFrameCounter() { s_FrameCounter = SInt32(UInt32(s_FrameCounter) + 1u); }
void SetPlayerFrameCounterForTests(SInt32 value) { s_FrameCounter = value; }
