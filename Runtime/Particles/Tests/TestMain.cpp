#include "Runtime/GfxDevice/Testing/GfxTestMain.h"

// Tests run as the engine does (the runtime initialise pass done); the pixel
// tests draw on the process's display and skip without one.
int main(int argc, char** argv) { return RunGfxTestMain(argc, argv); }
