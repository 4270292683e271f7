/*
 * Builds the object tree of one parsed shader: constructors set the default render state, and free
 * functions append properties, channel bindings and parameter records to the object the caller
 * passes in. The order of calls places some records: value and matrix parameters land in the
 * constant buffer added last, or in the subprogram itself when it has none. A channel binding is
 * kept as an array entry plus bits in two masks, which change together. Refused channel pairs go
 * to the caller's error list, while property and parameter values are stored as given.
 */
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

namespace ShaderKit
{
namespace
{
// Sets only the literal; the property index keeps its unbound default.
FloatVal ParserConstant(float value)
{
    FloatVal v;
    v.value = value;
    return v;
}

// Stores the index of the property name instead of a number, so the value is resolved when the
// shader is applied.
FloatVal ParserBoundFloat(const char* propertyName)
{
    FloatVal v;
    v.propertyIndex = FastPropertyName(propertyName).index;
    return v;
}

// Only compare needs a value, 8 for always; the other three operations keep their default 0, which
// is keep.
ParserStencilOperations ParserDefaultStencilOperations()
{
    ParserStencilOperations ops;
    ops.compare = ParserConstant(8.0f);
    return ops;
}

// The returned reference points into the vector, so callers must finish with it before the next
// append, which may move the elements.
ParserProperty& ParserAppendProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                                     int type, const std::vector<EngineString>& attributes)
{
    shader.properties.emplace_back(name, description, type, attributes);
    return shader.properties.back();
}

// Bits of numbers 32 and above do not exist in the 32-bit masks.
UInt32 ParserChannelBit(int number) { return number >= 0 && number < 32 ? 1u << number : 0u; }
} // namespace

ParserChannelBindings::ParserChannelBindings()
{
    for (SInt32& entry : source)
        entry = -1;
}

// Fields not listed here keep the default of their type or of the header. Depth test 4 is
// less-or-equal, cull mode 2 is back, and colour mask 15 is 8 + 4 + 2 + 1, all four components.
ParserState::ParserState()
    : zTest(ParserConstant(4.0f))
    , zWrite(ParserConstant(1.0f))
    , cullMode(ParserConstant(2.0f))
    , blendSource(ParserConstant(1.0f))
    , blendSourceAlpha(ParserConstant(1.0f))
    , colorMask(ParserConstant(15.0f))
    , color(MakeVectorVal(0.0f, 0.0f, 0.0f, 1.0f))
    , diffuse(MakeVectorVal(0.0f, 0.0f, 0.0f, 1.0f))
    , ambient(MakeVectorVal(0.0f, 0.0f, 0.0f, 1.0f))
    , specular(MakeVectorVal(0.0f, 0.0f, 0.0f, 1.0f))
    , emission(MakeVectorVal(0.0f, 0.0f, 0.0f, 1.0f))
    , stencilGeneral(ParserDefaultStencilOperations())
    , stencilFront(ParserDefaultStencilOperations())
    , stencilBack(ParserDefaultStencilOperations())
    , stencilReadMask(ParserConstant(255.0f))
    , stencilWriteMask(ParserConstant(255.0f))
    , fogStart(ParserBoundFloat("velmo_FogStart"))
    , fogEnd(ParserBoundFloat("velmo_FogEnd"))
    , fogDensity(ParserBoundFloat("velmo_FogDensity"))
{
    // Fog colour is bound as one whole vector through its own index, not component by component
    // like a float.
    fogColor.vectorPropertyIndex = FastPropertyName("velmo_FogColor").index;
}

ParserBasePass::~ParserBasePass() = default;

ParserProgram::ParserProgram() = default;
// The header only forward-declares ParserSubProgram ahead of ParserProgram; defined here, the
// destructor sees the complete type that unique_ptr needs to delete it.
ParserProgram::~ParserProgram() = default;

// The pass takes its own copy, so later changes to the grammar's state stack do not reach it.
ParserPass::ParserPass(const ParserState& passState) : ParserBasePass(kParserPassNormal), state(passState) {}
ParserPass::~ParserPass() = default;
ParserUsePass::~ParserUsePass() = default;
ParserGrabPass::~ParserGrabPass() = default;

ParserSubShader::ParserSubShader() = default;
ParserSubShader::~ParserSubShader() = default;

ParserTextureDefault::ParserTextureDefault() = default;

ParserProperty::ParserProperty(const EngineString& propertyName, const EngineString& propertyDescription,
                               int propertyType, const std::vector<EngineString>& propertyAttributes)
    : name(propertyName)
    , description(propertyDescription)
    , type(propertyType)
{
    attributes.reserve(propertyAttributes.size());
    for (const EngineString& attribute : propertyAttributes)
    {
        // The two flag names are consumed and do not stay in the list: "HideInInspector" followed
        // by "Foo" gives flags 1 and the single attribute "Foo". Repeating a flag name changes
        // nothing.
        if (StrICmp(attribute.c_str(), "HideInInspector") == 0)
            flags |= kHideInInspector;
        else if (StrICmp(attribute.c_str(), "PerRendererData") == 0)
            flags |= kPerRendererData;
        else
            attributes.push_back(attribute);
    }
}

ParserShader::ParserShader() = default;
ParserShader::~ParserShader() = default;

namespace
{
// Colours and vectors: four default values.
void ParserAppendFourValueProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                                   int type, const std::vector<EngineString>& attributes, float x, float y, float z,
                                   float w)
{
    ParserProperty& property = ParserAppendProperty(shader, name, description, type, attributes);
    property.defaultValue[0] = x;
    property.defaultValue[1] = y;
    property.defaultValue[2] = z;
    property.defaultValue[3] = w;
}
} // namespace

void AddFloatProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                      const std::vector<EngineString>& attributes, float value)
{
    ParserProperty& property = ParserAppendProperty(shader, name, description, ParserProperty::kFloat, attributes);
    // The other three slots stay 0.
    property.defaultValue[0] = value;
}

void AddVectorProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                       const std::vector<EngineString>& attributes, float x, float y, float z, float w)
{
    ParserAppendFourValueProperty(shader, name, description, ParserProperty::kVector, attributes, x, y, z, w);
}

void AddColorProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                      const std::vector<EngineString>& attributes, float r, float g, float b, float a)
{
    ParserAppendFourValueProperty(shader, name, description, ParserProperty::kColor, attributes, r, g, b, a);
}

void AddRangeProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                      const std::vector<EngineString>& attributes, float value, float minimum, float maximum)
{
    ParserProperty& property = ParserAppendProperty(shader, name, description, ParserProperty::kRange, attributes);
    // The value comes first, then the limits: value 0.5 in a range of 0 to 2 is stored as 0.5, 0,
    // 2, 0. It is not clamped to the limits here.
    property.defaultValue[0] = value;
    property.defaultValue[1] = minimum;
    property.defaultValue[2] = maximum;
}

void AddTextureProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                        const std::vector<EngineString>& attributes, const ParserTextureDefault& textureDefault)
{
    ParserProperty& property = ParserAppendProperty(shader, name, description, ParserProperty::kTexture, attributes);
    property.textureMatrixName = textureDefault.matrixName;
    property.defaultTextureName = textureDefault.defaultTextureName;
    property.textureDimension = textureDefault.dimension;
    property.texGenMode = textureDefault.texGenMode;
}

bool ValidateChannelBinding(int source, int target, ShaderErrors& errors)
{
    // An unknown channel name arrives as -1; it is no channel for any target.
    bool valid = false;
    if (source >= 0 && source <= 5)
    {
        // Target 0 and the attributes 13 to 28 accept any of the six channels; the branches below
        // cover the fixed-function targets. Normal to normal (1 to 3) passes, but normal to a
        // texture coordinate (1 to 4) matches no branch and is reported.
        if (target == 0 || (target >= 13 && target <= 28))
            valid = true;
        else if ((source == 0 && target == 1) || (source == 1 && target == 3) || (source == 2 && target == 2))
            valid = true;
        else if (source >= 3 && target >= 4 && target <= 12)
            valid = true;
    }
    if (!valid)
        errors.AddError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false, false);
    return valid;
}

// Returns used bindings to the state the constructor gives.
void ResetChannelBindings(ParserChannelBindings& bindings)
{
    for (SInt32& entry : bindings.source)
        entry = -1;
    bindings.targetMask = 0;
    bindings.sourceMask = 0;
}

void AddChannelBinding(ParserChannelBindings& bindings, int source, int target, bool check, ShaderErrors& errors)
{
    if (check && !ValidateChannelBinding(source, target, errors))
        return;
    // Needed even after validation is skipped: a target outside the array would write out of
    // bounds, and a negative source would look unbound.
    if (source < 0 || target < 0 || target >= kParserChannelTargetCount)
        return;
    // Target 0 has no entry to fill and only marks the channel as used below. For source 3 and
    // target 5, entry 5 becomes 3, the target mask gains bit 5 (0x20) and the source mask gains
    // bit 3 (0x8).
    if (target != 0)
    {
        bindings.source[target] = source;
        bindings.targetMask |= ParserChannelBit(target);
    }
    bindings.sourceMask |= ParserChannelBit(source);
}

// Where both sides bind a target, the source's channel wins; targets unbound in the source keep
// what the destination had. No validation is done, as the entries were accepted when first added.
void MergeChannelBindings(ParserChannelBindings& destination, const ParserChannelBindings& source)
{
    for (int target = 0; target < kParserChannelTargetCount; ++target)
    {
        const int channel = source.source[target];
        if (channel < 0)
            continue;
        if (target != 0)
        {
            destination.source[target] = channel;
            destination.targetMask |= ParserChannelBit(target);
        }
        destination.sourceMask |= ParserChannelBit(channel);
    }
}

void SetKeywords(ParserSubProgram& subProgram, const std::vector<EngineString>& keywords)
{
    // Starts from an empty set so that a second call replaces the earlier keywords instead of
    // adding to them.
    subProgram.keywordMask = ShaderKeywordSet();
    for (const EngineString& keyword : keywords)
        subProgram.keywordMask.Enable(ShaderKeywordRegistry::GetKeywordIndex(keyword.c_str()));
}

// From this call on, value and matrix parameters go into this buffer until another is added, so it
// must come before the parameters that belong to it.
void AddConstantBuffer(ParserSubProgram& subProgram, const EngineString& name, int size)
{
    subProgram.constantBuffers.push_back(ParserConstantBuffer{name, {}, {}, size});
}

// Records only the name and slot; it neither looks up the buffer nor changes which one receives
// parameters.
void BindConstantBuffer(ParserSubProgram& subProgram, const EngineString& name, int bindIndex)
{
    subProgram.constantBufferBindings.push_back(ParserConstantBufferBinding{name, bindIndex});
}

void AddValueParameter(ParserSubProgram& subProgram, int type, int index, int count, const EngineString& name)
{
    std::vector<ParserValueParameter>& list = subProgram.constantBuffers.empty()
                                                  ? subProgram.valueParameters
                                                  : subProgram.constantBuffers.back().valueParameters;
    // Fields are filled by position and the last three share one type, so reordering them in the
    // struct would still compile but swap their values.
    list.push_back(ParserValueParameter{name, type, index, count});
}

void AddMatrixParameter(ParserSubProgram& subProgram, int index, const EngineString& name, int rows)
{
    // Chooses the list by the same rule as value parameters, so both kinds stay with the same
    // buffer.
    std::vector<ParserMatrixParameter>& list = subProgram.constantBuffers.empty()
                                                   ? subProgram.matrixParameters
                                                   : subProgram.constantBuffers.back().matrixParameters;
    list.push_back(ParserMatrixParameter{name, index, rows});
}

void AddTextureParameter(ParserSubProgram& subProgram, int unit, const EngineString& name, int dimension,
                         int samplerUnit)
{
    // Textures go to the subprogram's own list even while a constant buffer exists. The record
    // holds the sampler unit before the dimension, the reverse of this function's arguments.
    subProgram.textureParameters.push_back(ParserTextureParameter{name, unit, samplerUnit, dimension});
}

void AddBufferParameter(ParserSubProgram& subProgram, int index, const EngineString& name)
{
    // Buffers also bypass the constant buffers and belong to the subprogram directly.
    subProgram.bufferParameters.push_back(ParserBufferParameter{name, index});
}
} // namespace ShaderKit
