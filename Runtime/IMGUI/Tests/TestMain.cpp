#include "Runtime/GfxDevice/Testing/GfxTestMain.h"
#include "Runtime/IMGUI/GUIClip.h"

#include <gtest/gtest.h>

namespace
{
// The clip texture lives for the process: it goes after the last test, while the runtime that made it stands.
class ClipTextureEnvironment final : public ::testing::Environment
{
public:
    void TearDown() override { DestroyGUIClipTexture(); }
};
} // namespace

#if defined(VELMO_SANITIZE)
// The leak check's scan of dynamic thread-local storage crashes here once the GL driver has been loaded and its
// threads have come and gone ("Tracer caught signal 11"), so it scans without it. The driver (Mesa and its LLVM)
// and the loader's table of opened libraries keep memory to the process's end: not ours to report.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:add_to_global_resize\nleak:libLLVM\nleak:libgallium\nleak:_dri.so\nleak:libEGL_mesa\nleak:libglapi\n";
}
#endif

// Tests run as the engine does (the runtime initialised), with one display for those that draw on a real device.
int main(int argc, char** argv)
{
    ::testing::AddGlobalTestEnvironment(new ClipTextureEnvironment);
    return RunGfxTestMain(argc, argv);
}
