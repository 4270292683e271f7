/*
 * Turns a parsed shader tree into indented text, one item to a line. DumpParserShader creates a
 * writer and calls WriteShader, which walks down through properties, subshaders, passes, state and
 * programs and hands each level a larger depth. The static helpers only build pieces of text. The
 * Write and Field methods pass those pieces to Line, the one place that appends to the shared
 * string, so the order of calls is the order of the output. Pass state is printed as a difference
 * from a default-constructed state, so a missing state line means the field has its default.
 */
#include "Runtime/Shaders/Parser/ParserShaderDump.h"
#include <algorithm>
#include <utility>
#include <vector>
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"

namespace ShaderKit
{
namespace
{
// Appends the lines of one tree; depth is the indent of the next line.
class ParserDumpWriter
{
public:
    // Grows only through Line. DumpParserShader moves it out at the end, so a writer serves for
    // one dump.
    std::string out;

    // Two spaces per level, so depth 2 indents by four. The depth must not be negative: the cast
    // to size_t would turn it into an enormous count.
    void Line(int depth, const std::string& text)
    {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += text;
        out += '\n';
    }

    // Escapes the text so that it stays on one line in printable ASCII, whatever bytes it holds.
    // Quotes and backslashes are escaped too, so the end of a quoted text can always be told from
    // its content.
    static std::string Quote(const std::string& text)
    {
        std::string quoted = "\"";
        for (const char c : text)
        {
            // Where char is signed, bytes from 0x80 up are negative and would print in hex as
            // FFFFFFC3 instead of C3. With the cast, the UTF-8 bytes C3 A9 come out as \xC3\xA9.
            const unsigned char byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\')
                quoted += std::string("\\") + c;
            else if (c == '\n')
                quoted += "\\n";
            else if (c == '\r')
                quoted += "\\r";
            else if (c == '\t')
                quoted += "\\t";
            else if (byte < 0x20 || byte >= 0x7F)
                quoted += FormatString("\\x%02X", byte);
            else
                quoted += c;
        }
        return quoted + "\"";
    }

    // Nine significant digits are enough to tell any two 32-bit floats apart: 0.1f prints as
    // 0.100000001, while 1.0f stays 1.
    static std::string Number(float value) { return FormatString("%.9g", value); }

    // The brackets set a value read from a property apart from a literal number. Float and Vector
    // treat index -1 as no property and test for it before calling this.
    static std::string PropertyName(int index) { return std::string("[") + FastPropertyName::GetName(index) + "]"; }

    // A property index wins over the literal, which is then not shown.
    static std::string Float(const FloatVal& value)
    {
        return value.propertyIndex != -1 ? PropertyName(value.propertyIndex) : Number(value.value);
    }

    // A property for the whole vector wins. Otherwise each component decides for itself, so
    // literals and properties can mix, as in (1, [_Gloss], 0, 1).
    static std::string Vector(const VectorVal& value)
    {
        if (value.vectorPropertyIndex != -1)
            return PropertyName(value.vectorPropertyIndex);
        return "(" + Float(value.x) + ", " + Float(value.y) + ", " + Float(value.z) + ", " + Float(value.w) + ")";
    }

    // Tags are interned without regard to case and keep the case of their
    // first use anywhere in the process: upper-cased and sorted, they print
    // the same whatever was interned before.
    static std::string TagText(ShaderTag tag)
    {
        // This is a copy, so the upper-casing below leaves the interned name untouched.
        std::string text = GetShaderTagName(tag);
        for (char& c : text)
        {
            // Changes ASCII letters only and does not depend on the locale, unlike toupper.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    }

    static std::string Tags(const ShaderTagMap& tags)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& tag : tags)
            pairs.emplace_back(TagText(tag.first), TagText(tag.second));
        // Sorting must follow the conversion to text, since it is the upper-cased names that have
        // to be in order. Pairs compare by name first, then by value.
        std::sort(pairs.begin(), pairs.end());
        std::string text = "{";
        for (size_t i = 0; i < pairs.size(); ++i)
            text += (i ? ", " : "") + Quote(pairs[i].first) + "=" + Quote(pairs[i].second);
        return text + "}";
    }

    // Lists bound targets as target<-source: source[0] = 0 and source[3] = 2 give {0<-0, 3<-2}.
    // Both masks are printed as well, so bindings that differ only in a mask still look different.
    static std::string Channels(const ParserChannelBindings& bindings)
    {
        std::string text = "{";
        bool first = true;
        for (int target = 0; target < kParserChannelTargetCount; ++target)
        {
            // -1 marks a target without a source. As target 0 may be skipped here, the separator
            // depends on the flag and not on the target number.
            if (bindings.source[target] == -1)
                continue;
            text += FormatString("%s%d<-%d", first ? "" : ", ", target, bindings.source[target]);
            first = false;
        }
        return text + FormatString("} targets 0x%08X sources 0x%08X", bindings.targetMask, bindings.sourceMask);
    }

    // Two NaNs count as equal, otherwise a field whose default is NaN would be printed in every
    // dump. The literals are compared even when both sides name the same property. 0 and -0 are
    // equal, so -0 is left out where the default is 0.
    static bool Same(const FloatVal& a, const FloatVal& b)
    {
        return a.propertyIndex == b.propertyIndex && (a.value == b.value || (a.value != a.value && b.value != b.value));
    }
    // The components count even when both sides read the same property for the whole vector.
    static bool Same(const VectorVal& a, const VectorVal& b)
    {
        return a.vectorPropertyIndex == b.vectorPropertyIndex && Same(a.x, b.x) && Same(a.y, b.y) &&
               Same(a.z, b.z) && Same(a.w, b.w);
    }
    static bool Same(const ParserChannelBindings& a, const ParserChannelBindings& b)
    {
        return a.targetMask == b.targetMask && a.sourceMask == b.sourceMask &&
               std::equal(a.source, a.source + kParserChannelTargetCount, b.source);
    }

    // The test covers the property index as well as the number, so a field bound to a property its
    // base does not use is printed even if its literal equals the default.
    void FloatField(int depth, const char* name, const FloatVal& value, const FloatVal& base)
    {
        if (!Same(value, base))
            Line(depth, std::string(name) + " " + Float(value));
    }
    void VectorField(int depth, const char* name, const VectorVal& value, const VectorVal& base)
    {
        if (!Same(value, base))
            Line(depth, std::string(name) + " " + Vector(value));
    }
    void IntField(int depth, const char* name, int value, int base)
    {
        if (value != base)
            Line(depth, FormatString("%s %d", name, value));
    }
    void StencilFields(int depth, const char* face, const ParserStencilOperations& value,
                       const ParserStencilOperations& base)
    {
        const std::string prefix = std::string("stencil ") + face + " ";
        // The temporary string behind c_str() lives until the call returns, which is long enough
        // because FloatField copies the name. A line reads, for example, stencil front zFail 3.
        FloatField(depth, (prefix + "pass").c_str(), value.pass, base.pass);
        FloatField(depth, (prefix + "fail").c_str(), value.fail, base.fail);
        FloatField(depth, (prefix + "zFail").c_str(), value.zFail, base.zFail);
        FloatField(depth, (prefix + "compare").c_str(), value.compare, base.compare);
    }

    // The fields that differ from the default state, in declaration order.
    void WriteState(int depth, const ParserState& state)
    {
        // The reference for every comparison below. Changing a default in ParserState changes
        // which lines appear, and a field added there stays out of the dump until it gets a line
        // here.
        const ParserState base;
        if (state.name != base.name)
            Line(depth, "name " + Quote(state.name));
        FloatField(depth, "zTest", state.zTest, base.zTest);
        FloatField(depth, "zWrite", state.zWrite, base.zWrite);
        FloatField(depth, "alphaTestFunction", state.alphaTestFunction, base.alphaTestFunction);
        FloatField(depth, "alphaTestReference", state.alphaTestReference, base.alphaTestReference);
        FloatField(depth, "shininess", state.shininess, base.shininess);
        FloatField(depth, "cullMode", state.cullMode, base.cullMode);
        FloatField(depth, "offsetFactor", state.offsetFactor, base.offsetFactor);
        FloatField(depth, "offsetUnits", state.offsetUnits, base.offsetUnits);
        IntField(depth, "lighting", state.lighting, base.lighting);
        FloatField(depth, "alphaToMask", state.alphaToMask, base.alphaToMask);
        FloatField(depth, "blendSource", state.blendSource, base.blendSource);
        FloatField(depth, "blendDestination", state.blendDestination, base.blendDestination);
        FloatField(depth, "blendSourceAlpha", state.blendSourceAlpha, base.blendSourceAlpha);
        FloatField(depth, "blendDestinationAlpha", state.blendDestinationAlpha, base.blendDestinationAlpha);
        FloatField(depth, "blendOperation", state.blendOperation, base.blendOperation);
        FloatField(depth, "blendOperationAlpha", state.blendOperationAlpha, base.blendOperationAlpha);
        FloatField(depth, "colorMask", state.colorMask, base.colorMask);
        VectorField(depth, "color", state.color, base.color);
        VectorField(depth, "diffuse", state.diffuse, base.diffuse);
        VectorField(depth, "ambient", state.ambient, base.ambient);
        VectorField(depth, "specular", state.specular, base.specular);
        VectorField(depth, "emission", state.emission, base.emission);
        IntField(depth, "separateSpecular", state.separateSpecular, base.separateSpecular);
        StencilFields(depth, "general", state.stencilGeneral, base.stencilGeneral);
        StencilFields(depth, "front", state.stencilFront, base.stencilFront);
        StencilFields(depth, "back", state.stencilBack, base.stencilBack);
        FloatField(depth, "stencilReadMask", state.stencilReadMask, base.stencilReadMask);
        FloatField(depth, "stencilWriteMask", state.stencilWriteMask, base.stencilWriteMask);
        FloatField(depth, "stencilReference", state.stencilReference, base.stencilReference);
        FloatField(depth, "fogStart", state.fogStart, base.fogStart);
        FloatField(depth, "fogEnd", state.fogEnd, base.fogEnd);
        FloatField(depth, "fogDensity", state.fogDensity, base.fogDensity);
        VectorField(depth, "fogColor", state.fogColor, base.fogColor);
        IntField(depth, "fogMode", state.fogMode, base.fogMode);
        IntField(depth, "gpuProgramID", state.gpuProgramID, base.gpuProgramID);
        IntField(depth, "colorMaterial", state.colorMaterial, base.colorMaterial);
        if (!Same(state.channels, base.channels))
            Line(depth, "channels " + Channels(state.channels));
        // Tags are tested for being empty, not compared with the base.
        if (!state.tags.empty())
            Line(depth, "tags " + Tags(state.tags));
        IntField(depth, "lod", state.lod, base.lod);
    }

    // The texture and both combiners are printed for every stage; the matrix and the constant
    // colour only when the stage has them.
    void WriteStage(int depth, const ParserTextureStage& stage)
    {
        Line(depth, "SetTexture " + PropertyName(stage.textureIndex));
        if (stage.matrixIndex != -1)
            Line(depth + 1, "matrix " + PropertyName(stage.matrixIndex));
        Line(depth + 1, FormatString("combine 0x%08X, 0x%08X", stage.colorCombiner, stage.alphaCombiner));
        if (stage.hasConstantColor)
            Line(depth + 1, "constantColor " + Vector(stage.constantColor));
    }

    // The program text is quoted into the header line, so source of many lines still takes up a
    // single line of the dump.
    void WriteSubProgram(int depth, const ParserSubProgram& sub)
    {
        Line(depth, "SubProgram " + Quote(sub.text));
        if (!Same(sub.channels, ParserChannelBindings()))
            Line(depth + 1, "channels " + Channels(sub.channels));
        // The cast makes the argument match the %llX format whatever integer type the mask has. A
        // mask of 0 means no keywords and prints nothing.
        if (sub.keywordMask.GetMask() != 0)
            Line(depth + 1, FormatString("keywords 0x%016llX", static_cast<unsigned long long>(sub.keywordMask.GetMask())));
        WriteValueParameters(depth + 1, sub.valueParameters);
        WriteMatrixParameters(depth + 1, sub.matrixParameters);
        for (const ParserTextureParameter& p : sub.textureParameters)
            Line(depth + 1, FormatString("texture %s unit %d sampler %d dimension %d", Quote(p.name).c_str(), p.unit,
                                         p.samplerUnit, p.dimension));
        for (const ParserBufferParameter& p : sub.bufferParameters)
            Line(depth + 1, FormatString("buffer %s index %d", Quote(p.name).c_str(), p.index));
        for (const ParserConstantBuffer& buffer : sub.constantBuffers)
        {
            Line(depth + 1, FormatString("constantBuffer %s size %d", Quote(buffer.name).c_str(), buffer.size));
            // One level deeper than the sub-program's own parameters. Both use the same line
            // format, so only the indent shows which values belong to the buffer.
            WriteValueParameters(depth + 2, buffer.valueParameters);
            WriteMatrixParameters(depth + 2, buffer.matrixParameters);
        }
        for (const ParserConstantBufferBinding& binding : sub.constantBufferBindings)
            Line(depth + 1, FormatString("bindConstantBuffer %s index %d", Quote(binding.name).c_str(), binding.index));
    }

    void WriteValueParameters(int depth, const std::vector<ParserValueParameter>& parameters)
    {
        for (const ParserValueParameter& p : parameters)
            Line(depth, FormatString("value %s type %d index %d count %d", Quote(p.name).c_str(), p.type, p.index,
                                     p.componentCount));
    }

    void WriteMatrixParameters(int depth, const std::vector<ParserMatrixParameter>& parameters)
    {
        for (const ParserMatrixParameter& p : parameters)
            Line(depth, FormatString("matrix %s index %d rows %d", Quote(p.name).c_str(), p.index, p.rowCount));
    }

    // The type field selects the cast, so it must agree with the object's real class.
    void WritePass(int depth, const ParserBasePass& base)
    {
        if (base.type == kParserPassUse)
        {
            Line(depth, "UsePass " + Quote(static_cast<const ParserUsePass&>(base).name));
            return;
        }
        if (base.type == kParserPassGrab)
        {
            const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(base);
            Line(depth, "GrabPass name " + Quote(grab.name) + " texture " + Quote(grab.textureName) + " tags " +
                            Tags(grab.tags));
            return;
        }
        // Every type other than use and grab is taken to be a ParserPass; a new kind of pass needs
        // its own branch before this cast.
        const ParserPass& pass = static_cast<const ParserPass&>(base);
        Line(depth, "Pass");
        WriteState(depth + 1, pass.state);
        for (const ParserTextureStage& stage : pass.textureStages)
            WriteStage(depth + 1, stage);
        // Indexed by slot, so the order must follow the program slots. If the slot count grows
        // without a name added here, the new entry is a null pointer, which must not be appended
        // to a string.
        static const char* const kSlotNames[kParserProgramSlotCount] = {"", "vp", "fp", "gp", "hp", "dp"};
        for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
        {
            // An empty slot prints nothing, while a program without sub-programs still gets its
            // Program line.
            if (pass.programs[slot] == nullptr)
                continue;
            Line(depth + 1, std::string("Program ") + kSlotNames[slot]);
            for (const auto& sub : pass.programs[slot]->subPrograms)
                WriteSubProgram(depth + 2, *sub);
        }
    }

    void WriteProperty(int depth, const ParserProperty& p)
    {
        std::string line = FormatString("%s %s type %d flags %d", p.name.c_str(), Quote(p.description).c_str(), p.type,
                                        p.flags);
        for (const EngineString& attribute : p.attributes)
            line += " [" + attribute + "]";
        Line(depth, line);
        // All four numbers are printed for every property type, including those that use fewer.
        Line(depth + 1, "default (" + Number(p.defaultValue[0]) + ", " + Number(p.defaultValue[1]) + ", " +
                            Number(p.defaultValue[2]) + ", " + Number(p.defaultValue[3]) + ")");
        if (p.type == ParserProperty::kTexture)
            Line(depth + 1, FormatString("texture %s matrix %s dimension %d texGen %d",
                                         Quote(p.defaultTextureName).c_str(), Quote(p.textureMatrixName).c_str(),
                                         p.textureDimension, p.texGenMode));
    }

    // Properties, subshaders and passes keep the order they have in the tree, so reordering them
    // changes the dump.
    void WriteShader(const ParserShader& shader)
    {
        Line(0, "Shader " + Quote(shader.name));
        if (!shader.fallback.empty())
            Line(1, "fallback " + Quote(shader.fallback));
        // Tested apart from the fallback name, so both lines appear if both are set.
        if (shader.fallbackOff)
            Line(1, "fallback off");
        if (!shader.customEditor.empty())
            Line(1, "customEditor " + Quote(shader.customEditor));
        for (const auto& dependency : shader.dependencies)
            Line(1, "dependency " + Quote(dependency.first) + " = " + Quote(dependency.second));
        for (const ParserProperty& property : shader.properties)
            WriteProperty(1, property);
        // Subshaders, passes and sub-programs are dereferenced without a test, so the tree must
        // hold no null entries in these lists.
        for (const auto& sub : shader.subShaders)
        {
            Line(1, FormatString("SubShader lod %d tags ", sub->lod) + Tags(sub->tags));
            for (const auto& pass : sub->passes)
                WritePass(2, *pass);
        }
    }
};
} // namespace

std::string DumpParserShader(const ParserShader& shader)
{
    ParserDumpWriter writer;
    writer.WriteShader(shader);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // text would be copied.
    return std::move(writer.out);
}
} // namespace ShaderKit
