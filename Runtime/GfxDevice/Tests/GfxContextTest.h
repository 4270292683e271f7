#pragma once
// Fixture of the tests that need the process's GL context: they skip without one.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

class GfxContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GetGfxTestLevel() == 0)
            GTEST_SKIP() << "no GL context";
    }
};
