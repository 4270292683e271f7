#include <gtest/gtest.h>
#include "Runtime/Animation/Animation.h"

namespace animcomptest
{
namespace
{
struct CullingCase
{
    int given;
    int stored;
};

TEST(AnimationComponentSettings, CullingTypesTwoAndThreeAreStoredAsOne)
{
    const CullingCase cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const CullingCase& c : cases)
    {
        Animation animation(MemLabelId(), 0);
        animation.SetCullingType(c.given);
        EXPECT_EQ(c.stored, animation.GetCullingType()) << c.given;
    }
}
} // namespace
} // namespace animcomptest
