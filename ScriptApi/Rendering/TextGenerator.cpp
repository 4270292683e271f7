#include "ScriptApi/Rendering/TextGenerator.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

void DeclareTextGenerator(managed::Image& image)
{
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
