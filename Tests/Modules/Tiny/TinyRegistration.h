#pragma once
// The tiny module's registration: declares its class and fills its frame
// hook (ModuleHookTable::CanvasLayoutUpdate, a point no module of the
// program fills yet). Once per process; later calls do nothing.
void DeclareTinyClasses();
// Frames the hook has run in.
int GetTinyFrameCount();
