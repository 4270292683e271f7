#include "Game/Combat/Enemies/EnemyManager.h"

namespace Game {

using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

EnemyManager::EnemyManager()
    : kinds(managed::New<KindList>()), kindsById(managed::New<KindMap>()), kindsByType(managed::New<KindMap>()),
      liveEnemies(managed::New<EnemyList>()), sharedIntegers(managed::New<IntList>()), seenFlags(managed::New<FlagMap>()),
      rangeResults(managed::New<EnemyList>()), beamResults(managed::New<EnemyList>()),
      segmentResults(managed::New<EnemyList>())
{
}
void EnemyManager::Awake() {  }
void EnemyManager::OnEnable() {  }
void EnemyManager::OnDisable() {  }
void EnemyManager::LoadData() {  }
void EnemyManager::ParseData(Ref<managed::String> json) { (void)json;  }
void EnemyManager::PrepareLevel() {  }
Ref<VelmoEngine::GameObject> EnemyManager::SpawnEnemy(Ref<SpawnGate> gate, int32_t id, Ref<managed::String> key, int32_t waveTag) { (void)gate; (void)id; (void)key; (void)waveTag; return nullptr; }
Ref<VelmoEngine::GameObject> EnemyManager::SpawnEnemyAt(Ref<MovementState> state, int32_t id, Ref<managed::String> key, int32_t waveTag) { (void)state; (void)id; (void)key; (void)waveTag; return nullptr; }
Ref<BaseEnemy> EnemyManager::GetPooledEnemy(int32_t id, Ref<managed::String> key, int32_t waveTag) { (void)id; (void)key; (void)waveTag; return nullptr; }
void EnemyManager::RemoveLiveEnemy(Ref<BaseEnemy> enemy) { (void)enemy;  }
void EnemyManager::NotifyEnemyKilled(int32_t enemyType, Ref<VelmoEngine::GameObject> enemyObject)
{
    EnemyKilled.Raise();
    EnemyTypeKilled.Raise(enemyType);
    EnemyObjectKilled.Raise(std::move(enemyObject));
}
void EnemyManager::ClearLevel() {  }
float EnemyManager::GetEnemySpeed(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
float EnemyManager::GetEnemyHealth(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
float EnemyManager::GetEnemyArmour(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
int32_t EnemyManager::GetEnemyReward(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0; }
int32_t EnemyManager::GetEnemyDamage(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0; }
float EnemyManager::GetAbilityValueA(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
float EnemyManager::GetAbilityValueB(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
float EnemyManager::GetAbilityValueC(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
float EnemyManager::GetAbilityRate(int32_t type, Ref<managed::String> key) const { (void)type; (void)key; return 0.0f; }
int32_t EnemyManager::GetKindId(int32_t type) const { (void)type; return -1; }
Ref<EnemyKindEntry::SpawnRefList> EnemyManager::GetSpawnRefs(int32_t type) const { (void)type; return nullptr; }
Ref<EnemyKindEntry::GroupList> EnemyManager::GetSummonGroups(int32_t type) const { (void)type; return nullptr; }
Ref<EnemyKindEntry::StepList> EnemyManager::GetTimedSteps(int32_t type) const { (void)type; return nullptr; }
Ref<EnemyKindEntry::FloatList> EnemyManager::GetType22Floats() const { return nullptr; }
bool EnemyManager::CanSummonerCall(int32_t id) const { (void)id; return false; }
float EnemyManager::GetLevelLaneSpread() const { return 0.0f; }
Ref<PathMarker> EnemyManager::GetType12Marker(int32_t index) const { (void)index; return nullptr; }
Ref<PathMarker> EnemyManager::NextType15Marker() { return nullptr; }
Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesInRange(Vector3 position, float range) { (void)position; (void)range; return nullptr; }
Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesInRange(Ref<EnemyList> exclude, Vector3 position, float range) { (void)exclude; (void)position; (void)range; return nullptr; }
void EnemyManager::GetEnemiesInRangeInto(const Ref<EnemyList>& results, const Ref<EnemyList>& exclude, Vector3 position, float range) const { (void)results; (void)exclude; (void)position; (void)range;  }
Ref<BaseEnemy> EnemyManager::GetNearestEnemy(Vector3 position, float range, Ref<EnemyList> exclude) { (void)position; (void)range; (void)exclude; return nullptr; }
Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesInBeam(Vector2 origin, Vector2 direction, float width) { (void)origin; (void)direction; (void)width; return nullptr; }
Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesOnSegment(Vector2 from, Vector2 to, float width) { (void)from; (void)to; (void)width; return nullptr; }
void EnemyManager::GetEnemiesOnSegmentInto(const Ref<EnemyList>& results, Vector2 from, Vector2 to, float width) const { (void)results; (void)from; (void)to; (void)width;  }
bool EnemyManager::IsEnemySeen(int32_t id) const { (void)id; return true; }
void EnemyManager::MarkEnemySeen(int32_t id) { (void)id;  }
void EnemyManager::LoadSeenFlags() {  }
void EnemyManager::SaveSeenFlags() {  }
void EnemyManager::PauseEnemies() {  }
void EnemyManager::ResumeEnemies(bool keepPaused) { (void)keepPaused;  }
void EnemyManager::OnLevelCompleted() {  }
void EnemyManager::OnLevelQuit() {  }
void EnemyManager::OnGamePaused() {  }
void EnemyManager::OnGameResumed() {  }

} // namespace Game
