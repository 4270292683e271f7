/*
 * Feeds CalculateLayerBlendWeights tables of layers, weights and mask bits and compares the share
 * it writes for each state, with no clips or components involved.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/Animation/AnimationSampling.h"

namespace animsampletest
{
namespace
{
struct WeightCase
{
    const char* what;
    std::vector<int> layers; // in state order: descending layer
    std::vector<float> weights;
    std::vector<bool> inMask;
    std::vector<float> expected;
};

TEST(AnimationLayerBlendWeights, GroupsByLayerAndNormalise)
{
    // A layer takes its part of what the layers above left: with three, 0.5, then 0.5 * 0.5 =
    // 0.25, then the remaining 0.25. Within a layer, 1 and 3 split as 1/4 and 3/4.
    const WeightCase cases[] = {
        {"one state drives fully", {0}, {0.3f}, {true}, {1.0f}},
        {"one layer normalised", {0, 0}, {1.0f, 3.0f}, {true, true}, {0.25f, 0.75f}},
        {"upper layer leaves the rest", {1, 0}, {0.4f, 1.0f}, {true, true}, {0.4f, 0.6f}},
        {"upper layer at 1 takes all", {1, 0}, {1.0f, 1.0f}, {true, true}, {1.0f, 0.0f}},
        {"upper layer above 1 takes all", {1, 0}, {2.5f, 1.0f}, {true, true}, {1.0f, 0.0f}},
        {"state outside the mask", {1, 0}, {0.4f, 1.0f}, {false, true}, {0.0f, 1.0f}},
        {"three layers", {2, 1, 0}, {0.5f, 0.5f, 1.0f}, {true, true, true}, {0.5f, 0.25f, 0.25f}},
        {"nothing above the threshold", {0, 0}, {0.00001f, 0.00002f}, {true, true}, {0.0f, 0.0f}},
        {"all outside the mask", {0}, {1.0f}, {false}, {0.0f}},
    };
    for (const WeightCase& c : cases)
    {
        const int n = static_cast<int>(c.layers.size());
        // std::vector<bool> packs its bits and has no bool array to point at.
        std::unique_ptr<bool[]> mask(new bool[n]);
        for (int i = 0; i < n; ++i)
            mask[i] = c.inMask[i];
        // No row expects -1, so a state the function skips instead of setting to 0 fails.
        std::vector<float> out(n, -1.0f);
        CalculateLayerBlendWeights(c.layers.data(), c.weights.data(), mask.get(), n, out.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(c.expected[i], out[i], 1e-5f) << c.what << " state " << i;
    }
}
} // namespace
} // namespace animsampletest
