// Must not compile: MixinScript's Update and OnDestroy come from UpdateMixin, a second C++ base that is no managed
// class, so the engine would never call them (the CTest ScriptApiTests.MixinMessageMethod expects the static
// assertion).
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

struct UpdateMixin
{
    void Update() {}
    void OnDestroy() {}
};

class MixinScript : public VelmoEngine::MonoBehaviour, public UpdateMixin
{
    VELMO_SCRIPT("", MixinScript, VelmoEngine::MonoBehaviour)
};

void DeclareMixinScript(managed::Image& image)
{
    managed::DeclareScriptClass<MixinScript>(image);
}
