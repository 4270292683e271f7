#pragma once

// The material handle: a shader with the values of its properties (colours, floats, textures with their scale,
// matrices). Members taking a name turn it into its property number (Shader.PropertyToID) first, except the
// texture-scale pair, which hands the name to the engine; everything else is the engine's (MaterialCalls.h).

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class Material : public Object
{
    VELMO_MEMBERS(Material)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<Shader>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<Material>))
    VELMO_PROPERTIES(shader, mainTexture)
    VELMO_SETTERS(mainTextureScale)
    VELMO_PROPERTIES(color)
    VELMO_METHODS(GetColor, GetTextureScale)
    VELMO_OVERLOADS(SetColor, void(managed::Ref<managed::String>, Color), void(int32_t, Color))
    VELMO_METHODS(SetTexture, GetTexture, SetTextureScale)
    VELMO_OVERLOADS(SetMatrix, void(managed::Ref<managed::String>, Matrix4x4), void(int32_t, Matrix4x4))
    VELMO_METHODS(SetFloat, HasProperty)
    VELMO_SETTERS(renderQueue)

public:
    // The property names of `color`, and of `mainTexture` and `mainTextureScale`.
    static constexpr const char* kMainColorName = "_Color";
    static constexpr const char* kMainTextureName = "_MainTex";

    // A new material for the shader (its defaults), or a copy of source's shader and saved values. The engine
    // raises NullReferenceException for a null or destroyed argument.
    void Ctor(managed::Ref<Shader> shader);
    void Ctor(managed::Ref<Material> source);
    static managed::Ref<Material> Create(managed::Ref<Shader> shader);
    static managed::Ref<Material> Create(managed::Ref<Material> source);

    // The shader (the error shader when the material's own is missing); null clears the reference only.
    managed::Ref<Shader> get_shader();
    void set_shader(managed::Ref<Shader> value);

    // "_Color".
    Color get_color();
    void set_color(Color value);
    // "_MainTex".
    managed::Ref<Texture> get_mainTexture();
    void set_mainTexture(managed::Ref<Texture> value);
    void set_mainTextureScale(Vector2 value);

    // A colour in gamma space (the engine converts it for linear rendering).
    void SetColor(managed::Ref<managed::String> propertyName, Color color);
    void SetColor(int32_t nameID, Color color);
    // (0, 0, 0, 0) for a property the material lacks.
    Color GetColor(managed::Ref<managed::String> propertyName);
    // Null clears the property's texture; GetTexture answers null when none is set.
    void SetTexture(managed::Ref<managed::String> propertyName, managed::Ref<Texture> texture);
    managed::Ref<Texture> GetTexture(managed::Ref<managed::String> propertyName);
    void SetTextureScale(managed::Ref<managed::String> propertyName, Vector2 scale);
    // (1, 1) for a name the material does not know.
    Vector2 GetTextureScale(managed::Ref<managed::String> propertyName);
    void SetMatrix(managed::Ref<managed::String> propertyName, Matrix4x4 matrix);
    void SetMatrix(int32_t nameID, Matrix4x4 matrix);
    void SetFloat(managed::Ref<managed::String> propertyName, float value);
    bool HasProperty(managed::Ref<managed::String> propertyName);
    // A custom queue; -1 gives the shader's queue back.
    void set_renderQueue(int32_t value);
};

} // namespace VelmoEngine
