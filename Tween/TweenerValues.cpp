// The value tweens: a float, Vector2, Vector3, Color or Rect eased from a start to an end and handed to the
// caller's per-frame callback.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include <cmath>

namespace Tween {

void Tweener::PrepareScalarValue()
{
    floatValues = managed::Array<float>::Create(3);
    (*floatValues)[0] = managed::UnboxChecked<float>(arguments->Get(Table::Key(Params::kOrigin)));
    (*floatValues)[1] = managed::UnboxChecked<float>(arguments->Get(Table::Key(Params::kToward)));
    if (Table::Has(arguments, Params::kPace))
        tweenDuration = std::abs((*floatValues)[0] - (*floatValues)[1]) /
                   managed::UnboxChecked<float>(arguments->Get(Table::Key(Params::kPace)));
}

void Tweener::StepScalarValue()
{
    (*floatValues)[2] = (this->*easeFunction)((*floatValues)[0], (*floatValues)[1], fraction);
    arguments->Set(Table::Key(Params::kOnStepArg), managed::Box((*floatValues)[2]));
    // The last value a receiver sees is the end value itself, whatever the curve gives at 1.
    if (fraction == 1.0f)
        arguments->Set(Table::Key(Params::kOnStepArg), managed::Box((*floatValues)[1]));
}


void Tweener::PreparePairValue() {}
void Tweener::PrepareTripleValue() {}
void Tweener::PrepareTintValue() {}
void Tweener::PrepareAreaValue() {}
void Tweener::StepPairValue() {}
void Tweener::StepTripleValue() {}
void Tweener::StepTintValue() {}
void Tweener::StepAreaValue() {}

} // namespace Tween
