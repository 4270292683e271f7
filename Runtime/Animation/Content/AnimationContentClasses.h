#pragma once
// The animation module's classes in the content builder: the Animation
// component, AnimationClip (dumped with its plain curves when compressed),
// Avatar and AnimatorOverrideController, by their field lists. The content
// builder's module list runs it (cmake/Velmo.cmake).
void RegisterAnimationContentClasses();
