#pragma once
// Declares the 2D physics module's sixteen classes for the engine start,
// each base before its subclasses. Once per process; later calls do
// nothing. Also the module's entry in the module table.
void DeclarePhysics2DClasses();
// RegisterPhysics2DModule's class-registration function: DeclarePhysics2DClasses.
void RegisterPhysics2DModuleClasses();
