/*
 * Keeps a pool of coins, drops one by chance when TrySpawn is called, and collects the coins under
 * the mouse or the fingers while a level runs unpaused. Start fills the pool, and until then the
 * pool is treated as empty. A coin is free when its object is inactive in the hierarchy, so it
 * stays on the pool list whether it is out or not. The separate activePickups list, kept through
 * AddActive and RemoveActive, serves the search by distance. The game manager's events start and
 * stop the taps and hide the coins when a level ends.
 */
#include "Game/Board/SceneObjectManager.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/TileSlotController.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// The game-state manager only when it is there: a scene tearing down must not make one.
Ref<GameManager> CoinGame()
{
    return GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
}

const Ref<managed::String>& CoinPointerKey()
{
    // Converted once on the first call; later calls return the same string.
    static const auto* name = new Ref<managed::String>(managed::String::FromUtf8(GameStrings::kCoinPointerKey));
    return *name;
}

} // namespace

// ---- Engine messages ----

void SceneObjectManager::Start()
{
    CreatePool();
}

void SceneObjectManager::OnEnable()
{
    const Ref<SceneObjectManager> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        // Completing and quitting a level share one handler, yet they are two subscriptions, and
        // OnDisable removes each of them.
        game->add_LevelCompleted(Handler::Bind<&SceneObjectManager::OnLevelEnded>(self));
        game->add_LevelBegun(Handler::Bind<&SceneObjectManager::OnLevelBegun>(self));
        game->add_LevelQuit(Handler::Bind<&SceneObjectManager::OnLevelEnded>(self));
        game->add_Paused(Handler::Bind<&SceneObjectManager::OnPaused>(self));
        game->add_Resumed(Handler::Bind<&SceneObjectManager::OnResumed>(self));
    }
}

void SceneObjectManager::OnDisable()
{
    const Ref<SceneObjectManager> self(this);
    // With no game manager left there is nothing to unsubscribe from, but the base class is still
    // told below.
    if (const Ref<GameManager> game = CoinGame())
    {
        game->remove_LevelCompleted(Handler::Bind<&SceneObjectManager::OnLevelEnded>(self));
        game->remove_LevelBegun(Handler::Bind<&SceneObjectManager::OnLevelBegun>(self));
        game->remove_LevelQuit(Handler::Bind<&SceneObjectManager::OnLevelEnded>(self));
        game->remove_Paused(Handler::Bind<&SceneObjectManager::OnPaused>(self));
        game->remove_Resumed(Handler::Bind<&SceneObjectManager::OnResumed>(self));
    }
    Singleton<SceneObjectManager>::OnDisable();
}

void SceneObjectManager::Update()
{
    if (levelRunning && !paused)
        HandleInput();
}

// ---- The pool ----

void SceneObjectManager::CreatePool()
{
    // Both lists are made before the prefab checks, so a failed load leaves an empty pool rather
    // than a null one.
    pool = managed::New<PickupList>();
    activePickups = managed::New<PickupList>();
    nextIndex = 0;
    const std::string name(GameStrings::kCoinPrefabResource);
    const Ref<GameObject> prefab =
        managed::As<GameObject>(VelmoEngine::Resources::Load(managed::String::FromUtf8(name)));
    if (!prefab)
    {
        VelmoEngine::Debug::LogError(std::string(GameStrings::kCoinNoPrefab) + name);
        return;
    }
    // Checked once on the prefab, which is why the loop can use each copy's pickup without a null
    // test.
    if (!prefab->GetComponent<CoinPickup>())
    {
        VelmoEngine::Debug::LogError(std::string(GameStrings::kCoinPrefabNoPickup) + name);
        return;
    }
    for (int32_t i = 0; i < poolSize; ++i)
    {
        const Ref<GameObject> copy = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab));
        // A failed copy ends the filling early; the pool then stays shorter than poolSize, which
        // PooledCount allows for.
        if (!copy)
            return;
        const Ref<CoinPickup> pickup = copy->GetComponent<CoinPickup>();
        // A prefab kept inactive gives copies that have not woken: waking one puts it to sleep as a free coin.
        if (!pickup->timer)
            copy->SetActive(true);
        copy->get_transform()->set_parent(get_transform());
        pool->Add(pickup);
    }
}

int32_t SceneObjectManager::PooledCount() const
{
    // The smaller of the wanted and the real size: a poolSize of 10 with 7 copies gives 7, a
    // negative one gives 0. Loops index the pool up to this number without further checks, and a
    // null pool gives 0, so they do not run.
    return pool ? std::min(std::max(poolSize, 0), pool->GetCount()) : 0;
}

// With a spawnChance of 0.25, a roll of 0.2 drops a coin and 0.3 does not. The roll comes before
// the search, so an exhausted pool logs its error just for drops that won their roll.
void SceneObjectManager::TrySpawn(Ref<Transform> origin)
{
    if (!origin)
        return;
    // At most the chance: a roll of exactly spawnChance still drops.
    if (VelmoEngine::Random::get_value() > spawnChance)
        return;
    const Ref<CoinPickup> pickup = GetFreePickup();
    if (!pickup)
        return;
    // The clip follows the spawn, so a drop that found no free coin makes no sound.
    pickup->Spawn(origin, coinValue);
    PlayClip(spawnClip);
}

Ref<CoinPickup> SceneObjectManager::GetFreePickup()
{
    // A pool that could not be made drops nothing; its error came at start.
    const int32_t count = pool ? pool->GetCount() : 0;
    // Also keeps the modulo below from dividing by zero.
    if (count == 0)
        return nullptr;
    if (nextIndex < 0 || nextIndex >= count)
        nextIndex = 0;
    const int32_t attempts = PooledCount();
    for (int32_t i = 0; i < attempts; ++i)
    {
        // The index stays on the coin that is handed out; the next call finds it active and steps
        // on. In a pool of 3 with nextIndex 2 and that coin out, (2 + 1) % 3 wraps to 0.
        const Ref<CoinPickup> pickup = (*pool)[nextIndex];
        if (pickup && !pickup->get_gameObject()->get_activeInHierarchy())
            return pickup;
        nextIndex = (nextIndex + 1) % count;
    }
    VelmoEngine::Debug::LogError(GameStrings::kCoinPoolExhausted);
    return nullptr;
}

void SceneObjectManager::AddActive(Ref<CoinPickup> pickup)
{
    // Made on demand, so a coin can be added before CreatePool has run.
    if (!activePickups)
        activePickups = managed::New<PickupList>();
    activePickups->Add(std::move(pickup));
}

void SceneObjectManager::RemoveActive(Ref<CoinPickup> pickup)
{
    if (activePickups)
        activePickups->Remove(pickup);
}

Ref<SceneObjectManager::PickupList> SceneObjectManager::GetActiveWithin(Vector3 position, float radius) const
{
    // A list of its own, so a caller can walk it while coins leave activePickups. A coin at
    // exactly the radius is included.
    Ref<PickupList> within = managed::New<PickupList>();
    if (activePickups)
        for (const Ref<CoinPickup>& pickup : *activePickups)
            if (pickup && Vector3::Distance(pickup->get_transform()->get_position(), position) <= radius)
                within->Add(pickup);
    return within;
}

// ---- Taps ----

void SceneObjectManager::HandleInput()
{
    const int32_t touches = VelmoEngine::Input::get_touchCount();
    // The mouse is asked only when there is no touch, so one tap is not handled twice where
    // touches also act as the mouse.
    if (touches == 0)
    {
        if (VelmoEngine::Input::GetKeyDown(CoinPointerKey()))
        {
            const Vector3 mouse = VelmoEngine::Input::get_mousePosition();
            TryCollectAt(mouse.x, mouse.y);
        }
        return;
    }
    // A finger resting on a coin collects it too.
    for (int32_t i = 0; i < touches; ++i)
    {
        const VelmoEngine::Vector2 at = VelmoEngine::Input::GetTouch(i).get_position();
        TryCollectAt(at.x, at.y);
    }
}

void SceneObjectManager::TryCollectAt(float x, float y)
{
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (!camera)
        return;
    // The line between these two points is the camera's sight through the pointer; kPickDistance
    // limits the cast's length and kPickupMask its layers.
    const Vector3 nearPoint = camera->ScreenToWorldPoint(Vector3(x, y, camera->get_nearClipPlane()));
    const Vector3 farPoint = camera->ScreenToWorldPoint(Vector3(x, y, camera->get_farClipPlane()));
    const Ref<managed::Array<VelmoEngine::RaycastHit>> hits = VelmoEngine::Physics::RaycastAll(
        nearPoint, Vector3::op_Subtraction(farPoint, nearPoint), kPickDistance, kPickupMask);
    if (!hits)
        return;
    // Every coin along the ray: overlapping coins all go with one tap.
    for (const VelmoEngine::RaycastHit& hit : *hits)
    {
        if (!hit.m_Collider)
            continue;
        const Ref<CoinPickup> pickup = hit.m_Collider->get_gameObject()->GetComponent<CoinPickup>();
        // Already taken in this frame (by another finger) or never out.
        if (!pickup || !pickup->get_gameObject()->get_activeInHierarchy())
            continue;
        // Read before the coin goes back under the manager.
        const Ref<Transform> parent = pickup->get_transform()->get_parent();
        // Taken before the event is raised, so listeners run after Collect has returned. Three
        // coins on one ray raise the event and play the clip three times.
        pickup->Collect();
        Collected.Raise();
        PlayClip(collectClip);
        // The same tap must not also open the menu of the tile under the coin.
        if (parent)
            if (const Ref<TileSlotController> slots = parent->get_gameObject()->GetComponent<TileSlotController>())
                slots->IgnoreNextRelease();
    }
}

// ---- The game manager's events ----

void SceneObjectManager::OnLevelBegun()
{
    levelRunning = true;
    // A pause left over from the previous level must not block the new one's taps.
    paused = false;
}

void SceneObjectManager::OnLevelEnded()
{
    // Walks the pool instead of activePickups, so a coin leaving that list as it hides does not
    // disturb the loop.
    levelRunning = false;
    const int32_t count = PooledCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<CoinPickup> pickup = (*pool)[i])
            pickup->Hide();
}

void SceneObjectManager::SetPaused(bool value)
{
    // The flag stops the taps in Update, but each coin has its own timer and must be told. Free
    // coins get the call too, so PauseTimer and ResumeTimer have to cope with a coin that is not
    // out.
    paused = value;
    const int32_t count = PooledCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<CoinPickup> pickup = (*pool)[i])
            value ? pickup->PauseTimer() : pickup->ResumeTimer();
}

void SceneObjectManager::PlayClip(const Ref<VelmoEngine::AudioClip>& clip) const
{
    // A clip that was not set means silence, so spawning and collecting work without sounds.
    if (!clip)
        return;
    if (const Ref<SoundManager> sound = SoundManager::get_Instance())
        sound->PlayOneShotDefault(clip);
}

} // namespace Game
