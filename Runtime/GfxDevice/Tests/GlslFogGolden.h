#pragma once
// Golden texts for the shader-text tests: expected outputs live as files under
// the test fixtures. VELMO_UPDATE_GOLDEN=1 rewrites them from the actual
// output (review the diff before committing).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <gtest/gtest.h>

inline void ExpectGoldenText(const std::string& fixtures, const std::string& relativePath, const std::string& actual)
{
    const std::string path = fixtures + "/" + relativePath;
    const char* update = std::getenv("VELMO_UPDATE_GOLDEN");
    if (update != nullptr && update[0] == '1')
    {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing golden text " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "differs from " << path;
}
