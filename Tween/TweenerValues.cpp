// The value tweens: a float, Vector2, Vector3, Color or Rect eased from a start to an end and handed to the
// caller's per-frame callback.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "Platform/Managed/Box.h"

#include <cmath>

namespace Tween {

using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace {

// Slots of every value array: start, end, and the value the step hands over.
constexpr int32_t kValueStart = 0;
constexpr int32_t kValueEnd = 1;
constexpr int32_t kValueCurrent = 2;
constexpr int32_t kValueSlots = 3;

// Fills a new three-slot array from origin and toward, each boxed exactly as T.
template <class T>
managed::Ref<managed::Array<T>> ValueSlots(const managed::Ref<managed::Hashtable>& arguments)
{
    managed::Ref<managed::Array<T>> slots = managed::Array<T>::Create(kValueSlots);
    (*slots)[kValueStart] = Table::Read<T>(arguments, Params::kOrigin);
    (*slots)[kValueEnd] = Table::Read<T>(arguments, Params::kToward);
    return slots;
}

// The value handed to onstep: the current one, or the end value itself once the run is over, whatever the curve
// gives at 1.
template <class T>
void ValueHandOver(const managed::Ref<managed::Hashtable>& arguments, const managed::Array<T>& slots, float fraction)
{
    Table::Write(arguments, Params::kOnStepArg, slots[kValueCurrent]);
    if (fraction == 1.0f)
        Table::Write(arguments, Params::kOnStepArg, slots[kValueEnd]);
}

} // namespace

void Tweener::PrepareScalarValue()
{
    floatValues = ValueSlots<float>(arguments);
    if (Table::Has(arguments, Params::kPace))
        tweenDuration = std::abs((*floatValues)[kValueStart] - (*floatValues)[kValueEnd]) /
                        Table::Read<float>(arguments, Params::kPace);
}

void Tweener::PreparePairValue()
{
    pairValues = ValueSlots<Vector2>(arguments);
    if (Table::Has(arguments, Params::kPace))
    {
        // The distance in the plane.
        const Vector2 start = (*pairValues)[kValueStart];
        const Vector2 end = (*pairValues)[kValueEnd];
        tweenDuration = Vector3::Distance(Vector3(start.x, start.y, 0.0f), Vector3(end.x, end.y, 0.0f)) /
                        Table::Read<float>(arguments, Params::kPace);
    }
}

void Tweener::PrepareTripleValue()
{
    vectorValues = ValueSlots<Vector3>(arguments);
    if (Table::Has(arguments, Params::kPace))
        tweenDuration = Vector3::Distance((*vectorValues)[kValueStart], (*vectorValues)[kValueEnd]) /
                        Table::Read<float>(arguments, Params::kPace);
}

// Colours and rectangles ignore pace.
void Tweener::PrepareTintValue()
{
    colorValues = ValueSlots<Color>(arguments);
}

void Tweener::PrepareAreaValue()
{
    rectValues = ValueSlots<Rect>(arguments);
}

void Tweener::StepScalarValue()
{
    managed::Array<float>& v = *floatValues;
    v[kValueCurrent] = (this->*easeFunction)(v[kValueStart], v[kValueEnd], fraction);
    ValueHandOver(arguments, v, fraction);
}

void Tweener::StepPairValue()
{
    managed::Array<Vector2>& v = *pairValues;
    const Vector2 start = v[kValueStart], end = v[kValueEnd];
    v[kValueCurrent].x = (this->*easeFunction)(start.x, end.x, fraction);
    v[kValueCurrent].y = (this->*easeFunction)(start.y, end.y, fraction);
    ValueHandOver(arguments, v, fraction);
}

void Tweener::StepTripleValue()
{
    managed::Array<Vector3>& v = *vectorValues;
    const Vector3 start = v[kValueStart], end = v[kValueEnd];
    v[kValueCurrent].x = (this->*easeFunction)(start.x, end.x, fraction);
    v[kValueCurrent].y = (this->*easeFunction)(start.y, end.y, fraction);
    v[kValueCurrent].z = (this->*easeFunction)(start.z, end.z, fraction);
    ValueHandOver(arguments, v, fraction);
}

// Row 0 of colorValues.
void Tweener::StepTintValue()
{
    managed::Array<Color>& v = *colorValues;
    const Color start = v[kValueStart], end = v[kValueEnd];
    v[kValueCurrent].r = (this->*easeFunction)(start.r, end.r, fraction);
    v[kValueCurrent].g = (this->*easeFunction)(start.g, end.g, fraction);
    v[kValueCurrent].b = (this->*easeFunction)(start.b, end.b, fraction);
    v[kValueCurrent].a = (this->*easeFunction)(start.a, end.a, fraction);
    ValueHandOver(arguments, v, fraction);
}

void Tweener::StepAreaValue()
{
    managed::Array<Rect>& v = *rectValues;
    const Rect start = v[kValueStart], end = v[kValueEnd];
    v[kValueCurrent].x = (this->*easeFunction)(start.x, end.x, fraction);
    v[kValueCurrent].y = (this->*easeFunction)(start.y, end.y, fraction);
    v[kValueCurrent].width = (this->*easeFunction)(start.width, end.width, fraction);
    v[kValueCurrent].height = (this->*easeFunction)(start.height, end.height, fraction);
    ValueHandOver(arguments, v, fraction);
}

} // namespace Tween
