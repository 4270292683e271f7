#pragma once
// The module's registration (its entry in the build's module list).
// Declares the UI canvas classes (222, 224, 223, in that order) for the
// engine start. Once per process; later calls do nothing.
void DeclareUIClasses();
