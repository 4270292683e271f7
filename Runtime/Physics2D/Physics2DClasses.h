#pragma once
// Declares the 2D physics module's classes for the engine start
// (Physics2DSettings). Once per process; later calls do nothing.
void DeclarePhysics2DClasses();
