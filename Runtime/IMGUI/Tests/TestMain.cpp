#include "Runtime/GfxDevice/Testing/GfxTestMain.h"

// Tests run as the engine does (the runtime initialised), with one display for those that draw on a real device.
int main(int argc, char** argv) { return RunGfxTestMain(argc, argv); }
