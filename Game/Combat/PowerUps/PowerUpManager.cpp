#include "Game/Combat/PowerUps/PowerUpManager.h"

#include "Game/Sprites/MeshSprites/TouchPicker.h"

namespace Game {

using managed::Ref;

void PowerUpEntry::Load() {}
int32_t PowerUpEntry::GetStock() { return stock < 0 ? 0 : stock; }
void PowerUpEntry::SetStock(int32_t value) { stock = value; }

PowerUpManager::PowerUpManager()
{
    usedThisLevel = managed::New<NameSet>();
    newKinds = managed::New<KindList>();
    activatedHandlers = managed::New<HandlerMap>();
    finishedHandlers = managed::New<HandlerMap>();
    activeKinds = managed::New<KindList>();
}

namespace {
void PumAddTo(const Ref<PowerUpManager::HandlerMap>& map, int32_t kind, const Ref<PowerUpManager::Handler>& handler)
{
    if (!handler)
        return;
    Ref<PowerUpManager::Handler> held;
    map->TryGetValue(kind, held);
    map->Set(kind, PowerUpManager::Handler::Combine(held, handler));
}
void PumRemoveFrom(const Ref<PowerUpManager::HandlerMap>& map, int32_t kind, const Ref<PowerUpManager::Handler>& handler)
{
    Ref<PowerUpManager::Handler> held;
    if (map->TryGetValue(kind, held))
        map->Set(kind, PowerUpManager::Handler::Remove(held, handler));
}
void PumCall(const Ref<PowerUpManager::HandlerMap>& map, int32_t kind)
{
    Ref<PowerUpManager::Handler> held;
    if (map->TryGetValue(kind, held) && held)
        held->Invoke();
}
} // namespace

void PowerUpManager::RaiseActivated(int32_t kind) { PumCall(activatedHandlers, kind); }
void PowerUpManager::RaiseFinished(int32_t kind) { PumCall(finishedHandlers, kind); }
void PowerUpManager::SetActive(int32_t kind, bool active)
{
    if (active && !activeKinds->Contains(kind))
        activeKinds->Add(kind);
    else if (!active)
        activeKinds->Remove(kind);
}

void PowerUpManager::OnEnable() {}
void PowerUpManager::OnDisable() { Singleton<PowerUpManager>::OnDisable(); }
void PowerUpManager::Start() {}
void PowerUpManager::OnDestroy() { Singleton<PowerUpManager>::OnDestroy(); }
Ref<PowerUpEntry> PowerUpManager::FindPowerUp(int32_t kind) const { (void)kind; return nullptr; }
void PowerUpManager::UsePowerUp() {}
void PowerUpManager::UsePowerUp(int32_t kind) { (void)kind; }
int32_t PowerUpManager::GetStock(int32_t kind) const { (void)kind; return 0; }
void PowerUpManager::AddStock(int32_t kind, int32_t amount) { (void)kind, (void)amount; }
void PowerUpManager::UseOne(int32_t kind) { (void)kind; }
Ref<VelmoEngine::Object> PowerUpManager::GetPowerUpIcon(int32_t kind) const { (void)kind; return nullptr; }
Ref<VelmoEngine::Object> PowerUpManager::GetPowerUpAltIcon(int32_t kind) const { (void)kind; return nullptr; }
Ref<managed::String> PowerUpManager::GetPowerUpName(int32_t kind) const { (void)kind; return managed::String::FromUtf8(""); }
Ref<managed::String> PowerUpManager::GetPowerUpDescription(int32_t kind) const { (void)kind; return managed::String::FromUtf8(""); }
int32_t PowerUpManager::GetPrice(int32_t kind) const { (void)kind; return 0; }
int32_t PowerUpManager::GetUnlockLevel(int32_t kind) const { (void)kind; return -1; }
bool PowerUpManager::IsActive(int32_t kind) const { return activeKinds->Contains(kind); }
bool PowerUpManager::IsUnlocked(int32_t kind) const { (void)kind; return false; }
void PowerUpManager::Unlock(int32_t kind) { (void)kind; }
Ref<PowerUpManager::KindArray> PowerUpManager::GetAvailableKinds() const { return KindArray::Create(0); }
Ref<PowerUpManager::KindList> PowerUpManager::GetUnlockedKinds() const { return managed::New<KindList>(); }
void PowerUpManager::RemoveNewKind(int32_t kind) { newKinds->Remove(kind); }
int32_t PowerUpManager::TakeFirstNewKind() { return -1; }
Ref<managed::String> PowerUpManager::UsedPowerUpsText() const { return managed::String::FromUtf8(""); }
void PowerUpManager::AddActivatedHandler(int32_t kind, Ref<Handler> handler) { PumAddTo(activatedHandlers, kind, handler); }
void PowerUpManager::RemoveActivatedHandler(int32_t kind, Ref<Handler> handler) { PumRemoveFrom(activatedHandlers, kind, handler); }
void PowerUpManager::AddFinishedHandler(int32_t kind, Ref<Handler> handler) { PumAddTo(finishedHandlers, kind, handler); }
void PowerUpManager::RemoveFinishedHandler(int32_t kind, Ref<Handler> handler) { PumRemoveFrom(finishedHandlers, kind, handler); }
void PowerUpManager::AddStockChangedHandler(int32_t kind, Ref<Handler> handler) { (void)kind, (void)handler; }
void PowerUpManager::RemoveStockChangedHandler(int32_t kind, Ref<Handler> handler) { (void)kind, (void)handler; }
void PowerUpManager::ResetStock() {}
void PowerUpManager::OnLevelBegun() {}
void PowerUpManager::NotifyAvailable(int32_t kind) { (void)kind; }
void PowerUpManager::NotifyUnavailable(int32_t kind) { (void)kind; }
void PowerUpManager::Listen(bool on) { (void)on; }
void PowerUpManager::OfferInShop(int32_t kind) { (void)kind; }

} // namespace Game
