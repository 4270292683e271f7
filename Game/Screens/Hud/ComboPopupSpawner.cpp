/*
 * Hands out reusable chain popups from a pool. CreatePopups must run before anything shows: until
 * then Spawn and the calls over the whole pool simply return. Spawn takes the next object,
 * activates it and lets its ComboPopup show the chain, while pause, resume and recycle walk every
 * pooled object.
 */
#include "Game/Screens/Hud/ComboPopupSpawner.h"

#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Widgets/ComboPopup.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;

namespace {

Ref<ComboPopup> SpawnerPopupOf(const Ref<VelmoEngine::GameObject>& object)
{
    return VelmoEngine::IsSome(object) ? object->GetComponent<ComboPopup>() : nullptr;
}

// Objects that are gone or carry no ComboPopup are skipped, so each callback gets a live popup. A
// missing pool makes the whole walk do nothing.
template <class F>
void SpawnerForEachPopup(const Ref<Game::Pool>& pool, F&& each)
{
    if (!pool || !pool->get_Objects())
        return;
    for (const Ref<VelmoEngine::GameObject>& object : *pool->get_Objects())
        if (const Ref<ComboPopup> popup = SpawnerPopupOf(object))
            each(*popup);
}

} // namespace

// A second call puts a new pool in place of the old one, and PauseAll, ResumeAll and RecycleAll
// then reach only the new popups.
void ComboPopupSpawner::CreatePopups(Ref<VelmoEngine::GameObject> prefab, int32_t count, bool active, float depth)
{
    pool = managed::New<Game::Pool>(std::move(prefab), count, active);
    zLimit = depth;
    SpawnerForEachPopup(pool, [depth](ComboPopup& popup) { popup.SetZLimit(depth); });
}

void ComboPopupSpawner::Spawn(Ref<VelmoEngine::GameObject> anchor, int32_t comboCount)
{
    if (!pool || pool->get_Size() == 0)
        return;
    // Refused before a popup is taken, so none is left showing.
    if (!VelmoEngine::IsSome(anchor))
    {
        VelmoEngine::Debug::LogError(ScreenTexts::kComboPopupNoAnchor);
        return;
    }
    const Ref<VelmoEngine::GameObject> popup = pool->GetNext();
    if (!VelmoEngine::IsSome(popup))
        return;
    popup->SetActive(true);
    if (const Ref<ComboPopup> shown = SpawnerPopupOf(popup))
        shown->Show(std::move(anchor), comboCount);
}

void ComboPopupSpawner::PauseAll()
{
    SpawnerForEachPopup(pool, [](ComboPopup& popup) { popup.Pause(); });
}

void ComboPopupSpawner::ResumeAll()
{
    SpawnerForEachPopup(pool, [](ComboPopup& popup) { popup.Resume(); });
}

// Walks the objects itself because SpawnerForEachPopup would pass over those without a ComboPopup.
void ComboPopupSpawner::RecycleAll()
{
    if (!pool || !pool->get_Objects())
        return;
    for (const Ref<VelmoEngine::GameObject>& object : *pool->get_Objects())
    {
        if (!VelmoEngine::IsSome(object))
            continue;
        // A pooled object without a popup is still put away.
        if (const Ref<ComboPopup> popup = SpawnerPopupOf(object))
            popup->Recycle();
        else
            object->SetActive(false);
    }
}

} // namespace Game
