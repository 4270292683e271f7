// The jitter tweens: every step puts the object back to its start value and displaces it by a random offset
// whose bound shrinks linearly to zero, so the tween ends exactly where it began.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"

namespace Tween {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// The amount per axis: "extent", else the single-axis keys given (the other axes stay 0).
Vector3 ShakeAmount(const Ref<Hashtable>& table)
{
    if (Table::Has(table, Params::kExtent))
        return Table::Read<Vector3>(table, Params::kExtent);
    Vector3 amount;
    if (Table::Has(table, Params::kAxisX))
        amount.x = Table::Read<float>(table, Params::kAxisX);
    if (Table::Has(table, Params::kAxisY))
        amount.y = Table::Read<float>(table, Params::kAxisY);
    if (Table::Has(table, Params::kAxisZ))
        amount.z = Table::Read<float>(table, Params::kAxisZ);
    return amount;
}

Ref<Tweener::Vector3Array> ShakeWork(int32_t count, const Vector3& start, const Ref<Hashtable>& table)
{
    Ref<Tweener::Vector3Array> work = Tweener::Vector3Array::Create(count);
    (*work)[0] = start;
    (*work)[1] = ShakeAmount(table);
    return work;
}

// Slot 2: one draw per axis, x, y, z, also for an axis of amount 0, so the draws do not depend on the amounts.
void ShakeOffsets(const Tweener& tween, Tweener::Vector3Array& work)
{
    const float decay = 1.0f - tween.fraction;
    const Vector3 amount = work[1];
    Vector3& offset = work[2];
    offset.x = VelmoEngine::Random::Range(-(amount.x * decay), amount.x * decay);
    offset.y = VelmoEngine::Random::Range(-(amount.y * decay), amount.y * decay);
    offset.z = VelmoEngine::Random::Range(-(amount.z * decay), amount.z * decay);
}


} // namespace

void Tweener::PrepareShakePosition()
{
    if (Ref<Transform> transform = get_transform())
        vectorValues = ShakeWork(4, transform->get_position(), arguments);
}

void Tweener::PrepareShakeScale()
{
    if (Ref<Transform> transform = get_transform())
        vectorValues = ShakeWork(3, transform->get_localScale(), arguments);
}

void Tweener::PrepareShakeRotation()
{
    if (Ref<Transform> transform = get_transform())
        vectorValues = ShakeWork(3, transform->get_eulerAngles(), arguments);
}

void Tweener::StepShakePosition()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_position();
    transform->set_position(work[0]);
    ShakeOffsets(*this, work);
    transform->set_position(Vector3::op_Addition(transform->get_position(), work[2]));
    HandOverMove(*transform);
}

void Tweener::StepShakeScale()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    transform->set_localScale(work[0]);
    ShakeOffsets(*this, work);
    transform->set_localScale(Vector3::op_Addition(transform->get_localScale(), work[2]));
}

void Tweener::StepShakeRotation()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_eulerAngles();
    transform->set_eulerAngles(work[0]);
    ShakeOffsets(*this, work);
    transform->Rotate(work[2], translateSpace);
    HandOverTurn(*transform);
}

} // namespace Tween
