#pragma once
// The tiny module's registration: declares its class and fills its frame
// hook (ModuleHookTable::TestModuleFrame, the point kept for test modules).
// Once per process; later calls do nothing.
void DeclareTinyClasses();
// Frames the hook has run in.
int GetTinyFrameCount();
