#pragma once
// Small static helpers of the atlas components: the five sprite shaders (found once), an atlas's material by
// name, a textured quad mesh, and dropping a frame name's ending.

#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/Shader.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class TPShaders final : public managed::Object
{
    VELMO_MEMBERS(TPShaders)
    VELMO_STATIC_FIELDS(0, shaders, shaderNames)
    VELMO_METHODS(GetShaders, GetShaderNames)

public:
    using ShaderArray = managed::Array<managed::Ref<VelmoEngine::Shader>>;
    using StringArray = managed::Array<managed::Ref<managed::String>>;

    static constexpr int32_t kShaderCount = 5;

    // The table of the five sprite shaders by kind (0 to 4), filled once by Shader.Find: the same array on every
    // call; an entry is none when the engine lacks that shader.
    static managed::Ref<ShaderArray> GetShaders();
    // The names of the table's shaders, without absent ones and hidden ones; built once.
    static managed::Ref<StringArray> GetShaderNames();
    // The fixed name of shader kind k (0 to 4).
    static managed::Ref<managed::String> GetShaderName(int32_t kind);

    static managed::Ref<ShaderArray> shaders;
    static managed::Ref<StringArray> shaderNames;
};

class TPUtils final : public managed::Object
{
    VELMO_MEMBERS(TPUtils)
    VELMO_METHODS(LoadMaterial)

public:
    // The material resource at name + "Material"; none when missing or not a material.
    static managed::Ref<VelmoEngine::Material> LoadMaterial(managed::Ref<managed::String> name);
};

class MeshUtil final : public managed::Object
{
    VELMO_MEMBERS(MeshUtil)
    VELMO_METHODS(CreateQuad)

public:
    // A w x h quad with the pivot at the origin, UVs from the rectangle (u, v, uw, uh) given from the texture's
    // top-left, facing negative z.
    static managed::Ref<VelmoEngine::Mesh> CreateQuad(float width, float height, float pivotX, float pivotY, float u,
                                                      float v, float uWidth, float vHeight);
};

class StringUtil final : public managed::Object
{
    VELMO_MEMBERS(StringUtil)
    VELMO_METHODS(DropLastFourChars)

public:
    // The text without its last four characters; ArgumentOutOfRangeException for a shorter text,
    // NullReferenceException for none.
    static managed::Ref<managed::String> DropLastFourChars(managed::Ref<managed::String> text);
};

} // namespace Game
