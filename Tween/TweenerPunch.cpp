// The punch kind's rotation and scale: the work arrays they start from and their per-frame steps.

#include "Tween/Tweener.h"

#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Box.h"

namespace Tween {

using managed::Ref;
using managed::String;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// The amplitude under "extent"; absent gives no swing on any axis.
Vector3 PunchAmplitude(const Ref<managed::Hashtable>& table)
{
    if (!table)
        return Vector3();
    const Ref<managed::Object> key(String::FromUtf8(Params::kExtent));
    if (!table->ContainsKey(key))
        return Vector3();
    return managed::UnboxChecked<Vector3>(table->Get(key));
}

// One axis of [2]: an amplitude of 0 leaves it as it is; a negative one mirrors the positive swing.
void PunchAxis(Tweener& tween, float amplitude, float progress, float& offset)
{
    if (amplitude > 0.0f)
        offset = tween.Punch(amplitude, progress);
    else if (amplitude < 0.0f)
        offset = -tween.Punch(-amplitude, progress);
}

void PunchOffsets(Tweener& tween, Tweener::Vector3Array& work)
{
    const Vector3 amplitude = work[1];
    Vector3& offset = work[2];
    PunchAxis(tween, amplitude.x, tween.percentage, offset.x);
    PunchAxis(tween, amplitude.y, tween.percentage, offset.y);
    PunchAxis(tween, amplitude.z, tween.percentage, offset.z);
}

// The step runs on a record its target generation filled; anything else is refused, not read out of bounds.
bool PunchWorkUsable(const Ref<Tweener::Vector3Array>& work, int32_t count, const char* operation)
{
    if (work && work->GetCount() >= count)
        return true;
    VelmoEngine::Debug::LogError(String::FromUtf8(std::string(operation) + ": vec3Work holds fewer than " +
                                                  std::to_string(count) + " vectors"));
    return false;
}

} // namespace

void Tweener::PrepareRecoilRotation()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vec3Work = Vector3Array::Create(4);
    (*vec3Work)[0] = transform->get_eulerAngles();
    (*vec3Work)[1] = PunchAmplitude(table);
    applyStep = &Tweener::ApplyPunchRotation;
}

void Tweener::PrepareRecoilScale()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vec3Work = Vector3Array::Create(3);
    (*vec3Work)[0] = transform->get_localScale();
    (*vec3Work)[1] = PunchAmplitude(table);
    applyStep = &Tweener::ApplyPunchScale;
}

void Tweener::ApplyPunchRotation()
{
    if (!PunchWorkUsable(vec3Work, 4, "Tweener.ApplyPunchRotation"))
        return;
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vec3Work;
    poseBefore = transform->get_eulerAngles();
    PunchOffsets(*this, work);
    // Relative: only the change since the last step, so turns made by other code stay.
    transform->Rotate(Vector3::op_Subtraction(work[2], work[3]), space);
    work[3] = work[2];
    poseAfter = transform->get_eulerAngles();
    if (!usePhysics)
        return;
    transform->set_eulerAngles(poseBefore);
    if (Ref<VelmoEngine::Rigidbody> body = get_gameObject()->GetComponent<VelmoEngine::Rigidbody>())
        body->MoveRotation(VelmoEngine::Quaternion::Euler(poseAfter));
}

void Tweener::ApplyPunchScale()
{
    if (!PunchWorkUsable(vec3Work, 3, "Tweener.ApplyPunchScale"))
        return;
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vec3Work;
    PunchOffsets(*this, work);
    transform->set_localScale(Vector3::op_Addition(work[0], work[2]));
}

} // namespace Tween
