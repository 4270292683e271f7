#pragma once
// Generic root motion: the motion transform of a clip now (m_MotionX) and its
// change since the previous evaluation in the previous motion frame (m_DX),
// shaped by the clip's import settings. A looping clip that wrapped between
// the two times contributes the motion across the wrap, not a jump back.
namespace tavrin::animation
{

struct ClipMuscleConstant;
struct ClipPlaybackInput;
struct ClipMemory;
struct MotionOutput;

// Writes m_DX and m_MotionX of motionOutput (identity for a clip without a
// MotionT.x curve); nothing else changes.
void ComputeGenericRootMotion(const ClipMuscleConstant& clipConstant, const ClipPlaybackInput& clipInput,
                              MotionOutput& motionOutput, ClipMemory& clipMemory);

} // namespace tavrin::animation
