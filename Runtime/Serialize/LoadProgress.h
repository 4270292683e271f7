#pragma once
// Progress of one threaded load: the loader advances it by one per object and
// raises its total when it lists a whole file. The owner (the preload queue)
// reads the output value; the loading thread is the only writer.
#include "Runtime/Core/Misc/BaseTypes.h"

struct LoadProgress
{
    float* output = nullptr; // receives current x scale / total (1 when total is 0); may be null
    float scale = 1.0f;
    SInt32 total = 0;
    SInt32 current = 0;

    // current = min(current + count, total), then the output is updated.
    void Advance(SInt32 count)
    {
        SInt64 next = static_cast<SInt64>(current) + count;
        current = static_cast<SInt32>(next < total ? next : total);
        UpdateOutput();
    }
    void AddToTotal(SInt32 count)
    {
        SInt64 next = static_cast<SInt64>(total) + count;
        total = next > 0x7fffffff ? 0x7fffffff : static_cast<SInt32>(next);
        UpdateOutput();
    }

private:
    void UpdateOutput()
    {
        if (output != nullptr)
            *output = total == 0 ? 1.0f : static_cast<float>(current) * scale / static_cast<float>(total);
    }
};
