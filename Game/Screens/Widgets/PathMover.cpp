#include "Game/Screens/Widgets/PathMover.h"

namespace Game {

void PathMover::Place(managed::Ref<VelmoEngine::GameObject> object, VelmoEngine::Vector3 point)
{
    (void)object;
    target = point;
}

void PathMover::MoveAlong(managed::Ref<VelmoEngine::GameObject> object)
{
    Move(std::move(object), false, 1, false, false);
}

void PathMover::MoveAlong(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry)
{
    Move(std::move(object), fromEntry, 1, false, false);
}

void PathMover::MoveAlong(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry, int32_t direction)
{
    Move(std::move(object), fromEntry, direction, false, false);
}

void PathMover::MoveAlong(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry, int32_t direction,
                          bool forwardLower)
{
    Move(std::move(object), fromEntry, direction, forwardLower, false);
}

void PathMover::Move(managed::Ref<VelmoEngine::GameObject> object, bool fromEntry, int32_t direction,
                     bool forwardLower, bool backwardLower)
{
    (void)object;
    (void)fromEntry;
    (void)direction;
    (void)forwardLower;
    (void)backwardLower;
}

void PathMover::SetAlpha(managed::Ref<VelmoEngine::GameObject> object, float alpha)
{
    SetAlphaTree(std::move(object), alpha, false);
}

void PathMover::SetAlphaTree(managed::Ref<VelmoEngine::GameObject> object, float alpha, bool deactivate)
{
    (void)object;
    (void)alpha;
    (void)deactivate;
}

void PathMover::OnMoveStep(managed::Ref<PathMoveTicket> ticket)
{
    (void)ticket;
}

void PathMover::FindTarget()
{
    targetIndex = -1;
}

bool PathMover::StartFadingMove(managed::Ref<VelmoEngine::GameObject> object)
{
    (void)object;
    return false;
}

} // namespace Game
