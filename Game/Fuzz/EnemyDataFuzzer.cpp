// libFuzzer target: any bytes through the enemy data's reading into a scene of five kinds. The text either has no
// entry list (false, nothing filled) or reads entry by entry: every kind it fills has its tuning, is found under its
// own identifier and type, and every tuning value is finite; a malformed entry is skipped, never half applied. The
// same text read twice gives the same kinds. A crash or a sanitizer report is a fault.
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Level/GameImage.h"

#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/Exception.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using managed::Ref;
using Game::EnemyManager;

void EnemyFuzzSetUpOnce()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    Game::RegisterGameImage();
    namespace ec = VelmoEngine::EngineCall;
    ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t, const managed::String*, managed::Object*) {});
}

struct EnemyFuzzScene
{
    Ref<EnemyManager::KindList> kinds = managed::New<EnemyManager::KindList>();
    Ref<EnemyManager::KindMap> byId = managed::New<EnemyManager::KindMap>();
    Ref<EnemyManager::KindMap> byType = managed::New<EnemyManager::KindMap>();
    Ref<EnemyManager::IntList> shared = managed::New<EnemyManager::IntList>();

    EnemyFuzzScene()
    {
        const int32_t ids[] = {1, 2, 9, 22, 30};
        for (int32_t i = 0; i < 5; ++i)
        {
            Ref<Game::EnemyKindEntry> kind = managed::New<Game::EnemyKindEntry>();
            kind->id = ids[i];
            kind->type = i;
            kinds->Add(kind);
        }
    }
};

bool EnemyFuzzFinite(const Game::EnemyTuning& t)
{
    return std::isfinite(t.speed) && std::isfinite(t.health) && std::isfinite(t.healthGrowth) &&
           std::isfinite(t.armour) && std::isfinite(t.abilityValueA) && std::isfinite(t.abilityValueB) &&
           std::isfinite(t.abilityValueC) && std::isfinite(t.abilityRate);
}

// Every filled kind is whole and found under its identifier and type.
void EnemyFuzzCheck(const EnemyFuzzScene& scene)
{
    for (int32_t k = 0; k < scene.kinds->GetCount(); ++k)
    {
        const Ref<Game::EnemyKindEntry>& kind = (*scene.kinds)[k];
        Ref<Game::EnemyKindEntry> found;
        if (!scene.byId->TryGetValue(kind->id, found))
        {
            if (kind->tuning)
                abort();
            continue;
        }
        Ref<Game::EnemyKindEntry> byType;
        if (found != kind || !scene.byType->TryGetValue(kind->type, byType) || byType != kind || !kind->tuning)
            abort();
        for (const auto& entry : *kind->tuning)
            if (!entry.value || !EnemyFuzzFinite(*entry.value))
                abort();
        if (kind->appearances != 0 || kind->spawnSoundCountdown != 0)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnemyFuzzSetUpOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<managed::String> json;
    try
    {
        json = managed::String::FromUtf8(text);
    }
    catch (const managed::ThrownException&)
    {
        return 0;
    }
    EnemyFuzzScene first;
    const bool read = EnemyManager::ReadEnemyData(json, first.kinds, first.byId, first.byType, first.shared);
    if (!read && (first.byId->GetCount() != 0 || first.byType->GetCount() != 0))
        abort();
    EnemyFuzzCheck(first);
    EnemyFuzzScene second;
    EnemyManager::ReadEnemyData(json, second.kinds, second.byId, second.byType, second.shared);
    if (second.byId->GetCount() != first.byId->GetCount() || second.shared->GetCount() != first.shared->GetCount())
        abort();
    return 0;
}
