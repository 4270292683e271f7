/*
 * Passes once the test program builds and starts; nothing is evaluated.
 */
#include <gtest/gtest.h>
#include "Runtime/Animator/Evaluation/ControllerConstant.h"

TEST(AnimatorEvaluation, LibraryLinks)
{
    SUCCEED();
}
