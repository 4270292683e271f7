/*
 * Carries out a material's operations by engine calls that take this handle as their first
 * argument. The colour and main-texture members are shorthands that pass a cached name to the
 * general methods. Create allocates a bare handle and then runs Ctor, which has the engine create
 * the material, so Ctor must come before the other members are used.
 */
#include "ScriptApi/Rendering/Material.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/MaterialCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {
// Made once (strings are immutable): the UI pass reads the main texture of two materials per control buffer. Only
// the name is kept; its property number is asked each time, so the engine's (or a test's) answer is never stale.
const Ref<String>& MainTextureName()
{
    // A local static is built on the first call, not at program start, and C++ guarantees that
    // this happens once even with several threads.
    static const Ref<String> name = detail::Str(Material::kMainTextureName);
    return name;
}

const Ref<String>& MainColorName()
{
    static const Ref<String> name = detail::Str(Material::kMainColorName);
    return name;
}
} // namespace

void Material::Ctor(Ref<Shader> shader)
{
    ec::Material_Internal_CreateWithShader(this, shader.Get());
}

void Material::Ctor(Ref<Material> source)
{
    ec::Material_Internal_CreateWithMaterial(this, source.Get());
}

Ref<Material> Material::Create(Ref<Shader> shader)
{
    Ref<Material> material = managed::New<Material>();
    // Ctor is an ordinary method that takes the argument, so allocation alone cannot run it and it
    // has to be called by hand.
    material->Ctor(std::move(shader));
    return material;
}

Ref<Material> Material::Create(Ref<Material> source)
{
    Ref<Material> material = managed::New<Material>();
    material->Ctor(std::move(source));
    return material;
}

Ref<Shader> Material::get_shader()
{
    // The engine call is typed to return a plain Obj reference, so As is needed to get a Shader.
    return As<Shader>(ec::Material_get_shader(this));
}

void Material::set_shader(Ref<Shader> value)
{
    ec::Material_set_shader(this, value.Get());
}

Color Material::get_color()
{
    return GetColor(MainColorName());
}

void Material::set_color(Color value)
{
    // The name overload turns "_Color" into its number and calls the number overload, which makes
    // the engine call.
    SetColor(MainColorName(), value);
}

Ref<Texture> Material::get_mainTexture()
{
    return GetTexture(MainTextureName());
}

void Material::set_mainTexture(Ref<Texture> value)
{
    SetTexture(MainTextureName(), std::move(value));
}

void Material::set_mainTextureScale(Vector2 value)
{
    SetTextureScale(MainTextureName(), value);
}

void Material::SetColor(Ref<String> propertyName, Color color)
{
    // propertyName is this call's own copy of the reference, so moving from it leaves the caller's
    // intact. The cached names depend on this, as they are passed in again and again.
    SetColor(Shader::PropertyToID(std::move(propertyName)), color);
}

void Material::SetColor(int32_t nameID, Color color)
{
    ec::Material_INTERNAL_CALL_SetColor(this, nameID, &color);
}

Color Material::GetColor(Ref<String> propertyName)
{
    Color color;
    ec::Material_GetColor(this, Shader::PropertyToID(std::move(propertyName)), &color);
    return color;
}

void Material::SetTexture(Ref<String> propertyName, Ref<Texture> texture)
{
    ec::Material_SetTexture(this, Shader::PropertyToID(std::move(propertyName)), texture.Get());
}

Ref<Texture> Material::GetTexture(Ref<String> propertyName)
{
    return As<Texture>(ec::Material_GetTexture(this, Shader::PropertyToID(std::move(propertyName))));
}

void Material::SetTextureScale(Ref<String> propertyName, Vector2 scale)
{
    // The engine gets a bare pointer to the name, so propertyName is kept, not moved, until the
    // call returns.
    ec::Material_INTERNAL_CALL_SetTextureScale(this, propertyName.Get(), &scale);
}

Vector2 Material::GetTextureScale(Ref<String> propertyName)
{
    Vector2 scale;
    ec::Material_Internal_GetTextureScale(this, propertyName.Get(), &scale);
    return scale;
}

void Material::SetMatrix(Ref<String> propertyName, Matrix4x4 matrix)
{
    SetMatrix(Shader::PropertyToID(std::move(propertyName)), matrix);
}

void Material::SetMatrix(int32_t nameID, Matrix4x4 matrix)
{
    ec::Material_INTERNAL_CALL_SetMatrix(this, nameID, &matrix);
}

void Material::SetFloat(Ref<String> propertyName, float value)
{
    ec::Material_SetFloat(this, Shader::PropertyToID(std::move(propertyName)), value);
}

bool Material::HasProperty(Ref<String> propertyName)
{
    return ec::Material_HasProperty(this, Shader::PropertyToID(std::move(propertyName)));
}

void Material::set_renderQueue(int32_t value)
{
    ec::Material_set_renderQueue(this, value);
}

void DeclareMaterial(managed::Image& image)
{
    managed::ClassBuilder<Material>(image, kNs, "Material")
        .Parent<VelmoEngine::Object>().Members();
}

} // namespace VelmoEngine
