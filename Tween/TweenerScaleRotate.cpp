// The size and turning tweens: local scale eased to, by or plus an amount, and rotation eased to Euler angles
// (the short way round) or turned by eased increments, so that other rotation during the tween adds up with it.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Physics/Physics.h"

namespace Tween {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// How a single-axis value meets the current component.
enum class ScaleTurnRule
{
    Set,
    Multiply,
    Add,
    AddTurns,
};

float ScaleTurnCombine(ScaleTurnRule rule, float current, float value)
{
    switch (rule)
    {
    case ScaleTurnRule::Set: return value;
    case ScaleTurnRule::Multiply: return current * value;
    case ScaleTurnRule::Add: return current + value;
    case ScaleTurnRule::AddTurns: return current + value * 360.0f;
    }
    return current;
}

// axisx, axisy, axisz on the end value; only read when the whole-vector key is absent.
void ScaleTurnAxes(const Ref<Hashtable>& table, ScaleTurnRule rule, Vector3& end)
{
    if (Table::Has(table, Params::kAxisX))
        end.x = ScaleTurnCombine(rule, end.x, Table::Read<float>(table, Params::kAxisX));
    if (Table::Has(table, Params::kAxisY))
        end.y = ScaleTurnCombine(rule, end.y, Table::Read<float>(table, Params::kAxisY));
    if (Table::Has(table, Params::kAxisZ))
        end.z = ScaleTurnCombine(rule, end.z, Table::Read<float>(table, Params::kAxisZ));
}

// The end value from a key that may hold a transform (read) or a point (used as it is); any other value leaves
// the end as it was.
template <class ReadTransform>
void ScaleTurnGoal(const Ref<Hashtable>& table, const char* key, Vector3& end, ReadTransform read)
{
    const Table::PointOrTransform goal = Table::ReadPointOrTransform(Table::Get(table, key));
    if (goal.transform)
        end = read(*goal.transform);
    else if (goal.point)
        end = *goal.point;
}

// The end value from an amount under "extent", or per axis.
void ScaleTurnAmount(const Ref<Hashtable>& table, ScaleTurnRule rule, Vector3& end)
{
    if (!Table::Has(table, Params::kExtent))
    {
        ScaleTurnAxes(table, rule, end);
        return;
    }
    const Vector3 amount = Table::Read<Vector3>(table, Params::kExtent);
    switch (rule)
    {
    case ScaleTurnRule::Multiply: end = Vector3::Scale(end, amount); break;
    case ScaleTurnRule::AddTurns: end = Vector3::op_Addition(end, Vector3::op_Multiply(amount, 360.0f)); break;
    default: end = Vector3::op_Addition(end, amount); break;
    }
}

// With "pace", the duration follows from the distance between start and end (degrees for rotations).
void ScaleTurnPace(Tweener& tween, const Vector3& start, const Vector3& end)
{
    if (Table::Has(tween.arguments, Params::kPace))
        tween.tweenDuration = Vector3::Distance(start, end) / Table::Read<float>(tween.arguments, Params::kPace);
}

// Start, end (and, for the relative rotations, the angles reached so far) at the current value.
Ref<Tweener::Vector3Array> ScaleTurnWork(int32_t count, const Vector3& current)
{
    Ref<Tweener::Vector3Array> work = Tweener::Vector3Array::Create(count);
    (*work)[0] = current;
    (*work)[1] = current;
    if (count > 3)
        (*work)[3] = current;
    return work;
}

Vector3 ScaleTurnEased(Tweener& tween, const Vector3& start, const Vector3& end)
{
    const float x = (tween.*tween.easeFunction)(start.x, end.x, tween.fraction);
    const float y = (tween.*tween.easeFunction)(start.y, end.y, tween.fraction);
    const float z = (tween.*tween.easeFunction)(start.z, end.z, tween.fraction);
    return Vector3(x, y, z);
}


} // namespace

void Tweener::PrepareScaleTo()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = ScaleTurnWork(3, transform->get_localScale());
    Vector3& end = (*vectorValues)[1];
    if (Table::Has(arguments, Params::kSize))
        ScaleTurnGoal(arguments, Params::kSize, end, [](Transform& goal) { return goal.get_localScale(); });
    else
        ScaleTurnAxes(arguments, ScaleTurnRule::Set, end);
    ScaleTurnPace(*this, (*vectorValues)[0], end);
}

void Tweener::PrepareScaleBy()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = ScaleTurnWork(3, transform->get_localScale());
    ScaleTurnAmount(arguments, ScaleTurnRule::Multiply, (*vectorValues)[1]);
    ScaleTurnPace(*this, (*vectorValues)[0], (*vectorValues)[1]);
}

void Tweener::PrepareScaleAdd()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = ScaleTurnWork(3, transform->get_localScale());
    ScaleTurnAmount(arguments, ScaleTurnRule::Add, (*vectorValues)[1]);
    ScaleTurnPace(*this, (*vectorValues)[0], (*vectorValues)[1]);
}

void Tweener::StepScale()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    work[2] = ScaleTurnEased(*this, work[0], work[1]);
    transform->set_localScale(work[2]);
    // An easing that overshoots or ends short still lands on the end value.
    if (fraction == 1.0f)
        transform->set_localScale(work[1]);
}

void Tweener::PrepareRotateTo()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = ScaleTurnWork(3, transform->get_eulerAngles());
    const Vector3 start = (*vectorValues)[0];
    Vector3& end = (*vectorValues)[1];
    if (Table::Has(arguments, Params::kOrientation))
        ScaleTurnGoal(arguments, Params::kOrientation, end, [](Transform& goal) { return goal.get_eulerAngles(); });
    else
        ScaleTurnAxes(arguments, ScaleTurnRule::Set, end);
    end = Vector3(shortestTurn(start.x, end.x, 1.0f), shortestTurn(start.y, end.y, 1.0f),
                  shortestTurn(start.z, end.z, 1.0f));
    // Measured over the turn the tween makes, the short way round.
    ScaleTurnPace(*this, start, end);
}

void Tweener::PrepareRotateAdd()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = ScaleTurnWork(5, transform->get_eulerAngles());
    ScaleTurnAmount(arguments, ScaleTurnRule::Add, (*vectorValues)[1]);
    ScaleTurnPace(*this, (*vectorValues)[0], (*vectorValues)[1]);
}

void Tweener::PrepareRotateBy()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = ScaleTurnWork(4, transform->get_eulerAngles());
    ScaleTurnAmount(arguments, ScaleTurnRule::AddTurns, (*vectorValues)[1]);
    ScaleTurnPace(*this, (*vectorValues)[0], (*vectorValues)[1]);
}

void Tweener::StepRotateTo()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_eulerAngles();
    work[2] = ScaleTurnEased(*this, work[0], work[1]);
    transform->set_rotation(Quaternion::Euler(work[2]));
    if (fraction == 1.0f)
        transform->set_rotation(Quaternion::Euler(work[1]));
    HandOverTurn(*transform);
}

void Tweener::StepRotateAdd()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_eulerAngles();
    work[2] = ScaleTurnEased(*this, work[0], work[1]);
    // Only the change since the last step: rotation made by other code stays, and no end snap undoes it.
    transform->Rotate(Vector3::op_Subtraction(work[2], work[3]), translateSpace);
    work[3] = work[2];
    HandOverTurn(*transform);
}

} // namespace Tween
