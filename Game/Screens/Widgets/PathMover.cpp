/*
 * Moves objects by tween, either straight to a target or along the part of a waypoint array that
 * the target cuts off, with optional entry and exit points and fading. Place stores the target and
 * turns entryKind into a call of Move; the MoveAlong overloads call Move with the target already
 * stored. Move looks the target up, builds path and starts one tween, through StartFadingMove if a
 * fade is on. OnMoveStep then runs during that tween and reads target, targetIndex, path and
 * fadeStart, which describe the latest move only.
 */
#include "Game/Screens/Widgets/PathMover.h"

#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::Vector3;

namespace path_mover_detail {

Ref<managed::String> Text(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// The object's world position raised towards the viewer, where a path begins or ends at it.
Vector3 RaisedPosition(const Ref<GameObject>& object)
{
    Vector3 point = object->get_transform()->get_position();
    point.z += PathMover::kEndRaise;
    return point;
}

Ref<PathMover::Vector3Array> ToArray(const std::vector<Vector3>& points)
{
    Ref<PathMover::Vector3Array> array = PathMover::Vector3Array::Create(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = points[i];
    return array;
}

// Names compared as the managed strings' equality does: two nulls are equal.
bool SameName(const Ref<managed::String>& a, const Ref<managed::String>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->GetChars() == b->GetChars();
}

} // namespace path_mover_detail

void PathMover::Place(Ref<GameObject> object, Vector3 point)
{
    // Stored before the object is checked, so the target changes even when the call fails, and a
    // later MoveAlong uses it.
    target = point;
    if (IsNone(object))
    {
        VelmoEngine::Debug::LogError(path_mover_detail::Text(ScreenTexts::kPathNoObject), Ref<VelmoEngine::Object>(this));
        return;
    }
    // With five waypoints and the target at index 2, EntryForward visits 0, 1, 2 and EntryBackward
    // 4, 3, 2, both after the entry object; TargetBackward visits 2, 1, 0 and TargetForward 2, 3,
    // 4. An exit object, if set, comes last in all four.
    switch (entryKind)
    {
    case PathEntryKind::Jump:
        object->get_transform()->set_position(point);
        return;
    case PathEntryKind::EntryForward:
        // A fade-out ends with its object switched off, so an object sent in again has to be
        // switched on first; the other kinds leave its active state alone.
        object->SetActive(true);
        Move(object, true, 1, true, false);
        return;
    case PathEntryKind::EntryBackward:
        Move(object, true, -1, false, false);
        return;
    case PathEntryKind::TargetBackward:
        Move(object, false, -1, false, true);
        return;
    case PathEntryKind::TargetForward:
        Move(object, false, 1, false, false);
        return;
    // An unknown kind still puts the object on its point, as Jump does, and is logged with its
    // number.
    default:
        object->get_transform()->set_position(point);
        VelmoEngine::Debug::Log(path_mover_detail::Text(std::string(ScreenTexts::kPathUnknownKind) +
                                                        std::to_string(static_cast<int32_t>(entryKind))));
        return;
    }
}

// Runs from the target's waypoint to the last one, using the target stored before.
void PathMover::MoveAlong(Ref<GameObject> object)
{
    Move(std::move(object), false, 1, false, false);
}

void PathMover::MoveAlong(Ref<GameObject> object, bool fromEntry)
{
    Move(std::move(object), fromEntry, 1, false, false);
}

// Any direction other than 1 counts as backward, here from the last waypoint down to the target's.
void PathMover::MoveAlong(Ref<GameObject> object, bool fromEntry, int32_t direction)
{
    Move(std::move(object), fromEntry, direction, false, false);
}

// forwardLower matters only with direction 1, where it picks the waypoints up to the target's
// instead of those from it on.
void PathMover::MoveAlong(Ref<GameObject> object, bool fromEntry, int32_t direction, bool forwardLower)
{
    Move(std::move(object), fromEntry, direction, forwardLower, false);
}

void PathMover::Move(Ref<GameObject> object, bool fromEntry, int32_t direction, bool forwardLower,
                     bool backwardLower)
{
    using namespace Tween::Params;
    if (IsNone(object))
    {
        VelmoEngine::Debug::LogError(path_mover_detail::Text(ScreenTexts::kPathNoObject), Ref<VelmoEngine::Object>(this));
        return;
    }
    // Must come first: the choice of route here, StartFadingMove and OnMoveStep all depend on
    // targetIndex.
    FindTarget();
    const int32_t k = targetIndex;
    // The target is no waypoint, or there are no waypoints: the object goes straight to it, and
    // direction, entry and exit play no part.
    if (k == -1)
    {
        // True means that the fading move has started its own tween, so a second one must not
        // follow.
        if (StartFadingMove(object))
            return;
        const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        Tween::Table::Write(table, kDuration, duration);
        Tween::Table::Write(table, kEasing, easing);
        Tween::Table::Write(table, kPlace, target);
        Tween::Tweener::MoveTo(object, table);
        return;
    }
    if (fromEntry && IsNone(entryObject))
    {
        VelmoEngine::Debug::LogError(path_mover_detail::Text(ScreenTexts::kPathNoEntry), Ref<VelmoEngine::Object>(this));
        return;
    }

    // waypoints is not null here, since FindTarget found an index in it.
    const int32_t last = waypoints->GetLength() - 1;
    std::vector<Vector3> points;
    if (fromEntry)
        points.push_back(path_mover_detail::RaisedPosition(entryObject));
    // Each of the four ranges includes waypoint k, so points holds at least one entry when front()
    // is read below.
    if (direction == 1)
    {
        if (forwardLower)
            for (int32_t i = 0; i <= k; ++i)
                points.push_back((*waypoints)[i]);
        else
            for (int32_t i = k; i <= last; ++i)
                points.push_back((*waypoints)[i]);
    }
    else if (backwardLower)
        for (int32_t i = k; i >= 0; --i)
            points.push_back((*waypoints)[i]);
    else
        for (int32_t i = last; i >= k; --i)
            points.push_back((*waypoints)[i]);
    const bool toExit = IsSome(exitObject);
    if (toExit)
        points.push_back(path_mover_detail::RaisedPosition(exitObject));
    // Kept in the field because StartFadingMove hands it to the tween and OnMoveStep reads its
    // last point.
    path = path_mover_detail::ToArray(points);

    // With an entry or exit object the move begins at the first point at once; otherwise the tween
    // sets out from where the object stands. This has to precede StartFadingMove, which records
    // the object's position as the start of the fade-in.
    if (fromEntry || toExit)
        object->get_transform()->set_position(points.front());
    if (StartFadingMove(object))
        return;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kDuration, duration);
    Tween::Table::Write(table, kEasing, easing);
    Tween::Table::Set(table, kWaypoints, path);
    Tween::Tweener::MoveTo(object, table);
}

void PathMover::SetAlpha(Ref<GameObject> object, float alpha)
{
    SetAlphaTree(std::move(object), alpha, false);
}

// Sets the alpha of the object and, by recursion, of everything below it. An object without a
// renderer is passed over, but its children are still visited.
void PathMover::SetAlphaTree(Ref<GameObject> object, float alpha, bool deactivate)
{
    if (IsNone(object))
        return;
    if (const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(object->get_renderer());
        IsSome(renderer))
    {
        // A text sprite takes the alpha through its own colour, and its material is left alone;
        // other renderers take it through their material.
        if (const Ref<MeshTextSprite> text = object->GetComponent<MeshTextSprite>(); IsSome(text))
        {
            VelmoEngine::Color colour = text->get_Color();
            colour.a = alpha;
            text->set_Color(colour);
        }
        else if (const Ref<VelmoEngine::Material> material = renderer->get_material(); IsSome(material))
        {
            VelmoEngine::Color colour = material->get_color();
            colour.a = alpha;
            material->set_color(colour);
        }
    }
    const Ref<VelmoEngine::Transform> frame = object->get_transform();
    const int32_t children = frame->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        if (const Ref<VelmoEngine::Transform> child = frame->GetChild(i); IsSome(child))
            SetAlpha(child->get_gameObject(), alpha);
    // The recursion goes through SetAlpha, which passes false, so only the object first handed in
    // is switched off and its children keep their own active state.
    if (deactivate)
        object->SetActive(false);
}

void PathMover::OnMoveStep(Ref<PathMoveTicket> ticket)
{
    if (!ticket || IsNone(ticket->moved))
        return;
    // The step message is addressed to the game object, not to this component, so the name in the
    // ticket tells whose move it is. Movers on the same object therefore need different names.
    if (!path_mover_detail::SameName(ticket->moverName, moverName))
        return;
    const Ref<GameObject> moved = ticket->moved;
    const Vector3 at = moved->get_transform()->get_position();
    if (fadeOut && fadeOutDistance > 0.0f)
    {
        // The point where the tween ends: the target itself on a direct move, else the last point
        // of path, which is the raised exit position if there is an exit object.
        const Vector3 end = targetIndex == -1 || !path || path->GetLength() == 0 ? target
                                                                                 : (*path)[path->GetLength() - 1];
        const float t = Vector3::Distance(at, end) / fadeOutDistance;
        if (t <= 1.0f)
        {
            // Vanished: the switched-off object's tween stops with it.
            SetAlphaTree(moved, t, true);
            return;
        }
    }
    if (fadeIn)
    {
        // The distance is the straight line from the start, not the length of path covered. With a
        // fadeInDistance of 4, an object 1 unit away gets alpha 0.25, and from 4 units on it stays
        // at 1.
        const float travelled = Vector3::Distance(at, fadeStart);
        // A distance of zero would divide by zero; the object then turns opaque at the first step
        // that finds it away from its start.
        if (fadeInDistance > 0.0f)
            SetAlpha(moved, std::min(travelled / fadeInDistance, 1.0f));
        else if (travelled > 0.0f)
            SetAlpha(moved, 1.0f);
    }
}

void PathMover::FindTarget()
{
    targetIndex = -1;
    if (!waypoints)
        return;
    // The first match wins, so a waypoint that occurs twice is found at its lower index.
    for (int32_t i = 0; i < waypoints->GetLength(); ++i)
        if (Vector3::op_Equality((*waypoints)[i], target))
        {
            targetIndex = i;
            return;
        }
}

bool PathMover::StartFadingMove(Ref<GameObject> object)
{
    using namespace Tween::Params;
    // Nothing has been touched at this point, so the caller can start its plain tween.
    if (!fadeOut && !fadeIn)
        return false;
    // With both fades on, the fade-in below overrides this and the object starts transparent.
    if (fadeOut)
        SetAlpha(object, 1.0f);
    if (fadeIn)
    {
        fadeStart = object->get_transform()->get_position();
        SetAlpha(object, 0.0f);
    }
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kDuration, duration);
    Tween::Table::Write(table, kEasing, easing);
    // The same choice as in Move: path is current only if the target was found among the
    // waypoints.
    if (targetIndex == -1)
        Tween::Table::Write(table, kPlace, target);
    else
        Tween::Table::Set(table, kWaypoints, path);
    Tween::Table::Set(table, kOnStep, path_mover_detail::Text(ScreenTexts::kPathMoveStep));
    Tween::Table::Set(table, kOnStepHost, Ref<managed::Object>(get_gameObject()));
    // The ticket carries the moved object and this mover's name back to OnMoveStep, which has no
    // other way to know which object the step is for.
    Tween::Table::Set(table, kOnStepArg, managed::New<PathMoveTicket>(moverName, object));
    Tween::Tweener::MoveTo(object, table);
    return true;
}

} // namespace Game
