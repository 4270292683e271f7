/*
 * Builds the text names of the human bones, muscles, fingers and animation bindings, and finds a
 * binding from the CRC32 of its name. BuildBindingNameTables fills a static name table in binding
 * order and then a second table sorted by hash, which FindBindingByHash searches by bisection, so
 * it has to run before lookups can succeed. A separate heap object, made and released by
 * BuildHumanNameTables and FreeHumanNameTables, offers bone and muscle names as plain pointer
 * arrays. Both sets take their words from the same constant lists, and finger names are assembled
 * by one shared template.
 */
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace tavrin::animation
{
namespace
{
// The position in this list is the bone index that HumanBoneName takes, so reordering entries
// renames bones.
const char* const kBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
};

// The order fixes both the muscle index and the binding, which is kMuscleBinding plus that index.
// The text is hashed as well, so changing a spelling changes the hash by which the binding is
// found.
const char* const kMuscleNames[kMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};

const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[kFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// These names fill the bindings from 0 up to kGoalBinding, where the goal names begin.
const char* const kLiteralNames[kGoalBinding] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w",
};

char g_BindingNames[kMuscleBindingCount][kBindingNameSize];
BindingHashEntry g_BindingHashIndex[kMuscleBindingCount];

constexpr UInt32 kFingerNameCount = kHumanMuscleNameCount - kMuscleCount;

// Bone and body muscle entries point at string literals, but the finger entries of muscles point
// into fingerText of the same object. A copy of the object would therefore still refer to the
// first one's text.
struct HumanNameTables
{
    const char* bones[kHumanBoneCount];
    const char* muscles[kHumanMuscleNameCount];
    char fingerText[kFingerNameCount][kBindingNameSize];
};

HumanNameTables* g_HumanNames = nullptr;

// A name assembled from parts with bounded appends, never past 127 characters.
class NameBuffer
{
public:
    NameBuffer& Append(const char* text)
    {
        // m_Length never exceeds kBindingNameSize - 1, so this subtraction cannot wrap. Text that
        // does not fit is cut off, and with no room left an append adds nothing.
        const size_t room = kBindingNameSize - 1 - m_Length;
        const size_t length = std::min(std::strlen(text), room);
        std::memcpy(m_Text + m_Length, text, length);
        m_Length += length;
        m_Text[m_Length] = '\0';
        return *this;
    }

    void StoreInto(UInt32 binding) const { StoreInto(g_BindingNames[binding]); }
    void StoreInto(char (&slot)[kBindingNameSize]) const
    {
        // The whole buffer is copied, not just the text; as it starts zeroed, the slot's bytes
        // behind the name are zero too and no older, longer name shows through.
        std::memcpy(slot, m_Text, kBindingNameSize);
        slot[kBindingNameSize - 1] = '\0';
    }

private:
    char m_Text[kBindingNameSize] = {};
    size_t m_Length = 0;
};

// "LeftHand.Thumb.1 Stretched" and so on, 20 per hand, into slots first, first + 1, ...
template<class Slots>
void StoreFingerNames(Slots&& slots, UInt32 first, const char* hand)
{
    // Slots run finger by finger: Index (f = 1) with Spread (d = 1) lands at first + 4 * 1 + 1 =
    // first + 5.
    for (UInt32 f = 0; f < kFingerCount; ++f)
        for (UInt32 d = 0; d < kFingerDoFCount; ++d)
            NameBuffer().Append(hand).Append(kFingerNames[f]).Append(".").Append(kFingerDoFNames[d]).StoreInto(
                slots[first + kFingerDoFCount * f + d]);
}

constexpr UInt32 kHandFingerNames = kFingerCount * kFingerDoFCount;

// N comes from the array itself, so the bound follows the list's length. An index past the end
// gives an empty string, never null.
template<size_t N>
const char* NameAt(const char* const (&names)[N], UInt32 index)
{
    return index < N ? names[index] : "";
}
} // namespace

const char* HumanBoneName(UInt32 bone) { return NameAt(kBoneNames, bone); }
const char* MuscleName(UInt32 muscle) { return NameAt(kMuscleNames, muscle); }
const char* FingerName(UInt32 finger) { return NameAt(kFingerNames, finger); }
const char* FingerDoFName(UInt32 dof) { return NameAt(kFingerDoFNames, dof); }

// Runs in two stages: all names are written first, since the hashes are computed from the finished
// table. A repeated call rewrites both tables in place.
void BuildBindingNameTables()
{
    for (UInt32 i = 0; i < kGoalBinding; ++i)
        NameBuffer().Append(kLiteralNames[i]).StoreInto(i);

    static const char* const kPositionAxes[3] = {".x", ".y", ".z"};
    static const char* const kRotationAxes[4] = {".x", ".y", ".z", ".w"};
    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        const char* bone = HumanBoneName(UInt32(kGoalBoneTable[g][0]));
        // Each goal takes seven bindings, three for position and four for rotation: goal 1 starts
        // at kGoalBinding + 7 and its Q.x sits three further, at kGoalBinding + 10.
        const UInt32 first = kGoalBinding + 7 * g;
        for (UInt32 a = 0; a < 3; ++a)
            NameBuffer().Append(bone).Append("T").Append(kPositionAxes[a]).StoreInto(first + a);
        for (UInt32 a = 0; a < 4; ++a)
            NameBuffer().Append(bone).Append("Q").Append(kRotationAxes[a]).StoreInto(first + 3 + a);
    }

    for (UInt32 m = 0; m < kMuscleCount; ++m)
        NameBuffer().Append(kMuscleNames[m]).StoreInto(kMuscleBinding + m);

    StoreFingerNames(g_BindingNames, kLeftFingerBinding, "LeftHand.");
    StoreFingerNames(g_BindingNames, kRightFingerBinding, "RightHand.");

    for (UInt32 i = 0; i < kMuscleBindingCount; ++i)
    {
        // Sorting moves entries away from the slot of their binding, so each one carries its
        // binding index along.
        g_BindingHashIndex[i].bindingIndex = i;
        // The terminator is not hashed; a caller's hash must cover just the characters of the name
        // and include the final CRC step.
        g_BindingHashIndex[i].hash =
            CRC32Final(ComputeCRC32(CRC32Init, g_BindingNames[i], std::strlen(g_BindingNames[i])));
    }
    std::sort(g_BindingHashIndex, g_BindingHashIndex + kMuscleBindingCount,
              [](const BindingHashEntry& a, const BindingHashEntry& b) { return a.hash < b.hash; });
}

const char* GetBindingName(UInt32 binding)
{
    return binding < kMuscleBindingCount ? g_BindingNames[binding] : "";
}

const BindingHashEntry* GetBindingHashIndex()
{
    return g_BindingHashIndex;
}

SInt32 FindBindingByHash(UInt32 hash)
{
    const BindingHashEntry* begin = g_BindingHashIndex;
    const BindingHashEntry* end = begin + kMuscleBindingCount;
    const BindingHashEntry* found = std::lower_bound(
        begin, end, hash, [](const BindingHashEntry& entry, UInt32 value) { return entry.hash < value; });
    // lower_bound gives the first entry not below hash, which may be the end or a larger hash. The
    // empty-name test also covers the time before the tables are built, when a zero hash would
    // match a zeroed entry.
    if (found == end || found->hash != hash || g_BindingNames[found->bindingIndex][0] == '\0')
        return -1;
    return SInt32(found->bindingIndex);
}

void BuildHumanNameTables()
{
    // A rebuild first releases the former tables, so pointers obtained earlier from the two table
    // getters are no longer valid.
    FreeHumanNameTables();
    HumanNameTables* tables = VELMO_NEW(HumanNameTables, kMemAnimation)();
    std::copy(std::begin(kBoneNames), std::end(kBoneNames), tables->bones);
    std::copy(std::begin(kMuscleNames), std::end(kMuscleNames), tables->muscles);
    StoreFingerNames(tables->fingerText, 0, "LeftHand.");
    // The left hand fills slots 0 to 19 and the right hand 20 to 39, the order in which the loop
    // below appends them after the body muscles.
    StoreFingerNames(tables->fingerText, kHandFingerNames, "RightHand.");
    for (UInt32 i = 0; i < kFingerNameCount; ++i)
        tables->muscles[kMuscleCount + i] = tables->fingerText[i];
    g_HumanNames = tables;
}

void FreeHumanNameTables()
{
    if (g_HumanNames == nullptr)
        return;
    VELMO_DELETE(g_HumanNames, kMemAnimation);
    // Resetting the pointer makes a second call harmless and lets the getters return null until
    // the next build.
    g_HumanNames = nullptr;
}

const char* const* GetHumanBoneNameTable()
{
    return g_HumanNames != nullptr ? g_HumanNames->bones : nullptr;
}

// The array stays owned by this code and is valid until the next build or free. Entries from
// kMuscleCount on are finger names, whose text is released together with the array.
const char* const* GetHumanMuscleNameTable()
{
    return g_HumanNames != nullptr ? g_HumanNames->muscles : nullptr;
}

} // namespace tavrin::animation
