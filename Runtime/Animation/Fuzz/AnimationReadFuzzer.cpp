// libFuzzer target: the animation classes' readers. Each input is read as a serialized file with the module's
// classes declared (every object it lists read by the file reader), then as the stream of one object of each
// animation class. Every object read is written again, so what the reader accepted must be whole enough to
// write. Any crash, leak, hang or sanitizer report is a fault of the readers; each one found becomes a test
// (Tests/AnimationReadFuzzTests.cpp).
// Seeds: the content builder's seeds (its animation file among them).
#include <cstdint>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"

namespace
{
constexpr int kAnimationFuzzClasses[] = {kAnimationClipClassID, kAvatarClassID, kAnimatorOverrideControllerClassID,
                                         kAnimationClassID};

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareAnimationClasses);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) { fuzzsupport::WriteObjectAgain(object); });
    for (int classID : kAnimationFuzzClasses)
        fuzzsupport::ReadObjectStream(classID, data, size, [](Object& object) {
            object.PostLoad(0);
            fuzzsupport::WriteObjectAgain(object);
        });
    return 0;
}
