// The move tweens without a path: to a destination, and by an offset. The offset is applied as small
// translations, the change of the eased position each step, so that other movement of the object adds up with it.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Box.h"

#include <cmath>

namespace Tween {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// Each of axisx, axisy, axisz that is given sets that component to base's + the value (offset) or to the value.
Vector3 MovesAxisKeys(const Ref<Hashtable>& table, Vector3 goal, const Vector3& base, bool offset)
{
    if (Table::Has(table, Params::kAxisX))
        goal.x = (offset ? base.x : 0.0f) + Table::Read<float>(table, Params::kAxisX);
    if (Table::Has(table, Params::kAxisY))
        goal.y = (offset ? base.y : 0.0f) + Table::Read<float>(table, Params::kAxisY);
    if (Table::Has(table, Params::kAxisZ))
        goal.z = (offset ? base.z : 0.0f) + Table::Read<float>(table, Params::kAxisZ);
    return goal;
}

// With facealong the preparation writes the destination under watchpoint, which the late-frame facing turns the
// object toward.
bool MovesFaceAlong(const Ref<Hashtable>& table)
{
    return Table::Has(table, Params::kFaceAlong) && Table::Read<bool>(table, Params::kFaceAlong);
}

float MovesPacedDuration(const Ref<Hashtable>& table, const Vector3& from, const Vector3& to, float duration)
{
    if (!Table::Has(table, Params::kPace))
        return duration;
    return std::fabs(Vector3::Distance(from, to)) / Table::Read<float>(table, Params::kPace);
}


} // namespace

void Tweener::PrepareMoveTo()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = Vector3Array::Create(3);
    Vector3Array& work = *vectorValues;
    work[0] = work[1] = transform->get_position();
    if (Table::Has(arguments, Params::kPlace))
    {
        // Read once: a destination transform that moves later is not followed.
        const Table::PointOrTransform given = Table::ReadPointOrTransform(Table::Get(arguments, Params::kPlace));
        if (given.transform)
            work[1] = given.transform->get_position();
        else if (given.point)
            work[1] = *given.point;
    }
    else
        work[1] = MovesAxisKeys(arguments, work[1], work[0], false);
    if (MovesFaceAlong(arguments))
        Table::Write(arguments, Params::kWatchPoint, work[1]);
    tweenDuration = MovesPacedDuration(arguments, work[0], work[1], tweenDuration);
}

void Tweener::StepMoveTo()
{
    Transform* transform = OwnTransform();
    if (!transform)
        return;
    Vector3Array& slots = *vectorValues;
    positionBefore = transform->get_position();
    Vector3* work = WorkSlots(slots, 3);
    work[2].x = (this->*easeFunction)(work[0].x, work[1].x, fraction);
    work[2].y = (this->*easeFunction)(work[0].y, work[1].y, fraction);
    work[2].z = (this->*easeFunction)(work[0].z, work[1].z, fraction);
    transform->set_position(work[2]);
    // A curve that stops short of 1 still ends on the destination.
    if (fraction == 1.0f)
        transform->set_position(work[1]);
    HandOverMove(*transform);
}

void Tweener::PrepareMoveBy()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    // [0] start, [1] start + offset, [2] eased position, [3] eased position of the last step, [4] the Euler angles
    // the translation's axes are taken from; [5] unused.
    vectorValues = Vector3Array::Create(6);
    Vector3Array& work = *vectorValues;
    work[4] = transform->get_eulerAngles();
    work[0] = work[1] = work[3] = transform->get_position();
    if (Table::Has(arguments, Params::kExtent))
        work[1] = Vector3::op_Addition(work[0], Table::Read<Vector3>(arguments, Params::kExtent));
    else
        work[1] = MovesAxisKeys(arguments, work[1], work[0], true);
    // The point to face is where the translations lead: start + offset in world space, else the offset along the
    // object's own axes (those of now, which the step keeps while facing).
    if (MovesFaceAlong(arguments))
    {
        const Vector3 offset = Vector3::op_Subtraction(work[1], work[0]);
        Table::Write(arguments, Params::kWatchPoint,
                     translateSpace == VelmoEngine::Space::World
                         ? work[1]
                         : Vector3::op_Addition(work[0], transform->TransformDirection(offset)));
    }
    tweenDuration = MovesPacedDuration(arguments, work[0], work[1], tweenDuration);
}

// No end snap: the translations add up to the eased distance at fraction 1, the whole offset only for a curve
// that reaches 1 there.
void Tweener::StepMoveBy()
{
    Transform* transform = OwnTransform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_position();
    // While the facing turns the object, the translation keeps the axes it had when the tween started.
    const bool facing = Table::Has(arguments, Params::kWatchPoint);
    Vector3 turned;
    if (facing)
    {
        turned = transform->get_eulerAngles();
        transform->set_eulerAngles(work[4]);
    }
    work[2].x = (this->*easeFunction)(work[0].x, work[1].x, fraction);
    work[2].y = (this->*easeFunction)(work[0].y, work[1].y, fraction);
    work[2].z = (this->*easeFunction)(work[0].z, work[1].z, fraction);
    transform->Translate(Vector3::op_Subtraction(work[2], work[3]), translateSpace);
    work[3] = work[2];
    if (facing)
        transform->set_eulerAngles(turned);
    HandOverMove(*transform);
}

} // namespace Tween
