#pragma once
// A tower standing on a build slot: its kind, level, the coins put into it and its built and boosted marks.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class BuildSlot;

class BaseTower : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BaseTower, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Kind, Level)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, investedCoins, isBoosted, isBuilt, slot,
                 texturesA, texturesB)
    VELMO_METHODS(Build, Upgrade, Remove, RemoveNow)
    VELMO_PROPERTIES(InvestedCoins, IsBoosted, Slot)
    VELMO_GETTERS(Kind, Level, IsBuilt)

public:
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture2D>>;

    static constexpr int32_t kMaxLevel = 2;

    int32_t get_Kind() const { return Kind; }
    int32_t get_Level() const { return Level; }

    // Sets a newly placed tower up with its slot's two texture arrays (shown by level on its two parts).
    void Build(managed::Ref<TextureArray> a, managed::Ref<TextureArray> b);
    // One level up; the price joins the coins put in.
    void Upgrade(int32_t price);
    // Clears the built and other state marks; the projectiles come back with true (a sale passes false).
    void Remove(bool returnProjectiles);
    // Removed at once (the level is quit).
    void RemoveNow();

    int32_t get_InvestedCoins() const { return investedCoins; }
    void set_InvestedCoins(int32_t coins) { investedCoins = coins; }
    bool get_IsBoosted() const { return isBoosted; }
    void set_IsBoosted(bool boosted) { isBoosted = boosted; }
    bool get_IsBuilt() const { return isBuilt; }
    // The build slot the tower stands on (the slot's header holds the tower's, so the field is the base type).
    managed::Ref<BuildSlot> get_Slot() const;
    void set_Slot(managed::Ref<BuildSlot> standsOn);

    int32_t Kind = 0;
    int32_t Level = -1;
    int32_t investedCoins = 0;
    bool isBoosted = false;
    bool isBuilt = false;
    managed::Ref<VelmoEngine::MonoBehaviour> slot;
    managed::Ref<TextureArray> texturesA;
    managed::Ref<TextureArray> texturesB;
};

} // namespace Game
