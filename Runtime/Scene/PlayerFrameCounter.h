#pragma once
// The player loop's frame counter: incremented once at the end of every
// frame (wrapping), read by whatever stamps "last used in frame". Main thread.
#include "Runtime/Core/Misc/BaseTypes.h"

// Starts at 0.
SInt32 GetPlayerFrameCounter();
// The loop's end-of-frame step.
void AdvancePlayerFrameCounter();
// Tests only: put the counter at a value.
void SetPlayerFrameCounterForTests(SInt32 value);
