// The transform followers: called once per frame, each moves a rotation, scale, position or facing part of the
// way toward a goal with critically damped smoothing, and remembers nothing between calls.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"

#include <string>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;
using VelmoEngine::Mathf;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// The facing's share of a tween's duration when no turn time is given.
constexpr float kFollowLookShare = 0.15f;

// A goal value: exactly a Transform, exactly a Vector3, or neither. A destroyed transform is still a value (it is
// not looked at); only a null one is an error.
Table::PointOrTransform FollowGoalOf(const Ref<Hashtable>& table, const char* key)
{
    Ref<managed::Object> value = Table::Get(table, key);
    // Callers reach this after finding the key in the table, so a null here is a key that was
    // given without a value.
    if (!value.Get())
        managed::RaiseNullReference();
    return Table::ReadPointOrTransform(value);
}

// duration × the fraction when given, else the default update time.
float FollowSmoothTime(const Ref<Hashtable>& table)
{
    // The two results are already smoothing times: a given duration is scaled down first, while
    // the default is used as it stands.
    if (Table::Has(table, Params::kDuration))
        return Table::Read<float>(table, Params::kDuration) * Tweener::Defaults::updateTimeFraction;
    return Tweener::Defaults::updateTime;
}

// Picks the space in which RotateStep and MoveStep read the start and write the result. ScaleStep
// does not ask, because it works on the local scale throughout.
bool FollowLocal(const Ref<Hashtable>& table)
{
    return Table::Has(table, Params::kInLocal) ? Table::Read<bool>(table, Params::kInLocal) : Tweener::Defaults::defaultLocal;
}

// The velocity starts at 0 on every call: nothing is carried between frames.
Vector3 FollowSmooth(Vector3 start, Vector3 goal, float time)
{
    // SmoothDamp takes the velocity by reference and updates it, so each axis needs a variable of
    // its own. The new values are dropped on return, and the next call starts again from wherever
    // the object then stands.
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    const float x = Mathf::SmoothDamp(start.x, goal.x, vx, time);
    const float y = Mathf::SmoothDamp(start.y, goal.y, vy, time);
    const float z = Mathf::SmoothDamp(start.z, goal.z, vz, time);
    return Vector3(x, y, z);
}

// The angle form of FollowSmooth. It goes the short way round: from 350 to 10 it turns 20 degrees
// forward through 360, where plain smoothing would run 340 degrees back.
Vector3 FollowSmoothAngles(Vector3 start, Vector3 goal, float time)
{
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    const float x = Mathf::SmoothDampAngle(start.x, goal.x, vx, time);
    const float y = Mathf::SmoothDampAngle(start.y, goal.y, vy, time);
    const float z = Mathf::SmoothDampAngle(start.z, goal.z, vz, time);
    return Vector3(x, y, z);
}

// Each of axisx, axisy, axisz that is given replaces that axis of the goal.
void FollowAxisKeys(const Ref<Hashtable>& table, Vector3& goal)
{
    // An axis without a key keeps what the caller put in goal. Both callers pass the start value,
    // so that axis stays still: from (1, 2, 5) with axisy 3 the goal is (1, 3, 5).
    if (Table::Has(table, Params::kAxisX))
        goal.x = Table::Read<float>(table, Params::kAxisX);
    if (Table::Has(table, Params::kAxisY))
        goal.y = Table::Read<float>(table, Params::kAxisY);
    if (Table::Has(table, Params::kAxisZ))
        goal.z = Table::Read<float>(table, Params::kAxisZ);
}

// The target's transform, or an error naming the follower.
Ref<Transform> FollowTransform(const Ref<GameObject>& target, const Ref<Hashtable>& table, const char* operation)
{
    // Checked before the table and before get_transform, which needs a live target. A null return
    // tells the follower to stop, and the error has been logged by then.
    if (!target)
    {
        VelmoEngine::Debug::LogError(Str(operation) + ": the target is null or destroyed");
        return nullptr;
    }
    if (!table)
    {
        VelmoEngine::Debug::LogError(Str(operation) + ": the parameter table is null");
        return nullptr;
    }
    return target->get_transform();
}

// Builds the table for the short overloads. It is new on each call, so the watch point that
// MoveStep may write goes into no table of the caller's. It holds just the goal and the duration,
// so the space and the up direction fall back to their defaults.
Ref<Hashtable> FollowShortTable(const char* goalKey, Vector3 goal, float duration)
{
    Ref<Hashtable> table = managed::New<Hashtable>();
    table->Set(Table::Key(goalKey), managed::BoxRecord(goal));
    table->Set(Table::Key(Params::kDuration), managed::Box(duration));
    return table;
}

} // namespace

// Smooths the Euler angles one by one toward the orientation goal, in local or world space. The
// result is written to the transform first, even when a rigid body is to make the turn, because
// the world angles for the body are read back from there.
void Tweener::RotateStep(Ref<GameObject> target, Ref<Hashtable> table)
{
    Ref<Transform> transform = FollowTransform(target, table, "Tweener.RotateStep");
    if (!transform)
        return;
    // World angles, also for a local follow: they are what the transform is put back to before a
    // rigid body takes over.
    const Vector3 before = transform->get_eulerAngles();
    const float time = FollowSmoothTime(table);
    const bool local = FollowLocal(table);
    const Vector3 start = local ? transform->get_localEulerAngles() : before;
    Vector3 goal;
    if (Table::Has(table, Params::kOrientation))
    {
        const Table::PointOrTransform given = FollowGoalOf(table, Params::kOrientation);
        if (given.transform)
            goal = given.transform->get_eulerAngles();
        else if (given.point)
            goal = *given.point;
    }
    const Vector3 result = FollowSmoothAngles(start, goal, time);
    if (local)
        transform->set_localEulerAngles(result);
    else
        transform->set_eulerAngles(result);
    // With a rigid body the transform is returned to its old angles and the body is asked to make
    // the turn, so physics sees a movement and not a jump. Reading the angles back gives world
    // values even when the result was set locally, and MoveRotation expects world values.
    if (Ref<VelmoEngine::Rigidbody> body = target->GetComponent<VelmoEngine::Rigidbody>())
    {
        const Vector3 after = transform->get_eulerAngles();
        transform->set_eulerAngles(before);
        body->MoveRotation(VelmoEngine::Quaternion::Euler(after));
    }
}

void Tweener::RotateStep(Ref<GameObject> target, Vector3 rotation, float duration)
{
    RotateStep(target, FollowShortTable(Params::kOrientation, rotation, duration));
}

// Eases the local scale toward the goal. There is no rigid-body step here, unlike in the move and
// rotate followers.
void Tweener::ScaleStep(Ref<GameObject> target, Ref<Hashtable> table)
{
    Ref<Transform> transform = FollowTransform(target, table, "Tweener.ScaleStep");
    if (!transform)
        return;
    const float time = FollowSmoothTime(table);
    const Vector3 start = transform->get_localScale();
    // Starting from the current scale means that a table with neither a size nor an axis key
    // leaves the scale as it is.
    Vector3 goal = start;
    // A size goal wins over the axis keys; the two are not combined.
    if (Table::Has(table, Params::kSize))
    {
        const Table::PointOrTransform given = FollowGoalOf(table, Params::kSize);
        if (given.transform)
            goal = given.transform->get_localScale();
        else if (given.point)
            goal = *given.point;
    }
    else
        FollowAxisKeys(table, goal);
    transform->set_localScale(FollowSmooth(start, goal, time));
}

void Tweener::ScaleStep(Ref<GameObject> target, Vector3 scale, float duration)
{
    ScaleStep(target, FollowShortTable(Params::kSize, scale, duration));
}

// Works out the new position first, then turns the object if asked, then moves it. The order
// matters, since the facing may need the result as its watch point.
void Tweener::MoveStep(Ref<GameObject> target, Ref<Hashtable> table)
{
    Ref<Transform> transform = FollowTransform(target, table, "Tweener.MoveStep");
    if (!transform)
        return;
    // Kept in world space whatever space the follow uses, for the hand-over to the rigid body at
    // the end.
    const Vector3 before = transform->get_position();
    const float time = FollowSmoothTime(table);
    const bool local = FollowLocal(table);
    const Vector3 start = local ? transform->get_localPosition() : before;
    Vector3 goal = start;
    if (Table::Has(table, Params::kPlace))
    {
        const Table::PointOrTransform given = FollowGoalOf(table, Params::kPlace);
        // A transform goal is its world position, also for a local follow.
        if (given.transform)
            goal = given.transform->get_position();
        else if (given.point)
            goal = *given.point;
    }
    else
        FollowAxisKeys(table, goal);
    const Vector3 result = FollowSmooth(start, goal, time);
    // Facing along the path means watching the position about to be taken. The point is written
    // into the table that was passed in, where it replaces a watch point already given and stays
    // after the call.
    if (Table::Has(table, Params::kFaceAlong) && Table::Read<bool>(table, Params::kFaceAlong))
        table->Set(Table::Key(Params::kWatchPoint), managed::BoxRecord(result));
    // Turn from where the object stands, before it moves.
    if (Table::Has(table, Params::kWatchPoint))
        FaceStep(target, table);
    if (local)
        transform->set_localPosition(result);
    else
        transform->set_position(result);
    // The same hand-over as in RotateStep: read the world position reached, put the old one back,
    // and let the body travel between them.
    if (Ref<VelmoEngine::Rigidbody> body = target->GetComponent<VelmoEngine::Rigidbody>())
    {
        const Vector3 after = transform->get_position();
        transform->set_position(before);
        body->MovePosition(after);
    }
}

void Tweener::MoveStep(Ref<GameObject> target, Vector3 position, float duration)
{
    MoveStep(target, FollowShortTable(Params::kPlace, position, duration));
}

// Lets the transform look at the point to learn the goal angles, restores the old ones and then
// turns part of the way. MoveStep calls it with its own table, and the late update of moving,
// shaking and recoiling tweens with the tween's arguments.
void Tweener::FaceStep(Ref<GameObject> target, Ref<Hashtable> table)
{
    Ref<Transform> transform = FollowTransform(target, table, "Tweener.FaceStep");
    if (!transform)
        return;
    float time = 0.05f;
    // An explicit turn time wins over a share of the duration. With no turn time and a duration of
    // 2, the time is 2 × 0.15 = 0.3, before the update fraction is applied.
    if (Table::Has(table, Params::kTurnTime))
        time = Table::Read<float>(table, Params::kTurnTime) * Defaults::updateTimeFraction;
    else if (Table::Has(table, Params::kDuration))
        time = Table::Read<float>(table, Params::kDuration) * kFollowLookShare * Defaults::updateTimeFraction;
    // Must be read before LookAt below overwrites the rotation; it serves as the smoothing start
    // and as the source of the locked axes.
    const Vector3 start = transform->get_eulerAngles();
    if (!Table::Has(table, Params::kWatchPoint))
    {
        VelmoEngine::Debug::LogError("Tweener.FaceStep: the table names no look target under 'watchpoint'");
        return;
    }
    Vector3 up = Defaults::defaultUp;
    if (Table::Has(table, Params::kUpward))
    {
        // A null up is the default one.
        Ref<managed::Object> value = table->Get(Table::Key(Params::kUpward));
        if (value)
            up = managed::UnboxChecked<Vector3>(value);
    }
    const Table::PointOrTransform given = FollowGoalOf(table, Params::kWatchPoint);
    if (given.transform)
        transform->LookAt(given.transform, up);
    else if (given.point)
        transform->LookAt(*given.point, up);
    const Vector3 goal = transform->get_eulerAngles();
    transform->set_eulerAngles(start);
    transform->set_eulerAngles(FollowSmoothAngles(start, goal, time));
    if (!Table::Has(table, Params::kOnlyAxis))
        return;
    // A null axis value counts as no limit, and the full turn already set stands.
    Ref<managed::Object> axisValue = table->Get(Table::Key(Params::kOnlyAxis));
    if (!axisValue)
        return;
    Ref<String> axis = managed::Cast<String>(axisValue);
    const std::string name = axis->ToUtf8();
    // Takes the angles after smoothing and puts the start values back on the two locked axes. With
    // start (10, 20, 0), smoothed (14, 30, 0) and the y axis named, the result is (10, 30, 0). A
    // name that matches no axis changes nothing.
    Vector3 limited = transform->get_eulerAngles();
    if (name == Params::kAxisX)
        limited = Vector3(limited.x, start.y, start.z);
    else if (name == Params::kAxisY)
        limited = Vector3(start.x, limited.y, start.z);
    else if (name == Params::kAxisZ)
        limited = Vector3(start.x, start.y, limited.z);
    transform->set_eulerAngles(limited);
}

// The duration given here passes through the look share as well, so the turn is quicker than a
// move follower's with the same duration.
void Tweener::FaceStep(Ref<GameObject> target, Vector3 point, float duration)
{
    FaceStep(target, FollowShortTable(Params::kWatchPoint, point, duration));
}

} // namespace Tween
