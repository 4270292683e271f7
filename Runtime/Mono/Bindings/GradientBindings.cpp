// "VelmoEngine.Gradient::..." bindings: the native gradient a managed
// gradient owns in its first field.
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Animation.h"
#include "ScriptApi/GradientCalls.h"

namespace
{
void DeleteGradient(void* gradient)
{
    VELMO_DELETE(static_cast<Gradient*>(gradient), kMemDefault);
}

// A new default gradient in the handle; a previous one is freed.
void Gradient_Init(managed::Object* self)
{
    SetNativeHandleRecord<VelmoEngine::Gradient>(self, VELMO_NEW(Gradient, kMemDefault)(), &DeleteGradient);
}

void Gradient_Cleanup(managed::Object* self)
{
    ReleaseNativeHandleRecord<VelmoEngine::Gradient>(self, &DeleteGradient);
}
} // namespace

void RegisterGradientBindings()
{
    VELMO_BIND(Gradient, Init, &Gradient_Init);
    VELMO_BIND(Gradient, Cleanup, &Gradient_Cleanup);
}
