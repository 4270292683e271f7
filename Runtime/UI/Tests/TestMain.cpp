#include "Runtime/GfxDevice/Testing/GfxTestMain.h"

int main(int argc, char** argv) { return RunGfxTestMain(argc, argv); }
