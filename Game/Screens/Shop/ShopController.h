#pragma once
// The sale of one power-up kind: the offer is recorded as pending (its dialog comes with the shop).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ShopController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ShopController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pendingKind, pendingQuantity)
    VELMO_METHODS(OfferSelected, Offer, GetPendingKind)

public:
    // Offers the kind of the power-up bar's selected button; nothing without one.
    void OfferSelected();
    void Offer(int32_t kind, int32_t quantity = 1);
    // -1 when no sale is pending.
    int32_t GetPendingKind() const { return pendingKind; }

    int32_t pendingKind = -1;
    int32_t pendingQuantity = 0;
};

} // namespace Game
