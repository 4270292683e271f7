#include "Tween/Tests/TweenTestSupport.h"

#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

namespace Tween::Tests {
namespace {

managed::Ref<managed::String> S(const char* text)
{
    return text ? managed::String::FromUtf8(text) : managed::Ref<managed::String>();
}

TEST_F(TweenTest, KindAndVariantTextsMapToTheirNumbers)
{
    struct Row
    {
        const char* kind;
        const char* variant;
        int32_t kindNumber;
        int32_t variantNumber;
    };
    const Row rows[] = {
        {"numeric", "scalar", 0, 0},    {"numeric", "pair", 0, 1},      {"numeric", "triple", 0, 2},
        {"numeric", "tint", 0, 3},      {"numeric", "area", 0, 4},      {"tint", "toward", 1, 0},
        {"sound", "toward", 2, 0},      {"motion", "toward", 3, 0},     {"motion", "relative", 3, 1},
        {"motion", "plus", 3, 1},       {"size", "toward", 4, 0},       {"size", "relative", 4, 1},
        {"size", "plus", 4, 2},         {"turning", "toward", 5, 0},    {"turning", "plus", 5, 1},
        {"turning", "relative", 5, 2},  {"jitter", "place", 6, 0},      {"jitter", "size", 6, 1},
        {"jitter", "orientation", 6, 2}, {"recoil", "place", 7, 0},     {"recoil", "orientation", 7, 1},
        {"recoil", "size", 7, 2},       {"facing", "toward", 8, 0},
        // Texts a map lacks, case included, and a variant of another kind.
        {"numeric", "Scalar", 0, -1},   {"tint", "plus", 1, -1},        {"facing", nullptr, 8, -1},
        {"clipshot", "toward", 9, -1},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Tweener::KindNumber(S(row.kind)), row.kindNumber) << row.kind;
        EXPECT_EQ(Tweener::VariantNumber(row.kindNumber, S(row.variant)), row.variantNumber)
            << row.kind << " " << (row.variant ? row.variant : "(null)");
    }
    for (const char* unknown : {"value", "Numeric", "", "move"})
        EXPECT_EQ(Tweener::KindNumber(S(unknown)), -1) << unknown;
    EXPECT_EQ(Tweener::KindNumber(nullptr), -1);
}

} // namespace
} // namespace Tween::Tests
