#include "ScriptApi/Rendering/Text.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

void DeclareText(managed::Image& image)
{
    ClassBuilder<Font>(image, kNs, "Font", managed::kClassSealed)
        .Parent<VelmoEngine::Object>()
        .Method<&Font::InvokeFontTextureRebuildCallback_Internal>("InvokeFontTextureRebuildCallback_Internal");
    ClassBuilder<CharacterInfo>(image, kNs, "CharacterInfo")
        .Field<&CharacterInfo::index>("index", managed::kFieldPublic)
        .Field<&CharacterInfo::uv>("uv", managed::kFieldPublic)
        .Field<&CharacterInfo::vert>("vert", managed::kFieldPublic)
        .Field<&CharacterInfo::width>("width", managed::kFieldPublic)
        .Field<&CharacterInfo::size>("size", managed::kFieldPublic)
        .Field<&CharacterInfo::style>("style", managed::kFieldPublic)
        .Field<&CharacterInfo::flipped>("flipped", managed::kFieldPublic);
}

} // namespace VelmoEngine
