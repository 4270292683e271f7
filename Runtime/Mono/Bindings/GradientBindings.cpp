// "VelmoEngine.Gradient::..." bindings: the native gradient a managed
// gradient owns in its first field.
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Bindings/Internal/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Animation.h"
#include "ScriptApi/GradientCalls.h"

namespace
{
// A new default gradient in the handle; a previous one is freed.
void Gradient_Init(managed::Object* self)
{
    VelmoEngine::Gradient* handle = dynamic_cast<VelmoEngine::Gradient*>(self);
    if (handle == nullptr)
        RaiseNullReferenceExceptionWithMessage("GetRef");
    Gradient* gradient = VELMO_NEW(Gradient, kMemDefault)();
    VELMO_DELETE(static_cast<Gradient*>(handle->m_Ptr), kMemDefault);
    handle->m_Ptr = gradient;
}

void Gradient_Cleanup(managed::Object* self)
{
    VelmoEngine::Gradient* handle = dynamic_cast<VelmoEngine::Gradient*>(self);
    if (handle == nullptr || handle->m_Ptr == nullptr)
        return;
    Gradient* gradient = static_cast<Gradient*>(handle->m_Ptr);
    handle->m_Ptr = nullptr; // a second cleanup through this handle does nothing
    VELMO_DELETE(gradient, kMemDefault);
}
} // namespace

void RegisterGradientBindings()
{
    VELMO_BIND(Gradient, Init, &Gradient_Init);
    VELMO_BIND(Gradient, Cleanup, &Gradient_Cleanup);
}
