/*
 * Connects the managed Shader and Material classes to the engine's native objects. A call arrives
 * as a free function with managed arguments; the function converts them to native objects,
 * forwards to one native method, and returns the result either as a managed object through
 * TwinResult or through an out pointer. Properties are addressed by number, and the calls that
 * receive a name turn it into the same kind of number first. The functions keep no state of their
 * own and are reachable from outside only through RegisterShadersScriptBindings.
 */
#include "Runtime/Shaders/Bindings/ShadersScriptBindings.h"

#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/ShaderCalls.h"

namespace
{
using managed::Ref;

// These compare sizes only, not the order of members. Color and Vector2 are copied member by
// member below, but Matrix4x4 is reinterpreted in place, so its element order must also stay equal
// on both sides.
static_assert(sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf));
static_assert(sizeof(VelmoEngine::Vector2) == sizeof(Vector2f));
static_assert(sizeof(VelmoEngine::Matrix4x4) == sizeof(Matrix4x4f));

// The property number of a managed name (null: -1), as Shader.PropertyToID answers it.
int ShaderBindingsPropertyID(const managed::String* name)
{
    if (name == nullptr)
        return -1;
    // The length is passed along with the characters, so the lookup does not depend on a
    // terminating zero.
    const std::u16string& chars = name->GetChars();
    return PropertyNameToID(chars.data(), chars.size());
}

// Answers null when there is no script mapper. The converted name is a temporary that lives until
// the end of the full expression, so its c_str pointer stays valid during LookupShader; do not
// store that pointer.
Ref<managed::Object> Shader_Find(const managed::String* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;
    return TwinResult(mapper->LookupShader(BindingStringArgument(name).c_str()));
}

// Uses the same helper as the texture scale calls, so a name gives the same number whether the
// script converts it or a binding does.
int32_t Shader_PropertyToID(const managed::String* name)
{
    return ShaderBindingsPropertyID(name);
}

Ref<managed::Object> Material_get_shader(managed::Object* self)
{
    return TwinResult(ScriptingObjectToObjectChecked<Material>(self).GetShader());
}

// self goes through the checked conversion, the shader through the plain one, whose result is
// passed to SetShader without a test here.
void Material_set_shader(managed::Object* self, managed::Object* shader)
{
    ScriptingObjectToObjectChecked<Material>(self).SetShader(ScriptingObjectToObject<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor(managed::Object* self, int32_t nameID, const VelmoEngine::Color* color)
{
    Material& material = ScriptingObjectToObjectChecked<Material>(self);
    // The colour arrives as a pointer and is checked before it is dereferenced. self is converted
    // first, so when both are bad the error about self is the one raised.
    const VelmoEngine::Color& c = *CheckNotNull(color);
    material.SetColor(nameID, ColorRGBAf(c.r, c.g, c.b, c.a));
}

void Material_GetColor(managed::Object* self, int32_t nameID, VelmoEngine::Color* color)
{
    const ColorRGBAf value = ScriptingObjectToObjectChecked<Material>(self).GetColor(nameID);
    // A null out pointer skips only the write; self has been checked and the colour read by then.
    if (color != nullptr)
        *color = VelmoEngine::Color(value.r, value.g, value.b, value.a);
}

void Material_SetTexture(managed::Object* self, int32_t nameID, managed::Object* texture)
{
    ScriptingObjectToObjectChecked<Material>(self).SetTexture(nameID, ScriptingObjectToObject<Texture>(texture));
}

Ref<managed::Object> Material_GetTexture(managed::Object* self, int32_t nameID)
{
    return TwinResult(ScriptingObjectToObjectChecked<Material>(self).GetTexture(nameID));
}

// Takes the property's name instead of its number. A null name becomes -1 and is passed on to
// GetTextureScale rather than rejected here.
void Material_Internal_GetTextureScale(managed::Object* self, const managed::String* name, VelmoEngine::Vector2* scale)
{
    Material& material = ScriptingObjectToObjectChecked<Material>(self);
    const Vector2f value = material.GetTextureScale(ShaderBindingsPropertyID(name));
    if (scale != nullptr)
        *scale = VelmoEngine::Vector2(value.x, value.y);
}

void Material_INTERNAL_CALL_SetTextureScale(managed::Object* self, const managed::String* name,
                                            const VelmoEngine::Vector2* scale)
{
    Material& material = ScriptingObjectToObjectChecked<Material>(self);
    const VelmoEngine::Vector2& s = *CheckNotNull(scale);
    material.SetTextureScale(ShaderBindingsPropertyID(name), Vector2f(s.x, s.y));
}

void Material_INTERNAL_CALL_SetMatrix(managed::Object* self, int32_t nameID, const VelmoEngine::Matrix4x4* matrix)
{
    Material& material = ScriptingObjectToObjectChecked<Material>(self);
    // Reads the managed matrix in place instead of copying its elements, after the null check.
    material.SetMatrix(nameID, *reinterpret_cast<const Matrix4x4f*>(CheckNotNull(matrix)));
}

void Material_SetFloat(managed::Object* self, int32_t nameID, float value)
{
    ScriptingObjectToObjectChecked<Material>(self).SetFloat(nameID, value);
}

bool Material_HasProperty(managed::Object* self, int32_t nameID)
{
    return ScriptingObjectToObjectChecked<Material>(self).HasProperty(nameID);
}

void Material_set_renderQueue(managed::Object* self, int32_t queue)
{
    Material& material = ScriptingObjectToObjectChecked<Material>(self);
    // Compares with the material's custom queue and skips an assignment that changes nothing:
    // setting 3000 twice calls SetCustomRenderQueue once.
    if (material.GetCustomRenderQueue() != queue)
        material.SetCustomRenderQueue(queue);
}

// The managed object exists already; this makes its native material and binds the two. The shader
// is converted first, so a bad argument fails before any material is created.
void Material_Internal_CreateWithShader(managed::Object* self, managed::Object* shader)
{
    Shader& source = ScriptingObjectToObjectChecked<Shader>(shader);
    BindScriptingObject(self, Material::CreateForShader(&source, 0));
}

// As above, but the new material is a copy of an existing one, which is likewise checked before
// anything is created.
void Material_Internal_CreateWithMaterial(managed::Object* self, managed::Object* source)
{
    Material& original = ScriptingObjectToObjectChecked<Material>(source);
    BindScriptingObject(self, Material::CreateCopy(original, 0));
}
} // namespace

// Pairs managed method names with the functions above. Those have internal linkage, so a new
// binding needs its own line here to be reachable.
void RegisterShadersScriptBindings()
{
    VELMO_BIND(Shader, Find, &Shader_Find);
    VELMO_BIND(Shader, PropertyToID, &Shader_PropertyToID);
    VELMO_BIND(Material, get_shader, &Material_get_shader);
    VELMO_BIND(Material, set_shader, &Material_set_shader);
    VELMO_BIND(Material, INTERNAL_CALL_SetColor, &Material_INTERNAL_CALL_SetColor);
    VELMO_BIND(Material, GetColor, &Material_GetColor);
    VELMO_BIND(Material, SetTexture, &Material_SetTexture);
    VELMO_BIND(Material, GetTexture, &Material_GetTexture);
    VELMO_BIND(Material, Internal_GetTextureScale, &Material_Internal_GetTextureScale);
    VELMO_BIND(Material, INTERNAL_CALL_SetTextureScale, &Material_INTERNAL_CALL_SetTextureScale);
    VELMO_BIND(Material, INTERNAL_CALL_SetMatrix, &Material_INTERNAL_CALL_SetMatrix);
    VELMO_BIND(Material, SetFloat, &Material_SetFloat);
    VELMO_BIND(Material, HasProperty, &Material_HasProperty);
    VELMO_BIND(Material, set_renderQueue, &Material_set_renderQueue);
    VELMO_BIND(Material, Internal_CreateWithShader, &Material_Internal_CreateWithShader);
    VELMO_BIND(Material, Internal_CreateWithMaterial, &Material_Internal_CreateWithMaterial);
}
