#pragma once
// Sampling a clip on a game object that has an Animator: a state-machine
// clip with a muscle clip plays through a throw-away one-state controller in
// the Animator's sampling allocator and is written to the hierarchy at once.
// Main thread only.
class Animator;
class AnimationClip;
class GameObject;

// Animator::SampleClip's work: true when the clip was sampled here (the
// caller then skips the direct curve path).
bool SampleAnimatorClip(Animator& animator, AnimationClip& clip, float time);
// The sampling hook of the animation module: the game object's Animator (or
// a derived class) samples the clip; false without one or when not handled.
bool SampleClipOnAnimator(GameObject& gameObject, AnimationClip& clip, float time);
// Installs SampleClipOnAnimator as the animation module's hook (the Animator's
// class registration calls it).
void InstallAnimatorSampling();
