// libFuzzer target: the particle classes' readers. Each input is read as a serialized file with the module's
// classes declared (every object it lists read by the file reader), then as the stream of one object of each
// particle class. Every object read is written again, so what the reader accepted (clamped, defaults put in for
// non-finite values and unsorted curves) must be whole enough to write. Any crash, leak, hang or
// sanitizer report is a fault of the readers; each one found becomes a test (Content/Tests).
// Seeds: the content builder's seeds (its particle file among them).
#include <cstdint>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"

namespace
{
constexpr int kParticleFuzzClasses[] = {kParticleSystemClassID, kParticleSystemRendererClassID, kTrailRendererClassID};

void DeclareParticleFuzzClasses()
{
    DeclareMeshClasses();
    DeclareParticlesClasses();
}

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareParticleFuzzClasses);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) { fuzzsupport::WriteObjectAgain(object); });
    for (int classID : kParticleFuzzClasses)
        fuzzsupport::ReadObjectStream(classID, data, size, [](Object& object) {
            object.PostLoad(0);
            fuzzsupport::WriteObjectAgain(object);
        });
    return 0;
}
