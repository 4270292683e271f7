/*
 * Forwards shader lookup and property-name interning to the engine, and declares the sealed class
 * under the script Object base.
 */
#include "ScriptApi/Rendering/Shader.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/ShaderCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

// Static, so the engine gets only the name, with no self pointer.
Ref<Shader> Shader::Find(Ref<String> name)
{
    return As<Shader>(ec::Shader_Find(name.Get()));
}

int32_t Shader::PropertyToID(Ref<String> name)
{
    return ec::Shader_PropertyToID(name.Get());
}

void DeclareShader(managed::Image& image)
{
    managed::ClassBuilder<Shader>(image, kNs, "Shader", managed::kClassSealed)
        .Parent<VelmoEngine::Object>().Members();
}

} // namespace VelmoEngine
