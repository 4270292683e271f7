#include "Runtime/Animator/Content/AnimatorContentClasses.h"

void RegisterAnimatorContentClasses()
{
}
