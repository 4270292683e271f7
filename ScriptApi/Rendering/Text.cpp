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
    ClassBuilder<TextGenerator>(image, kNs, "TextGenerator", managed::kClassSealed);
    ClassBuilder<UIVertex>(image, kNs, "UIVertex")
        .Field<&UIVertex::position>("position", managed::kFieldPublic)
        .Field<&UIVertex::normal>("normal", managed::kFieldPublic)
        .Field<&UIVertex::color>("color", managed::kFieldPublic)
        .Field<&UIVertex::uv0>("uv0", managed::kFieldPublic)
        .Field<&UIVertex::uv1>("uv1", managed::kFieldPublic)
        .Field<&UIVertex::tangent>("tangent", managed::kFieldPublic);
    ClassBuilder<UICharInfo>(image, kNs, "UICharInfo")
        .Field<&UICharInfo::cursorPos>("cursorPos", managed::kFieldPublic)
        .Field<&UICharInfo::charWidth>("charWidth", managed::kFieldPublic);
    ClassBuilder<UILineInfo>(image, kNs, "UILineInfo")
        .Field<&UILineInfo::startCharIdx>("startCharIdx", managed::kFieldPublic)
        .Field<&UILineInfo::height>("height", managed::kFieldPublic);
}

} // namespace VelmoEngine
