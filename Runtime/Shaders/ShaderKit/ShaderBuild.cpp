/*
 * Builds the runtime form of a shader from its source text. ParseShader parses the text and passes
 * the tree to CreateParsedShader, which makes the default property sheet, then each sub-shader
 * with its passes, and finally resolves the fallback and the dependencies. While passes are built,
 * property names bound in their state go into two places: the pass's own propertyNames and the
 * stateProperties list shared by the whole sub-shader. Errors gather in one ShaderErrors, and
 * shaders found by name go through one dependency list. A sub-shader that cannot be built is left
 * out, and the build yields null only if parsing fails or no sub-shader remains.
 */
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ProgramCreation.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"

namespace ShaderKit
{
namespace
{
// The value sizes a pass's property names add.
constexpr UInt32 kBuildFloatBytes = 4;
constexpr UInt32 kBuildVectorBytes = 16;
// A 4x4 matrix of four-byte floats.
constexpr UInt32 kBuildMatrixBytes = 64;
constexpr UInt32 kBuildTextureBytes = 80;
// UsePass's shader-name part fits 255 characters.
constexpr size_t kBuildUsePassShaderNameMax = 255;

// A bound value keeps only its name, a literal only its value.
FloatVal BuildConvertFloatVal(const FloatVal& parsed)
{
    FloatVal out;
    // An index of -1 marks a literal. A parsed value of 0.5 bound to property 12 becomes value 0
    // with index 12; a literal 0.5 stays 0.5 with index -1.
    if (parsed.propertyIndex != -1)
    {
        out.value = 0.0f;
        out.propertyIndex = parsed.propertyIndex;
    }
    else
    {
        out.value = parsed.value;
        out.propertyIndex = -1;
    }
    return out;
}

FloatVal BuildRegisteredFloatVal(const FloatVal& parsed, dynamic_array<SInt32>& stateProperties,
                                 PassPropertyNames& names)
{
    // Registration can follow unconditionally, because RegisterStateProperty ignores the -1 a
    // literal carries.
    const FloatVal out = BuildConvertFloatVal(parsed);
    RegisterStateProperty(stateProperties, names, out.propertyIndex, kBuildFloatBytes);
    return out;
}

VectorVal BuildRegisteredVectorVal(const VectorVal& parsed, dynamic_array<SInt32>& stateProperties,
                                   PassPropertyNames& names)
{
    const VectorVal out = ConvertVectorVal(parsed);
    RegisterVectorVal(stateProperties, names, out);
    return out;
}

// Fills a property sheet with the defaults declared in the shader's property block and gives it to
// the shader. Names are stored as FastPropertyName indices, the same form the pass state uses, so
// values can be matched without comparing strings.
void BuildDefaultSheet(ParsedShader& shader, const ParserShader& parsed)
{
    PropertySheet* sheet = VELMO_NEW(PropertySheet, kMemShader)();
    for (const ParserProperty& property : parsed.properties)
    {
        const int name = FastPropertyName(property.name.c_str()).index;
        switch (property.type)
        {
        case ParserProperty::kColor:
            // Colors and vectors share the same storage call; the extra AddColorProperty call is
            // what sets a color apart from a plain vector.
            sheet->AddColorProperty(name);
            sheet->SetVector(name, property.defaultValue);
            break;
        case ParserProperty::kVector:
            sheet->SetVector(name, property.defaultValue);
            break;
        case ParserProperty::kFloat:
        case ParserProperty::kRange:
            // Floats and ranges use only the first component of the default; a range's limits are
            // not stored in the sheet.
            sheet->SetFloat(name, property.defaultValue[0]);
            break;
        case ParserProperty::kTexture:
        {
            TexEnv& texEnv = *sheet->GetOrCreateTextureProperty(name).texEnv;
            texEnv.dimension = property.textureDimension;
            texEnv.declaredDimension = property.textureDimension;
            // -1 records that no default texture was named.
            texEnv.defaultTextureName =
                property.defaultTextureName.empty() ? -1 : FastPropertyName(property.defaultTextureName.c_str()).index;
            texEnv.SetTexGenMode(property.texGenMode);
            if (!property.textureMatrixName.empty())
            {
                // Naming a matrix also clears the identity flag, so the two fields must change
                // together. Without a name both keep the values the texture entry was created
                // with.
                texEnv.matrixName = FastPropertyName(property.textureMatrixName.c_str()).index;
                texEnv.matrixIsIdentity = false;
            }
            break;
        }
        default:
            break;
        }
    }
    shader.SetDefaults(sheet);
}

// Appends the passes a UsePass names; false when it brought none (the text
// cannot be split, the shader or the pass is not found).
bool BuildResolveUsePass(SubShader& subShader, const EngineString& text, ShaderDependencyList& dependencies,
                         bool baked, ShaderErrors& errors)
{
    // The last slash splits the text, since shader names may contain slashes themselves:
    // "Custom/Glow/BASE" has it at 11, giving shader "Custom/Glow" and the four-character pass
    // "BASE". Text without a slash, or with its only slash at the start, has no shader name and is
    // an error.
    const size_t slash = text.rfind('/');
    if (slash == EngineString::npos || slash == 0)
    {
        errors.AddError(std::string("UsePass: unable to separate shader/passname part in '") + text.c_str() + "'",
                        -1, false, false);
        return false;
    }
    // A shader name too long for any shader finds nothing.
    if (slash > kBuildUsePassShaderNameMax)
        return false;
    const EngineString shaderName(text.c_str(), slash);
    // Points into text rather than copying, so it is valid only during this call.
    const char* passName = text.c_str() + slash + 1;
    const size_t passNameLength = text.size() - slash - 1;
    Shader* shader = FindShaderKitShader(shaderName.c_str(), dependencies, baked);
    // A shader found without a runtime form (unloaded, or carrying no error
    // form) offers no pass.
    const ParsedShader* runtime = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return false;
    dynamic_array<Pass*> found(kMemTempAlloc);
    // Only the first sub-shader of the named shader is searched; a matching pass in a later one is
    // not found.
    runtime->GetSubShader(0).CollectPassesNamed(passName, passNameLength, found);
    for (Pass* pass : found)
        subShader.AddPass(pass);
    return !found.empty();
}
} // namespace

// Records a property name that the pass state reads, with the byte size of its value. Literals
// (-1) and built-in names are skipped.
void RegisterStateProperty(dynamic_array<SInt32>& stateProperties, PassPropertyNames& names, int name, UInt32 size)
{
    if (name == -1 || IsBuiltinName(name))
        return;
    // Done before the duplicate check on purpose: stateProperties is shared by all passes of a
    // sub-shader, while names belongs to one pass. A second pass using the same property finds it
    // in the shared list already but must still enter it in its own names.
    names.Add(name, size);
    if (std::find(stateProperties.begin(), stateProperties.end(), name) == stateProperties.end())
        stateProperties.push_back(name);
}

void RegisterVectorVal(dynamic_array<SInt32>& stateProperties, PassPropertyNames& names, const VectorVal& value)
{
    // A vector bound as a whole is one 16-byte entry and its components are not looked at.
    // Otherwise each component stands alone: with x bound to property 7 and y, z, w literal, only
    // 7 is entered, with 4 bytes.
    if (value.vectorPropertyIndex != -1)
    {
        RegisterStateProperty(stateProperties, names, value.vectorPropertyIndex, kBuildVectorBytes);
        return;
    }
    for (const FloatVal* component : {&value.x, &value.y, &value.z, &value.w})
        RegisterStateProperty(stateProperties, names, component->propertyIndex, kBuildFloatBytes);
}

VectorVal ConvertVectorVal(const VectorVal& parsed)
{
    VectorVal out;
    if (parsed.vectorPropertyIndex != -1)
    {
        out.vectorPropertyIndex = parsed.vectorPropertyIndex;
        return out; // components: literal zeros, no names
    }
    // Each component may be bound or literal on its own, so one vector can mix both.
    out.x = BuildConvertFloatVal(parsed.x);
    out.y = BuildConvertFloatVal(parsed.y);
    out.z = BuildConvertFloatVal(parsed.z);
    out.w = BuildConvertFloatVal(parsed.w);
    return out;
}

void ConvertStencilFace(StencilFaceVal& out, const ParserStencilOperations& parsed)
{
    out.func = BuildConvertFloatVal(parsed.compare);
    out.passOp = BuildConvertFloatVal(parsed.pass);
    out.failOp = BuildConvertFloatVal(parsed.fail);
    out.zFailOp = BuildConvertFloatVal(parsed.zFail);
}

// Fills the runtime state from the parsed one. Values in the depth, blend, raster and stencil
// blocks are only converted, so names bound there enter neither stateProperties nor names. The
// alpha test and stencil references, shininess, the material colors and the fog values are also
// registered. Device states are made last, since they are built from the fields set before them.
void ConvertShaderState(ShaderState& state, const ParserState& parsed, dynamic_array<SInt32>& stateProperties,
                        PassPropertyNames& names)
{
    state.depth.zTest = BuildConvertFloatVal(parsed.zTest);
    state.depth.zWrite = BuildConvertFloatVal(parsed.zWrite);
    state.blend.alphaTestFunc = BuildConvertFloatVal(parsed.alphaTestFunction);
    state.alphaTestRef = BuildRegisteredFloatVal(parsed.alphaTestReference, stateProperties, names);
    state.shininess = BuildRegisteredFloatVal(parsed.shininess, stateProperties, names);
    state.raster.cullMode = BuildConvertFloatVal(parsed.cullMode);
    state.raster.slopeScaledDepthBias = BuildConvertFloatVal(parsed.offsetFactor);
    state.raster.depthBias = BuildConvertFloatVal(parsed.offsetUnits);
    state.lightingOn = parsed.lighting;
    state.blend.alphaToMask = BuildConvertFloatVal(parsed.alphaToMask);
    state.blend.srcBlend = BuildConvertFloatVal(parsed.blendSource);
    state.blend.dstBlend = BuildConvertFloatVal(parsed.blendDestination);
    state.blend.srcBlendAlpha = BuildConvertFloatVal(parsed.blendSourceAlpha);
    state.blend.dstBlendAlpha = BuildConvertFloatVal(parsed.blendDestinationAlpha);
    state.blend.blendOp = BuildConvertFloatVal(parsed.blendOperation);
    state.blend.blendOpAlpha = BuildConvertFloatVal(parsed.blendOperationAlpha);
    state.blend.colorMask = BuildConvertFloatVal(parsed.colorMask);
    state.color = BuildRegisteredVectorVal(parsed.color, stateProperties, names);
    state.diffuse = BuildRegisteredVectorVal(parsed.diffuse, stateProperties, names);
    state.ambient = BuildRegisteredVectorVal(parsed.ambient, stateProperties, names);
    state.specular = BuildRegisteredVectorVal(parsed.specular, stateProperties, names);
    state.emission = BuildRegisteredVectorVal(parsed.emission, stateProperties, names);
    state.separateSpecular = parsed.separateSpecular;
    ConvertStencilFace(state.stencil.faces[kStencilFaceGeneral], parsed.stencilGeneral);
    ConvertStencilFace(state.stencil.faces[kStencilFaceFront], parsed.stencilFront);
    ConvertStencilFace(state.stencil.faces[kStencilFaceBack], parsed.stencilBack);
    state.stencil.readMask = BuildConvertFloatVal(parsed.stencilReadMask);
    state.stencil.writeMask = BuildConvertFloatVal(parsed.stencilWriteMask);
    state.stencilRef = BuildRegisteredFloatVal(parsed.stencilReference, stateProperties, names);
    state.fogStart = BuildRegisteredFloatVal(parsed.fogStart, stateProperties, names);
    state.fogEnd = BuildRegisteredFloatVal(parsed.fogEnd, stateProperties, names);
    state.fogDensity = BuildRegisteredFloatVal(parsed.fogDensity, stateProperties, names);
    state.fogColor = BuildRegisteredVectorVal(parsed.fogColor, stateProperties, names);
    state.fogMode = parsed.fogMode;
    state.colorMaterialMode = parsed.colorMaterial;
    // Key 0's device states, resolved against the global sheet; a build
    // without a device (content tools) makes them at the first apply.
    if (IsGfxDevicePresent())
        state.GetOrCreateDeviceStates(0, nullptr);
}

// Builds a normal pass: state, channels, programs, then texture stages. Names from the state, the
// programs and the stages all gather in pass->propertyNames, while stateProperties receives only
// those from the state and the stages.
Pass* CreatePass(const ParserPass& parsed, ShaderErrors& errors, dynamic_array<SInt32>& stateProperties, Shader* shader)
{
    Pass* pass = Pass::Create(kPassNormal);
    // Must come before the conversions below, which add names; clearing later would lose them.
    pass->propertyNames.Clear();
    ConvertShaderState(pass->state, parsed.state, stateProperties, pass->propertyNames);
    CopyChannelBindings(parsed.state.channels, pass->channels);
    pass->tags = parsed.state.tags;
    pass->name = parsed.state.name;

    for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
    {
        const ParserProgram* parsedProgram = parsed.programs[slot].get();
        if (parsedProgram == nullptr)
            continue;
        // The slot index doubles as the program's shader type. Every program of the pass receives
        // the same GPU program id from the pass state.
        Program* program =
            CreateProgram(*parsedProgram, slot, parsed.state.gpuProgramID, errors, pass->propertyNames);
        if (program == nullptr)
            continue;
        pass->SetProgram(slot, program);
        // CreateProgram returns a reference owned by this function. The pass holds its own through
        // SetProgram, so giving this one up leaves the pass in charge of the program's lifetime.
        program->Release();
    }

    pass->stages.resize_initialized(parsed.textureStages.size(), TextureBinding{});
    for (size_t i = 0; i < parsed.textureStages.size(); ++i)
    {
        const ParserTextureStage& source = parsed.textureStages[i];
        TextureBinding& stage = pass->stages[i];
        // Every field gets a starting value first. The texture, matrix and combiner fields are
        // overwritten below in any case; the constant color fields keep these values when the
        // stage has no constant color, and the dimension stays kTexDimAny.
        stage.textureName = -1;
        stage.textureDimension = kTexDimAny;
        stage.matrixName = -1;
        stage.colorCombiner = 0x01010000;
        stage.alphaCombiner = 0x01050004;
        stage.constantColorName = -1;
        for (int c = 0; c < 4; ++c)
        {
            stage.constantColor[c] = 0.0f;
            stage.constantColorComponentNames[c] = -1;
        }
        stage.hasConstantColor = false;

        stage.textureName = source.textureIndex;
        RegisterStateProperty(stateProperties, pass->propertyNames, source.textureIndex, kBuildTextureBytes);
        stage.matrixName = source.matrixIndex;
        RegisterStateProperty(stateProperties, pass->propertyNames, source.matrixIndex, kBuildMatrixBytes);
        stage.colorCombiner = source.colorCombiner;
        stage.alphaCombiner = source.alphaCombiner;
        if (source.hasConstantColor)
        {
            // The color is split into parallel arrays. With x = 1, y bound to property 9, z = 0
            // and w = 1, the values are 1, 0, 0, 1, the component names -1, 9, -1, -1, and
            // constantColorName is -1. A color bound as a whole sets constantColorName instead and
            // leaves the components at zero without names.
            const VectorVal color = BuildRegisteredVectorVal(source.constantColor, stateProperties, pass->propertyNames);
            stage.constantColorName = color.vectorPropertyIndex;
            const FloatVal* components[4] = {&color.x, &color.y, &color.z, &color.w};
            for (int c = 0; c < 4; ++c)
            {
                stage.constantColor[c] = components[c]->value;
                stage.constantColorComponentNames[c] = components[c]->propertyIndex;
            }
            stage.hasConstantColor = true;
        }
    }
    (void)shader;
    return pass;
}

Pass* CreateGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = Pass::Create(kPassGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    // Without a texture name, grabTextureName keeps what Pass::Create gave it.
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName(parsed.textureName.c_str()).index;
    return pass;
}

// Builds the passes in source order, with UsePass entries replaced in place by the passes they
// name. Returns null when a UsePass brings none.
SubShader* CreateSubShader(const ParserSubShader& parsed, ShaderDependencyList& dependencies, bool baked,
                           ShaderErrors& errors, Shader* shader)
{
    SubShader* subShader = VELMO_NEW(SubShader, kMemShader)();
    // Only a first estimate, because one UsePass can add several passes.
    subShader->passes.reserve(parsed.passes.size());
    for (const std::unique_ptr<ParserBasePass>& basePass : parsed.passes)
    {
        switch (basePass->type)
        {
        case kParserPassNormal:
            // Every normal pass registers into this sub-shader's one list, which is why
            // RegisterStateProperty checks it for duplicates.
            subShader->AddPass(CreatePass(static_cast<const ParserPass&>(*basePass), errors,
                                          subShader->stateProperties, shader));
            break;
        case kParserPassGrab:
            subShader->AddPass(CreateGrabPass(static_cast<const ParserGrabPass&>(*basePass)));
            break;
        case kParserPassUse:
            if (!BuildResolveUsePass(*subShader, static_cast<const ParserUsePass&>(*basePass).name, dependencies,
                                     baked, errors))
            {
                // One unresolved UsePass discards the whole sub-shader, including passes already
                // built, rather than leaving it with a pass missing.
                VELMO_DELETE(subShader, kMemShader);
                return nullptr;
            }
            break;
        default:
            break;
        }
    }
    subShader->tags = parsed.tags;
    subShader->lod = parsed.lod;
    return subShader;
}

ParsedShader* CreateParsedShader(const ParserShader& parsed, ShaderDependencyList& dependencies, bool baked,
                                 ShaderErrors& errors, Shader* shader)
{
    // A baked build uses the list as the caller passed it. Otherwise it is emptied first, before
    // any lookup by UsePass, fallback or dependency receives it.
    if (!baked)
        dependencies.clear();
    ParsedShader* result = VELMO_NEW(ParsedShader, kMemShader)();
    // A shader naming itself as fallback gets an error and an empty fallbackName, so the later
    // resolution has no self-reference to follow. The build goes on and can still succeed.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.AddError(std::string("can't fallback to the same shader name '") + parsed.fallback.c_str() + "'", 0,
                        true, false);
    else
        result->fallbackName = parsed.fallback;
    result->customEditor = parsed.customEditor;
    result->dependencies.reserve(parsed.dependencies.size());
    for (const auto& [name, shaderName] : parsed.dependencies)
        result->dependencies.push_back(ShaderDependency{name, shaderName});
    BuildDefaultSheet(*result, parsed);

    result->subShaders.reserve(parsed.subShaders.size());
    // A null sub-shader is passed over and the remaining ones are still tried, so one failure does
    // not fail the shader.
    for (const std::unique_ptr<ParserSubShader>& parsedSubShader : parsed.subShaders)
        if (SubShader* subShader = CreateSubShader(*parsedSubShader, dependencies, baked, errors, shader))
            result->AddSubShader(subShader);

    // Answers two separate questions: the return value says whether a shader of that name exists,
    // and runtime gives its runtime form. A shader found without such a form returns true with a
    // null runtime.
    const ShaderByNameLookup lookup = [&dependencies, baked](const char* name, const ParsedShader*& runtime) {
        Shader* found = FindShaderKitShader(name, dependencies, baked);
        runtime = found != nullptr ? found->GetShaderKitShader() : nullptr;
        return found != nullptr;
    };
    // Runs after the shader's own sub-shaders are in place, so anything taken from a fallback
    // comes after them.
    result->ResolveFallback(lookup);
    result->ResolveDependencies(lookup);
    return result;
}

ParserShader* ParseShaderSource(const char* text, size_t length, int rendererType, ShaderErrors& errors)
{
    return ParseShaderText(text, length, rendererType, errors);
}

// Parses and builds in one step. The parsed tree goes out through parsed and is not freed here,
// even when the result is null, so the caller must deal with it in both cases. Null means the text
// did not parse, parsing reported errors, or no sub-shader was left.
ParsedShader* ParseShader(const char* text, size_t length, ShaderDependencyList& dependencies, bool baked,
                          ParserShader*& parsed, ShaderErrors& errors, int rendererType, Shader* shader)
{
    errors.ClearNonRuntime();
    parsed = ParseShaderSource(text, length, rendererType, errors);
    if (parsed == nullptr)
        return nullptr;
    // The parser can return a tree and still have reported errors; nothing is built from such a
    // tree. Errors added later, during the build, do not stop the shader by themselves: only the
    // sub-shader count decides.
    if (errors.HasErrors())
        return nullptr;
    ParsedShader* result = CreateParsedShader(*parsed, dependencies, baked, errors, shader);
    if (result->GetSubShaderCount() > 0)
        return result;
    // A shader that turned its fallback off gets no message when nothing can run, but the result
    // is still null.
    if (!parsed->fallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true, false);
    VELMO_DELETE(result, kMemShader);
    return nullptr;
}
} // namespace ShaderKit
