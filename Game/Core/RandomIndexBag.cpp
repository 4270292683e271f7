/*
 * Draws by rejection: a flag per index marks what the round has given out, and a counter tells
 * when the flags must be cleared.
 */
#include "Game/Core/RandomIndexBag.h"

#include "ScriptApi/Math/Random.h"

namespace Game {

void RandomIndexBag::Init(int32_t count)
{
    if (count <= 0)
        return;
    used = managed::Array<bool>::Create(count);
    Reset();
}

int32_t RandomIndexBag::Next()
{
    if (!used || used->GetLength() == 0)
        return -1;
    const int32_t count = used->GetLength();
    if (drawn >= count)
        Reset();
    int32_t pick = VelmoEngine::Random::Range(0, count);
    // Ends because the reset above leaves a free index: with count 3 and 0 and 2 drawn, it repeats
    // until 1.
    while (pick < 0 || pick >= count || (*used)[pick])
        pick = VelmoEngine::Random::Range(0, count);
    (*used)[pick] = true;
    ++drawn;
    return pick;
}

void RandomIndexBag::Reset()
{
    if (used)
        for (bool& flag : *used)
            flag = false;
    drawn = 0;
}

} // namespace Game
