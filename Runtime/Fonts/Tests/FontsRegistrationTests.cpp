/*
 * Declares the font classes twice and passes if neither call crashes.
 */
#include <gtest/gtest.h>
#include "Runtime/Fonts/FontsRegistration.h"

TEST(FontsRegistration, DeclaringTwiceIsHarmless)
{
    DeclareFontsClasses();
    DeclareFontsClasses();
    SUCCEED();
}
