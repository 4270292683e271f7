#include "Game/Combat/PowerUps/PowerUpManager.h"

namespace Game {

using managed::Ref;

PowerUpManager::PowerUpManager()
{
    activatedHandlers = managed::New<HandlerMap>();
    finishedHandlers = managed::New<HandlerMap>();
    activeKinds = managed::New<KindList>();
}

void PowerUpManager::SetActive(int32_t kind, bool active)
{
    if (active && !activeKinds->Contains(kind))
        activeKinds->Add(kind);
    else if (!active)
        activeKinds->Remove(kind);
}

void PowerUpManager::AddTo(const Ref<HandlerMap>& map, int32_t kind, const Ref<Handler>& handler)
{
    if (!handler)
        return;
    Ref<Handler> held;
    map->TryGetValue(kind, held);
    map->Set(kind, Handler::Combine(held, handler));
}

void PowerUpManager::RemoveFrom(const Ref<HandlerMap>& map, int32_t kind, const Ref<Handler>& handler)
{
    Ref<Handler> held;
    if (map->TryGetValue(kind, held))
        map->Set(kind, Handler::Remove(held, handler));
}

void PowerUpManager::Call(const Ref<HandlerMap>& map, int32_t kind)
{
    Ref<Handler> held;
    if (map->TryGetValue(kind, held) && held)
        held->Invoke();
}

} // namespace Game
