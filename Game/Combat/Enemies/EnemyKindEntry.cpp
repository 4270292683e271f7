/*
 * Picks which enemy comes next: a random summon option that still has uses left, or the next pool
 * member in turn.
 */
#include "Game/Combat/Enemies/EnemyKindEntry.h"

#include "ScriptApi/Math/Random.h"

namespace Game {

using managed::Ref;

void SummonGroup::ResetCounts()
{
    for (int32_t i = 0; i < options->GetCount(); ++i)
        if ((*options)[i])
            (*options)[i]->usedCount = 0;
}

Ref<SummonOption> SummonGroup::PickRandom()
{
    const int32_t count = options->GetCount();
    int32_t usedUp = 0;
    for (int32_t i = 0; i < count; ++i)
        usedUp += IsAvailable((*options)[i]) ? 0 : 1;
    // A null option counts as used up, so past this check one is available and the loop below can
    // end.
    if (usedUp >= count)
        return nullptr;
    for (;;)
    {
        const Ref<SummonOption>& option = (*options)[VelmoEngine::Random::Range(0, count)];
        if (!IsAvailable(option))
            continue;
        option->usedCount += 1;
        return option;
    }
}

Ref<BaseEnemy> EnemyKindEntry::NextFromPool(int32_t waveTag)
{
    if (!pool || poolCursor < 0 || poolCursor >= pool->GetCount())
        return nullptr;
    Ref<BaseEnemy> member = (*pool)[poolCursor];
    poolCursor = (poolCursor + 1) % pool->GetCount();
    // Spawns under one tag count once: tags 1, 1, 2 after a reset give 2 appearances.
    if (waveTag != lastWaveTag)
    {
        appearances += 1;
        lastWaveTag = waveTag;
    }
    return member;
}

} // namespace Game
