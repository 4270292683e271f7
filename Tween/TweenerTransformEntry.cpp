// The move, scale, rotate and face entry points: the To kinds take a transform for a destination (its value at
// the call), the From kinds put the object into the start state at once and launch a To tween back.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::Transform;
using Target = Tweener::Target;
using Args = Tweener::Args;
using V3 = Tweener::V3;

namespace {

// A null table or a null or destroyed target: one error, and nothing changes.
bool Refuse(const char* operation, const Target& target, const Args& table)
{
    const char* text = !target ? Messages::kEntryTargetNull : !table ? Messages::kEntryTableNull : nullptr;
    if (!text)
        return false;
    VelmoEngine::Debug::LogError("Tweener."_s + operation + ": " + text);
    return true;
}

// The convenience forms' table, through Hash as a script's would be.
Args PointTable(const char* key, const V3& point, float time)
{
    Ref<Tweener::HashValues> values = Tweener::HashValues::Create(4);
    (*values)[0] = Table::Key(key);
    (*values)[1] = managed::BoxRecord(point);
    (*values)[2] = Table::Key(Params::kDuration);
    (*values)[3] = managed::Box(time);
    return Tweener::Hash(values);
}

void LabelAndLaunch(const Target& target, const Args& table, const char* kind)
{
    Table::Set(table, Params::kKind, Ref<managed::Object>(Str(kind)));
    Table::Set(table, Params::kVariant, Ref<managed::Object>(Str(Kinds::kToward)));
    Tweener::Launch(target, table);
}

Table::PointOrTransform PointOrTransformOf(const Args& table, const char* key)
{
    return Table::ReadPointOrTransform(Table::Get(table, key));
}

// A Transform under key becomes its value now (read by what), so later motion of it does not matter.
template <class Read>
void FreezeTransform(const Args& table, const char* key, Read what)
{
    if (!Table::Has(table, key))
        return;
    const Table::PointOrTransform value = PointOrTransformOf(table, key);
    if (value.transform)
        Table::Write(table, key, what(*value.transform));
}

// Without the key's own value, each of axisx, axisy, axisz that is given replaces that component.
void ReadAxes(const Args& table, V3& value)
{
    value.x = Table::ReadOr<float>(table, Params::kAxisX, value.x);
    value.y = Table::ReadOr<float>(table, Params::kAxisY, value.y);
    value.z = Table::ReadOr<float>(table, Params::kAxisZ, value.z);
}

// The start value: key's Transform (read by what) or Vector3; any other value leaves the current one; without the
// key, the current value with the axis keys.
template <class Read>
V3 StartValue(const Args& table, const char* key, V3 current, Read what)
{
    if (!Table::Has(table, key))
    {
        ReadAxes(table, current);
        return current;
    }
    const Table::PointOrTransform value = PointOrTransformOf(table, key);
    if (value.transform)
        return what(*value.transform);
    return value.point ? *value.point : current;
}

bool LocalMode(const Args& table)
{
    return Table::ReadOr<bool>(table, Params::kInLocal, Tweener::Defaults::defaultLocal);
}

V3 PositionOf(Transform& transform, bool local)
{
    return local ? transform.get_localPosition() : transform.get_position();
}

void Place(Transform& transform, bool local, const V3& point)
{
    if (local)
        transform.set_localPosition(point);
    else
        transform.set_position(point);
}

// The path as points: a copy of a Vector3 array, or the world positions of a Transform array. Null, with an
// error, for an empty path or a dead node; another value raises InvalidCastException.
Ref<Tweener::Vector3Array> PathPoints(const Ref<managed::Object>& value)
{
    Ref<Tweener::Vector3Array> points;
    if (auto* given = dynamic_cast<Tweener::Vector3Array*>(value.Get()))
    {
        points = Tweener::Vector3Array::Create(given->GetLength());
        for (int32_t i = 0; i < given->GetLength(); ++i)
            (*points)[i] = (*given)[i];
    }
    else
    {
        auto* nodes = dynamic_cast<Tweener::TransformArray*>(value.Get());
        if (!nodes)
        {
            if (!value.Get())
                managed::RaiseNullReference();
            managed::RaiseInvalidCast(value.Get(), managed::ClassOf<Tweener::TransformArray>());
        }
        points = Tweener::Vector3Array::Create(nodes->GetLength());
        for (int32_t i = 0; i < nodes->GetLength(); ++i)
        {
            const Ref<Transform>& node = (*nodes)[i];
            if (!node)
            {
                VelmoEngine::Debug::LogError(Messages::kMoveFromDeadNode);
                return nullptr;
            }
            (*points)[i] = node->get_position();
        }
    }
    if (points->GetLength() == 0)
    {
        VelmoEngine::Debug::LogError(Messages::kMoveFromNoPoints);
        return nullptr;
    }
    return points;
}

// The Euler axis a turn keeps, by the axis key's text; -1 for any other text.
int32_t OnlyAxisNumber(const Ref<String>& text)
{
    static const char* const kAxes[] = {Params::kAxisX, Params::kAxisY, Params::kAxisZ};
    for (int32_t i = 0; i < 3; ++i)
        if (Table::IsText(text, kAxes[i]))
            return i;
    return -1;
}

float& AxisOf(V3& value, int32_t axis)
{
    return axis == 0 ? value.x : axis == 1 ? value.y : value.z;
}

} // namespace

void Tweener::MoveTo(Target target, Args table)
{
    if (Refuse("MoveTo", target, table))
        return;
    FreezeTransform(table, Params::kPlace, [](Transform& t) { return t.get_position(); });
    // With "waypoints" the same labels select the path move.
    LabelAndLaunch(target, table, Kinds::kMotion);
}

void Tweener::MoveTo(Target target, V3 position, float time)
{
    MoveTo(target, PointTable(Params::kPlace, position, time));
}

void Tweener::MoveFrom(Target target, Args table)
{
    if (Refuse("MoveFrom", target, table))
        return;
    Ref<Transform> transform = target->get_transform();
    const bool local = LocalMode(table);
    if (Table::Has(table, Params::kWaypoints))
    {
        Ref<Vector3Array> path = PathPoints(Table::Get(table, Params::kWaypoints));
        if (!path)
            return;
        const int32_t count = path->GetLength();
        // The tween ends where the object is now: the path gets that point when it does not end there.
        if (V3::op_Inequality((*path)[count - 1], transform->get_position()))
        {
            Ref<Vector3Array> longer = Vector3Array::Create(count + 1);
            for (int32_t i = 0; i < count; ++i)
                (*longer)[i] = (*path)[i];
            (*longer)[count] = PositionOf(*transform, local);
            path = longer;
        }
        Place(*transform, local, (*path)[0]);
        Table::Set(table, Params::kWaypoints, Ref<managed::Object>(path));
    }
    else
    {
        const V3 end = PositionOf(*transform, local);
        const V3 start = StartValue(table, Params::kPlace, end, [](Transform& t) { return t.get_position(); });
        Place(*transform, local, start);
        Table::Write(table, Params::kPlace, end);
    }
    LabelAndLaunch(target, table, Kinds::kMotion);
}

void Tweener::MoveFrom(Target target, V3 position, float time)
{
    MoveFrom(target, PointTable(Params::kPlace, position, time));
}

void Tweener::ScaleTo(Target target, Args table)
{
    if (Refuse("ScaleTo", target, table))
        return;
    FreezeTransform(table, Params::kSize, [](Transform& t) { return t.get_localScale(); });
    LabelAndLaunch(target, table, Kinds::kSize);
}

void Tweener::ScaleTo(Target target, V3 scale, float time)
{
    ScaleTo(target, PointTable(Params::kSize, scale, time));
}

void Tweener::ScaleFrom(Target target, Args table)
{
    if (Refuse("ScaleFrom", target, table))
        return;
    Ref<Transform> transform = target->get_transform();
    const V3 end = transform->get_localScale();
    transform->set_localScale(StartValue(table, Params::kSize, end, [](Transform& t) { return t.get_localScale(); }));
    Table::Write(table, Params::kSize, end);
    LabelAndLaunch(target, table, Kinds::kSize);
}

void Tweener::ScaleFrom(Target target, V3 scale, float time)
{
    ScaleFrom(target, PointTable(Params::kSize, scale, time));
}

void Tweener::RotateTo(Target target, Args table)
{
    if (Refuse("RotateTo", target, table))
        return;
    FreezeTransform(table, Params::kOrientation, [](Transform& t) { return t.get_eulerAngles(); });
    LabelAndLaunch(target, table, Kinds::kTurning);
}

void Tweener::RotateTo(Target target, V3 eulerAngles, float time)
{
    RotateTo(target, PointTable(Params::kOrientation, eulerAngles, time));
}

void Tweener::RotateFrom(Target target, Args table)
{
    if (Refuse("RotateFrom", target, table))
        return;
    Ref<Transform> transform = target->get_transform();
    const bool local = LocalMode(table);
    const V3 end = local ? transform->get_localEulerAngles() : transform->get_eulerAngles();
    const V3 start = StartValue(table, Params::kOrientation, end, [](Transform& t) { return t.get_eulerAngles(); });
    if (local)
        transform->set_localEulerAngles(start);
    else
        transform->set_eulerAngles(start);
    Table::Write(table, Params::kOrientation, end);
    LabelAndLaunch(target, table, Kinds::kTurning);
}

void Tweener::RotateFrom(Target target, V3 eulerAngles, float time)
{
    RotateFrom(target, PointTable(Params::kOrientation, eulerAngles, time));
}

// A Transform under "watchpoint" stays: the face tween follows it while it runs.
void Tweener::FaceTo(Target target, Args table)
{
    if (Refuse("FaceTo", target, table))
        return;
    LabelAndLaunch(target, table, Kinds::kFacing);
}

void Tweener::FaceTo(Target target, V3 point, float time)
{
    FaceTo(target, PointTable(Params::kWatchPoint, point, time));
}

// The object turns to face the point at once and tweens back to the angles it had.
void Tweener::FaceFrom(Target target, Args table)
{
    if (Refuse("FaceFrom", target, table))
        return;
    if (!Table::Has(table, Params::kWatchPoint))
    {
        VelmoEngine::Debug::LogError(Messages::kFaceFromNoWatchPoint);
        return;
    }
    Ref<Transform> transform = target->get_transform();
    const V3 end = transform->get_eulerAngles();
    const V3 up = Table::ReadOr<V3>(table, Params::kUpward, Defaults::defaultUp);
    const Table::PointOrTransform watched = PointOrTransformOf(table, Params::kWatchPoint);
    if (watched.transform)
        transform->LookAt(watched.transform, up);
    else if (watched.point)
        transform->LookAt(*watched.point, up);
    if (Table::Has(table, Params::kOnlyAxis))
    {
        V3 turned = transform->get_eulerAngles();
        V3 kept = end;
        const int32_t axis = OnlyAxisNumber(Table::ReadString(table, Params::kOnlyAxis));
        if (axis >= 0)
            for (int32_t other = 0; other < 3; ++other)
                if (other != axis)
                    AxisOf(turned, other) = AxisOf(kept, other);
        transform->set_eulerAngles(turned);
    }
    Table::Write(table, Params::kOrientation, end);
    LabelAndLaunch(target, table, Kinds::kTurning);
}

void Tweener::FaceFrom(Target target, V3 point, float time)
{
    FaceFrom(target, PointTable(Params::kWatchPoint, point, time));
}

} // namespace Tween
