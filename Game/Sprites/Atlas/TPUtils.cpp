/*
 * Looks up shaders and materials by name, builds textured quads and shortens strings, using static
 * methods only. The shader table and the name list are each built on first request and kept, so
 * callers share the same arrays and a write into one is seen by the others. The names are derived
 * from the table, so asking for them first fills the table too. DeclareAtlasUtilities registers
 * the four classes with the managed image.
 */
#include "Game/Sprites/Atlas/TPUtils.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"

#include <array>
#include <vector>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<TPShaders::ShaderArray> TPShaders::shaders;
Ref<TPShaders::StringArray> TPShaders::shaderNames;

namespace {

constexpr std::array<std::u16string_view, TPShaders::kShaderCount> kUtilsShaderNames = {
    SpriteStrings::kSpriteShaderName0, SpriteStrings::kSpriteShaderName1, SpriteStrings::kSpriteShaderName2,
    SpriteStrings::kSpriteShaderName3, SpriteStrings::kSpriteShaderName4,
};

} // namespace

Ref<String> TPShaders::GetShaderName(int32_t kind)
{
    // The check comes before the cast to size_t, which would turn a negative kind into a huge
    // index.
    if (kind < 0 || kind >= kShaderCount)
        managed::Throw(managed::New<managed::IndexOutOfRangeException>("Index was outside the bounds of the array."));
    return Str(kUtilsShaderNames[static_cast<size_t>(kind)]);
}

Ref<TPShaders::ShaderArray> TPShaders::GetShaders()
{
    if (!shaders)
    {
        // The table is filled in a local and published only when complete, so an exception part
        // way leaves shaders empty and the next call starts over.
        Ref<ShaderArray> table = ShaderArray::Create(kShaderCount);
        for (int32_t k = 0; k < kShaderCount; ++k)
            (*table)[k] = VelmoEngine::Shader::Find(GetShaderName(k));
        shaders = std::move(table);
    }
    return shaders;
}

Ref<TPShaders::StringArray> TPShaders::GetShaderNames()
{
    if (!shaderNames)
    {
        const Ref<ShaderArray> table = GetShaders();
        // Skipped entries leave no gap, so a position here is not a shader kind: if kind 1 is
        // absent, position 1 holds the name of kind 2.
        std::vector<Ref<String>> accepted;
        for (int32_t k = 0; k < table->GetLength(); ++k)
        {
            const Ref<VelmoEngine::Shader>& shader = (*table)[k];
            if (IsNone(shader))
                continue;
            Ref<String> name = shader->get_name();
            if (!name || name->GetLength() == 0)
                continue;
            // The runtime has no culture tables: an ordinal prefix test.
            if (name->GetChars().starts_with(SpriteStrings::kHiddenShaderPrefix))
                continue;
            accepted.push_back(std::move(name));
        }
        Ref<StringArray> names = StringArray::Create(static_cast<int32_t>(accepted.size()));
        for (size_t i = 0; i < accepted.size(); ++i)
            (*names)[static_cast<int32_t>(i)] = accepted[i];
        shaderNames = std::move(names);
    }
    return shaderNames;
}

Ref<VelmoEngine::Material> TPUtils::LoadMaterial(Ref<String> name)
{
    Ref<VelmoEngine::Object> found = VelmoEngine::Resources::Load(name + SpriteStrings::kMaterialSuffix);
    if (IsNone(found))
        return nullptr;
    return VelmoEngine::As<VelmoEngine::Material>(found);
}

Ref<VelmoEngine::Mesh> MeshUtil::CreateQuad(float w, float h, float px, float py, float u, float v, float uw, float uh)
{
    using VelmoEngine::Mesh;
    // The corners run bottom-left, top-left, top-right, bottom-right, and the coordinates below
    // follow the same order. The pivot is in the units of the size, not a fraction: w = 2, h = 4
    // with pivot (1, 2) spans (-1, -2) to (1, 2).
    auto vertices = managed::Array<Vector3>::Create(4);
    (*vertices)[0] = Vector3(0.0f - px, 0.0f - py, 0.0f);
    (*vertices)[1] = Vector3(0.0f - px, h - py, 0.0f);
    (*vertices)[2] = Vector3(w - px, h - py, 0.0f);
    (*vertices)[3] = Vector3(w - px, 0.0f - py, 0.0f);
    // The rectangle is given from the texture's top-left; the texture counts v from the bottom.
    auto uvs = managed::Array<Vector2>::Create(4);
    (*uvs)[0] = Vector2(u, 1.0f - (uh + v));
    (*uvs)[1] = Vector2(u, 1.0f - v);
    (*uvs)[2] = Vector2(uw + u, 1.0f - v);
    (*uvs)[3] = Vector2(uw + u, 1.0f - (uh + v));
    // Clockwise seen from negative z, so the quad faces the camera looking along +z.
    auto triangles = managed::Array<int32_t>::Create(6);
    // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way; reversing
    // one would make it face away from the other.
    const int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = order[i];
    auto normals = managed::Array<Vector3>::Create(4);
    for (int32_t i = 0; i < 4; ++i)
        (*normals)[i] = Vector3(0.0f, 0.0f, -1.0f);
    // The vertices are set before the triangles that index them.
    Ref<Mesh> mesh = Mesh::Create();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    mesh->set_normals(normals);
    return mesh;
}

Ref<String> StringUtil::DropLastFourChars(Ref<String> text)
{
    if (!text)
        managed::Throw(managed::New<managed::NullReferenceException>("Object reference not set to an instance of an object"));
    const int32_t length = static_cast<int32_t>(text->GetLength());
    // The length is tested here so that the count passed to Substring cannot be negative. Exactly
    // four characters give an empty text, and "hero.png" gives "hero".
    if (length < 4)
        managed::Throw(managed::New<managed::ArgumentOutOfRangeException>("length"));
    return text->Substring(0, length - 4);
}

void DeclareAtlasUtilities(managed::Image& image)
{
    using S = TPShaders;
    managed::ClassBuilder<S>(image, kSpritesNamespace, "TPShaders", managed::kClassSealed).Members();
    managed::ClassBuilder<TPUtils>(image, kSpritesNamespace, "TPUtils", managed::kClassSealed).Members();
    managed::ClassBuilder<MeshUtil>(image, kSpritesNamespace, "MeshUtil", managed::kClassSealed).Members();
    managed::ClassBuilder<StringUtil>(image, kSpritesNamespace, "StringUtil", managed::kClassSealed).Members();
}

} // namespace Game
