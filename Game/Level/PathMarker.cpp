#include "Game/Level/PathMarker.h"

namespace Game {

managed::Ref<PathMarker::Branch> PathMarker::NextBranch()
{
    return nullptr;
}

managed::Ref<PathMarker::Branch> PathMarker::FindBranchContaining(managed::Ref<VelmoEngine::GameObject> o) const
{
    (void)o;return nullptr;
}

int32_t PathMarker::IndexInBranch(managed::Ref<VelmoEngine::GameObject> o) const
{
    (void)o;return 0;
}

} // namespace Game
