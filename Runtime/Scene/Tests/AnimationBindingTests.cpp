/*
 * Checks two parts of animation binding: how a registration travels through an installable
 * function pointer, and how the binding records carry a full 32-bit word. A recording function
 * stands in for the real receiver and appends what it gets to a shared list, which the first test
 * clears, fills and inspects. A small binding class writes a known word into one record, and the
 * second test carries it by hand into the other and reads it back as a float.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Scene/AnimationBinding.h"

namespace
{
struct AnimationBindingCall
{
    int classID;
    int customType;
    IAnimationBinding* binding;
};
std::vector<AnimationBindingCall> s_AnimationBindingCalls;

void RecordAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    s_AnimationBindingCalls.push_back({classID, customType, binding});
}

// Answers a bound word through the record, as custom bindings do.
class WordBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bind) const override { return float(bind.target); }
    void SetFloatValue(const BoundProperty&, float) const override {}
    void SetPPtrValue(const BoundProperty&, SInt32) const override {}
    SInt32 GetPPtrValue(const BoundProperty&) const override { return 0; }
    bool GenerateBinding(const EngineString&, bool, GenericBinding& out) const override
    {
        // The top bit is set, so a signed or narrower field on the way would change the float
        // compared at the end.
        out.attribute = 0xDEADBEEFu;
        return true;
    }
    int GetValueTypeID(Object&, const GenericBinding& binding, BoundProperty& bound) const override
    {
        bound.target = binding.attribute;
        return kAnimationValueFloat;
    }
};
} // namespace

TEST(AnimationBindingTest, RegistrationGoesThroughTheInstalledHookOnly)
{
    s_AnimationBindingCalls.clear();
    WordBinding binding;
    // The hook is process-wide state: this test needs it empty at the start.
    ASSERT_EQ(GetRegisterAnimationBindingFunction(), nullptr);
    RegisterAnimationBinding(137, 20, &binding); // no cache: dropped
    EXPECT_TRUE(s_AnimationBindingCalls.empty());

    SetRegisterAnimationBindingFunction(&RecordAnimationBinding);
    RegisterAnimationBinding(137, 20, &binding);
    RegisterAnimationBinding(137, 20, nullptr);
    // Unhooked before the first assertion on the results, so a failed size check cannot leave the
    // recorder installed for later tests.
    SetRegisterAnimationBindingFunction(nullptr);
    ASSERT_EQ(s_AnimationBindingCalls.size(), 2u);
    EXPECT_EQ(s_AnimationBindingCalls[0].classID, 137);
    EXPECT_EQ(s_AnimationBindingCalls[0].customType, 20);
    EXPECT_EQ(s_AnimationBindingCalls[0].binding, &binding);
    EXPECT_EQ(s_AnimationBindingCalls[1].binding, nullptr);
}

TEST(AnimationBindingTest, RecordsStartUnboundAndKeepFullWords)
{
    WordBinding binding;
    GenericBinding record;
    ASSERT_TRUE(binding.GenerateBinding(EngineString("x"), false, record));
    EXPECT_EQ(record.attribute, 0xDEADBEEFu);
    BoundProperty bound;
    EXPECT_EQ(bound.targetObject, nullptr);
    EXPECT_EQ(bound.kind, 0);
    EXPECT_EQ(bound.binding, nullptr);
    // Does by hand the step GetValueTypeID performs. Both sides of the comparison convert the same
    // integer to float, so they round alike.
    bound.target = record.attribute;
    EXPECT_EQ(binding.GetFloatValue(bound), float(0xDEADBEEFu));
}
