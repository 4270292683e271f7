/*
 * Checks the name tables behind animation bindings: slot to name, name hash to slot, and the
 * built-in graph parameter names with their ids. The binding tables must be built before they are
 * read, so both binding tests call BuildBindingNameTables first and neither depends on the other
 * having run. The graph parameter table is built by its own register call, which hands back the
 * same table when called again.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animator/Evaluation/BuiltinValueNames.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"

namespace
{
using namespace tavrin::animation;

TEST(BindingNames, TheMuscleBindingSlotsHoldTheirNames)
{
    BuildBindingNameTables();
    struct Case { UInt32 slot; const char* name; };
    const Case cases[] = {
        {0, "MotionT.x"}, {6, "MotionQ.w"}, {7, "RootT.x"}, {13, "RootQ.w"}, {14, "LeftFootT.x"},
        {20, "LeftFootQ.w"}, {21, "RightFootT.x"}, {28, "LeftHandT.x"}, {41, "RightHandQ.w"},
        {42, "Spine Front-Back"}, {93, "Right Hand In-Out"}, {94, "LeftHand.Thumb.1 Stretched"},
        {95, "LeftHand.Thumb.Spread"}, {113, "LeftHand.Little.3 Stretched"}, {114, "RightHand.Thumb.1 Stretched"},
        {133, "RightHand.Little.3 Stretched"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetBindingName(c.slot), c.name) << c.slot;
    // An index past the end gives an empty string, not null, so the result can be compared or
    // printed as it is.
    EXPECT_STREQ(GetBindingName(kMuscleBindingCount), "");
    EXPECT_STREQ(HumanBoneName(kHumanBoneCount), "");
    EXPECT_STREQ(MuscleName(0xFFFFFFFFu), "");
}

TEST(BindingNames, TheHashIndexIsSortedCoversEveryBindingAndFindsThem)
{
    BuildBindingNameTables();
    BuildBindingNameTables(); // rebuilding gives the same
    const BindingHashEntry* index = GetBindingHashIndex();
    std::set<UInt32> bindings;
    std::set<std::string> names;
    for (UInt32 i = 0; i < kMuscleBindingCount; ++i)
    {
        if (i > 0)
        {
            EXPECT_LE(index[i - 1].hash, index[i].hash) << i;
        }
        bindings.insert(index[i].bindingIndex);
        names.insert(GetBindingName(i));
        // Looking up an entry's own hash must lead back to the same binding, which also proves
        // that no two bindings share a hash.
        EXPECT_EQ(FindBindingByHash(index[i].hash), SInt32(index[i].bindingIndex));
    }
    // As many distinct indices as bindings, with count - 1 the largest, means that each index from
    // 0 on occurs exactly once.
    EXPECT_EQ(bindings.size(), kMuscleBindingCount);
    EXPECT_EQ(*bindings.rbegin(), kMuscleBindingCount - 1);
    EXPECT_EQ(names.size(), kMuscleBindingCount);

    // zlib's crc32 of the nine bytes "MotionT.x".
    EXPECT_EQ(FindBindingByHash(0x0934FEA1u), 0);
    // One above a known hash: a miss gives -1, which no slot can have.
    EXPECT_EQ(FindBindingByHash(0x0934FEA2u), -1);
}

TEST(BuiltinValueNames, TheTableIsBuiltOnceWithTheNamesCrc)
{
    const GraphParameterName* table = RegisterGraphParameterNames();
    EXPECT_EQ(RegisterGraphParameterNames(), table);
    EXPECT_STREQ(table[0].name, "T");
    EXPECT_EQ(table[0].id, 0xBE047A60u);
    EXPECT_STREQ(table[kGraphParameterGravityWeight].name, "GravityWeight");
    EXPECT_EQ(GetGraphParameterID(kGraphParameterGravityWeight), 0x7D7FBE84u);
    // The binding cache's own id of the name agrees.
    EXPECT_EQ(GetGraphParameterID(kGraphParameterGravityWeight), GetGravityWeightID());
    EXPECT_STREQ(table[kGraphParameterCount - 1].name, "DynamicCurve");
    // An index past the table gives id 0.
    EXPECT_EQ(GetGraphParameterID(kGraphParameterCount), 0u);
}

} // namespace
