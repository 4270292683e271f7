#pragma once
// The module's registration (its entry in the build's module list): declares
// the animation classes in the module's order (Animation, AnimationClip,
// RuntimeAnimatorController, Avatar, Motion, AnimatorOverrideController).
// Once per process; later calls do nothing.
void DeclareAnimationClasses();
