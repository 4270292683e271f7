#pragma once
// The Animator's classes in the content builder: the Animator component and
// AnimatorController (built from its JSON description into the constant
// blob). The content builder's module list runs it (cmake/Velmo.cmake).
void RegisterAnimatorContentClasses();
