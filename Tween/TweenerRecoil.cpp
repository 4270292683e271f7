// The recoil kind: a kick that swings back and forth and dies out by the end. The work arrays the three variants
// start from and their per-frame steps; none eases, the recoil curve is applied to the fraction itself.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Hashtable;
using managed::Ref;
using managed::String;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// The amplitude under "extent", else from the single-axis keys given; an axis given by neither does not swing.
Vector3 RecoilAmplitude(const Ref<Hashtable>& table)
{
    if (Table::Has(table, Params::kExtent))
        return Table::Read<Vector3>(table, Params::kExtent);
    Vector3 amplitude;
    if (Table::Has(table, Params::kAxisX))
        amplitude.x = Table::Read<float>(table, Params::kAxisX);
    if (Table::Has(table, Params::kAxisY))
        amplitude.y = Table::Read<float>(table, Params::kAxisY);
    if (Table::Has(table, Params::kAxisZ))
        amplitude.z = Table::Read<float>(table, Params::kAxisZ);
    return amplitude;
}

// One axis of [2]: an amplitude of 0 leaves it as it is; a negative one mirrors the positive swing.
void RecoilAxis(Tweener& tween, float amplitude, float progress, float& offset)
{
    if (amplitude > 0.0f)
        offset = tween.recoilCurve(amplitude, progress);
    else if (amplitude < 0.0f)
        offset = -tween.recoilCurve(-amplitude, progress);
}

void RecoilOffsets(Tweener& tween, Tweener::Vector3Array& work)
{
    const Vector3 amplitude = work[1];
    Vector3& offset = work[2];
    RecoilAxis(tween, amplitude.x, tween.fraction, offset.x);
    RecoilAxis(tween, amplitude.y, tween.fraction, offset.y);
    RecoilAxis(tween, amplitude.z, tween.fraction, offset.z);
}

// The step runs on a record its target generation filled; anything else is refused, not read out of bounds.
bool RecoilWorkUsable(const Ref<Tweener::Vector3Array>& work, int32_t count, const char* operation)
{
    if (work && work->GetCount() >= count)
        return true;
    VelmoEngine::Debug::LogError(Str(operation) + ": vectorValues holds fewer than " + count + " vectors");
    return false;
}

} // namespace

void Tweener::PrepareRecoilPosition()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = Vector3Array::Create(5);
    (*vectorValues)[0] = transform->get_position();
    (*vectorValues)[1] = RecoilAmplitude(arguments);
    (*vectorValues)[4] = transform->get_eulerAngles();
    applyStep = &Tweener::StepRecoilPosition;
}

void Tweener::PrepareRecoilRotation()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = Vector3Array::Create(4);
    (*vectorValues)[0] = transform->get_eulerAngles();
    (*vectorValues)[1] = RecoilAmplitude(arguments);
    applyStep = &Tweener::StepRecoilRotation;
}

void Tweener::PrepareRecoilScale()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = Vector3Array::Create(3);
    (*vectorValues)[0] = transform->get_localScale();
    (*vectorValues)[1] = RecoilAmplitude(arguments);
    applyStep = &Tweener::StepRecoilScale;
}

void Tweener::StepRecoilPosition()
{
    if (!RecoilWorkUsable(vectorValues, 5, "Tweener.StepRecoilPosition"))
        return;
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_position();
    // The late-frame facing turns the object toward the watch point: its own axes are taken as they were at
    // the start, so the swing keeps its direction while the object turns.
    const bool facing = Table::Has(arguments, Params::kWatchPoint);
    const Vector3 facingAngles = facing ? transform->get_eulerAngles() : Vector3();
    if (facing)
        transform->set_eulerAngles(work[4]);
    RecoilOffsets(*this, work);
    // Relative: only the change since the last step, so moves made by other code stay.
    transform->Translate(Vector3::op_Subtraction(work[2], work[3]), translateSpace);
    work[3] = work[2];
    if (facing)
        transform->set_eulerAngles(facingAngles);
    HandOverMove(*transform);
}

void Tweener::StepRecoilRotation()
{
    if (!RecoilWorkUsable(vectorValues, 4, "Tweener.StepRecoilRotation"))
        return;
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    positionBefore = transform->get_eulerAngles();
    RecoilOffsets(*this, work);
    // Relative: only the change since the last step, so turns made by other code stay.
    transform->Rotate(Vector3::op_Subtraction(work[2], work[3]), translateSpace);
    work[3] = work[2];
    HandOverTurn(*transform);
}

void Tweener::StepRecoilScale()
{
    if (!RecoilWorkUsable(vectorValues, 3, "Tweener.StepRecoilScale"))
        return;
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    RecoilOffsets(*this, work);
    transform->set_localScale(Vector3::op_Addition(work[0], work[2]));
}

} // namespace Tween
