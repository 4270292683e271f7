#pragma once
// The module's registration (its entry in the build's module list).
// Declares the Animator classes (95, then 91) for the engine start. Once per
// process; later calls do nothing.
void DeclareAnimatorClasses();
