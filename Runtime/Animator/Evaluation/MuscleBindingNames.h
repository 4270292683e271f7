#pragma once
// The 134 muscle-clip bindings (slot i of a ClipMuscleConstant's
// m_IndexArray): the generic motion transform, the root transform, the four
// IK goals, the 52 body muscles and the 40 finger degrees of freedom; the
// human bone, muscle and finger name tables they are built from, and the
// process-wide name table with its hash index.
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

inline constexpr UInt32 kHumanBoneCount = 24;
inline constexpr UInt32 kMuscleCount = 52;
inline constexpr UInt32 kFingerCount = 5;
inline constexpr UInt32 kFingerDoFCount = 4;
inline constexpr UInt32 kGoalCount = 4;

// First binding of each group.
inline constexpr UInt32 kMotionTBinding = 0;
inline constexpr UInt32 kMotionQBinding = 3;
inline constexpr UInt32 kRootTBinding = 7;
inline constexpr UInt32 kRootQBinding = 10;
inline constexpr UInt32 kGoalBinding = 14;       // 7 per goal
inline constexpr UInt32 kMuscleBinding = 42;
inline constexpr UInt32 kLeftFingerBinding = 94; // 4 per finger
inline constexpr UInt32 kRightFingerBinding = 114;
inline constexpr UInt32 kMuscleBindingCount = 134;

inline constexpr UInt32 kBindingNameSize = 128;

// Per goal: goal bone, then the top, middle and end bone of its limb.
inline constexpr SInt32 kGoalBoneTable[kGoalCount][4] = {
    {5, 1, 3, 5},
    {6, 2, 4, 6},
    {17, 13, 15, 17},
    {18, 14, 16, 18},
};

// "" for an index past the table.
const char* HumanBoneName(UInt32 bone);
const char* MuscleName(UInt32 muscle);
const char* FingerName(UInt32 finger);
const char* FingerDoFName(UInt32 dof);

struct BindingHashEntry
{
    UInt32 bindingIndex = 0;
    UInt32 hash = 0;
};

// Fills the name table and the hash index; calling it again rebuilds the same.
void BuildBindingNameTables();
// The name of binding i ("" before building or past the table).
const char* GetBindingName(UInt32 binding);
// kMuscleBindingCount records by ascending hash.
const BindingHashEntry* GetBindingHashIndex();
// The binding whose name hashes to hash; -1 when none.
SInt32 FindBindingByHash(UInt32 hash);

// The process-wide human name tables: the 24 bone names, and the muscle names
// (the 52 body muscles, then the 40 finger muscles named as their bindings,
// "LeftHand.Thumb.1 Stretched" ... "RightHand.Little.3 Stretched").
inline constexpr UInt32 kHumanMuscleNameCount = kMuscleCount + 2 * kFingerCount * kFingerDoFCount;
// Builds them (again); the Animator class builds them at start-up.
void BuildHumanNameTables();
// Frees them; harmless when they are not built.
void FreeHumanNameTables();
// kHumanBoneCount and kHumanMuscleNameCount names; null when not built.
const char* const* GetHumanBoneNameTable();
const char* const* GetHumanMuscleNameTable();

} // namespace tavrin::animation
