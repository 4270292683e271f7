#include "Game/Combat/Effects/SFXManager.h"

namespace Game {

managed::Ref<managed::Array<managed::Ref<VelmoEngine::GameObject>>> SFXManager::GetInstanceObjects(int32_t kind) const
{
    (void)kind;
    return managed::Array<managed::Ref<VelmoEngine::GameObject>>::Create(0);
}

} // namespace Game
