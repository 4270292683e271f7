// The face tween, and the late-frame facing of moving, shaking and recoiling tweens. The face tween finds its end
// rotation by letting the transform look at the point once and reading the Euler angles back; it then eases each
// angle the short way round.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"

#include <cmath>

namespace Tween {

using managed::Ref;
using managed::String;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// Keeps only the turn about the axis named by its single-axis key; any other text keeps every turn.
Vector3 FaceOnlyAxis(const Ref<String>& axis, const Vector3& start, const Vector3& end)
{
    if (Table::IsText(axis, Params::kAxisX))
        return Vector3(end.x, start.y, start.z);
    if (Table::IsText(axis, Params::kAxisY))
        return Vector3(start.x, end.y, start.z);
    if (Table::IsText(axis, Params::kAxisZ))
        return Vector3(start.x, start.y, end.z);
    return end;
}

} // namespace

void Tweener::PrepareFaceTo()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    vectorValues = Vector3Array::Create(3);
    Vector3Array& work = *vectorValues;
    work[0] = transform->get_eulerAngles();
    if (!Table::Has(arguments, Params::kWatchPoint))
    {
        VelmoEngine::Debug::LogError(Messages::kFaceToNoWatchPoint);
        Dispose();
        return;
    }
    const Vector3 up = Table::ReadOr<Vector3>(arguments, Params::kUpward, Defaults::defaultUp);
    // Looked at once, here: a watched transform that moves later does not change the end rotation.
    const Table::PointOrTransform given = Table::ReadPointOrTransform(Table::Get(arguments, Params::kWatchPoint));
    if (given.transform)
        transform->LookAt(given.transform, up);
    else if (given.point)
        transform->LookAt(*given.point, up);
    work[1] = transform->get_eulerAngles();
    // The object shows no turn before the first step.
    transform->set_eulerAngles(work[0]);
    if (Table::Has(arguments, Params::kOnlyAxis))
        work[1] = FaceOnlyAxis(Table::ReadString(arguments, Params::kOnlyAxis), work[0], work[1]);
    work[1] = Vector3(shortestTurn(work[0].x, work[1].x, 1.0f), shortestTurn(work[0].y, work[1].y, 1.0f),
                      shortestTurn(work[0].z, work[1].z, 1.0f));
    // The pace is in degrees per second, over the distance between the two angle triples.
    if (Table::Has(arguments, Params::kPace))
        tweenDuration = std::fabs(Vector3::Distance(work[0], work[1])) / Table::Read<float>(arguments, Params::kPace);
}

// No end snap and no rigid-body hand-over: the last step is the easing at fraction 1.
void Tweener::StepFaceTo()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Vector3Array& work = *vectorValues;
    work[2].x = (this->*easeFunction)(work[0].x, work[1].x, fraction);
    work[2].y = (this->*easeFunction)(work[0].y, work[1].y, fraction);
    work[2].z = (this->*easeFunction)(work[0].z, work[1].z, fraction);
    transform->set_rotation(VelmoEngine::Quaternion::Euler(work[2]));
}

// After every move of the frame: a moving, shaking or recoiling tween with a point to watch turns toward it.
void Tweener::LateUpdate()
{
    if (!running || !ProbeTable().hasWatchPoint)
        return;
    if (Table::IsText(kindName, Kinds::kMotion) || Table::IsText(kindName, Kinds::kJitter) ||
        Table::IsText(kindName, Kinds::kRecoil))
        FaceStep(get_gameObject(), arguments);
}

} // namespace Tween
