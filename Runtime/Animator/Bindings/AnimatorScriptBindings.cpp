#include "Runtime/Animator/Bindings/AnimatorScriptBindings.h"

void RegisterAnimatorScriptBindings()
{
}
