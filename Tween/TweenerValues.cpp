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
    (*floatValues)[0] = managed::UnboxChecked<float>(table->Get(Table::Key(Params::kOrigin)));
    (*floatValues)[1] = managed::UnboxChecked<float>(table->Get(Table::Key(Params::kToward)));
    if (Table::Has(table, Params::kPace))
        duration = std::abs((*floatValues)[0] - (*floatValues)[1]) /
                   managed::UnboxChecked<float>(table->Get(Table::Key(Params::kPace)));
}

void Tweener::StepScalarValue()
{
    (*floatValues)[2] = (this->*easing)((*floatValues)[0], (*floatValues)[1], percentage);
    table->Set(Table::Key(Params::kOnStepArg), managed::Box((*floatValues)[2]));
    // The last value a receiver sees is the end value itself, whatever the curve gives at 1.
    if (percentage == 1.0f)
        table->Set(Table::Key(Params::kOnStepArg), managed::Box((*floatValues)[1]));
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
