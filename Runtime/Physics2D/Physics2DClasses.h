#pragma once
// Declares the 2D physics module's sixteen classes for the engine start,
// each base before its subclasses. Once per process; later calls do
// nothing. Also the module's entry in the module table.
void DeclarePhysics2DClasses();
// The module's class-registration function in the module table: DeclarePhysics2DClasses.
void RegisterPhysics2DModuleClasses();
// Puts the module in the module table in place of the empty 2D entry: its
// class registration with the bindings' start hook (may be null). The
// program calls it before the scripting runtime starts.
void RegisterPhysics2DModule(void (*bindingsStartHook)());
