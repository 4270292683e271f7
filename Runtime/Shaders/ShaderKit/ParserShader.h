#pragma once
// The parsed form of one shader text: what the grammar builds and the shader
// build reads, then destroys. Each object owns what hangs below it (a shader
// its subshaders, a subshader its passes, a pass its programs, a program its
// subprograms). Render-state values are FloatVal / VectorVal: a literal or a
// reference to a material property, resolved when the shader is applied.
// Also the building operations the grammar's actions call. Main thread only.
#include <memory>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Textures/PropertyBoundDeviceState.h"

class ShaderErrors;

namespace ShaderKit
{
// A constant VectorVal (vector index and every component unbound).
inline VectorVal MakeVectorVal(float x, float y, float z, float w)
{
    VectorVal v;
    v.x.value = x;
    v.y.value = y;
    v.z.value = z;
    v.w.value = w;
    return v;
}

enum : int
{
    // Target components: 0 none, 1 vertex, 2 colour, 3 normal, 4 texture
    // coordinate, 5-12 texture coordinates 0-7, 13-28 attributes 0-15.
    kParserChannelTargetCount = 29,
};

// Which vertex channel (0 vertex, 1 normal, 2 colour, 3-4 texture
// coordinates, 5 tangent) feeds which target component. Fresh: all unbound.
struct ParserChannelBindings
{
    SInt32 source[kParserChannelTargetCount]; // channel per target, -1 unbound; entry 0 never set
    UInt32 targetMask = 0;                    // bit t: target t bound
    UInt32 sourceMask = 0;                    // bit s: channel s feeds some target

    ParserChannelBindings();
};

// One face's stencil operations; values as the scanner's tables number them.
struct ParserStencilOperations
{
    FloatVal pass;    // 0 keep
    FloatVal fail;    // 0 keep
    FloatVal zFail;   // 0 keep
    FloatVal compare; // 8 always
};

// The inheritable render state; the grammar keeps a stack of them. The
// constructor gives the default state at the stack's bottom (the fog values
// bound to the global fog properties, fog mode -1: the global setting).
struct ParserState
{
    ParserState();

    EngineString name;
    FloatVal zTest;              // compare function, 4 LEqual (0 no test)
    FloatVal zWrite;             // 1
    FloatVal alphaTestFunction;  // 0
    FloatVal alphaTestReference; // 0
    FloatVal shininess;          // 0
    FloatVal cullMode;           // 0 off, 1 front, 2 back (default)
    FloatVal offsetFactor;
    FloatVal offsetUnits;
    bool lighting = false;
    FloatVal alphaToMask;
    FloatVal blendSource;           // 1 one
    FloatVal blendDestination;      // 0 zero
    FloatVal blendSourceAlpha;      // 1
    FloatVal blendDestinationAlpha; // 0
    FloatVal blendOperation;
    FloatVal blendOperationAlpha;
    FloatVal colorMask; // R 8, G 4, B 2, A 1; 15
    VectorVal color;    // (0, 0, 0, 1)
    VectorVal diffuse;
    VectorVal ambient;
    VectorVal specular;
    VectorVal emission;
    bool separateSpecular = false;
    ParserStencilOperations stencilGeneral;
    ParserStencilOperations stencilFront;
    ParserStencilOperations stencilBack;
    FloatVal stencilReadMask;  // 255
    FloatVal stencilWriteMask; // 255
    FloatVal stencilReference; // 0
    FloatVal fogStart;         // bound to "velmo_FogStart"
    FloatVal fogEnd;           // bound to "velmo_FogEnd"
    FloatVal fogDensity;       // bound to "velmo_FogDensity"
    VectorVal fogColor;        // whole vector bound to "velmo_FogColor"
    SInt32 fogMode = -1;       // -1 global setting, 0-3
    SInt32 gpuProgramID = -1;
    SInt32 colorMaterial = 0; // 0 none, 1 emission, 2 ambient and diffuse
    ParserChannelBindings channels;
    ShaderTagMap tags;
    SInt32 lod = 0;
};

enum ParserPassType : int
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

// Base of the three pass kinds; destroyed through the virtual destructor.
class ParserBasePass
{
public:
    virtual ~ParserBasePass();
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    SInt32 type;

protected:
    explicit ParserBasePass(ParserPassType passType) : type(passType) {}
};

// One fixed-function texture stage. Combiners pack scale (bits 24-31), first
// source (16-23), operation (8-15) and second source (0-7).
struct ParserTextureStage
{
    SInt32 textureIndex = -1; // FastPropertyName index of the texture property
    SInt32 matrixIndex = -1;  // of the texture-matrix property
    UInt32 colorCombiner = 0x01010000; // the texture alone, scale 1
    UInt32 alphaCombiner = 0x01050004; // the same with alpha sources
    VectorVal constantColor;           // (0, 0, 0, 0), unbound
    bool hasConstantColor = false;
};

// Program slots of a pass; slot 0 is never used.
enum ParserProgramSlot : int
{
    kParserProgramVertex = 1,   // "vp"
    kParserProgramFragment = 2, // "fp"
    kParserProgramGeometry = 3, // "gp"
    kParserProgramHull = 4,     // "hp"
    kParserProgramDomain = 5,   // "dp"
    kParserProgramSlotCount = 6,
};

struct ParserSubProgram;

// One "Program" block: its subprograms for this platform, in source order.
struct ParserProgram
{
    ParserProgram();
    ~ParserProgram();
    ParserProgram(const ParserProgram&) = delete;
    ParserProgram& operator=(const ParserProgram&) = delete;

    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

// A normal pass: the state in force at the end of its block, its texture
// stages and its programs.
class ParserPass : public ParserBasePass
{
public:
    // Copies every field of state; no stages, no programs.
    explicit ParserPass(const ParserState& state);
    ~ParserPass() override;

    ParserState state;
    std::vector<ParserTextureStage> textureStages;
    std::unique_ptr<ParserProgram> programs[kParserProgramSlotCount]; // by ParserProgramSlot; null where none
};

// "UsePass": shader name, slash, pass name, as written.
class ParserUsePass : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kParserPassUse) {}
    ~ParserUsePass() override;

    EngineString name;
};

// "GrabPass": takes nothing from the state stack.
class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    ~ParserGrabPass() override;

    EngineString name;        // upper-cased
    EngineString textureName; // empty: the build supplies the default
    ShaderTagMap tags;
};

struct ParserSubShader
{
    ParserSubShader();
    ~ParserSubShader();
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;

    std::vector<std::unique_ptr<ParserBasePass>> passes; // source order
    ShaderTagMap tags;
    SInt32 lod = 0;
};

// A texture property's default, gathered before the property is made.
struct ParserTextureDefault
{
    ParserTextureDefault();

    EngineString matrixName;
    EngineString defaultTextureName;
    SInt32 dimension = 5; // any
    SInt32 texGenMode = 0;
};

// One declared material property.
struct ParserProperty
{
    enum Type : int
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };
    enum Flags : int
    {
        kHideInInspector = 1,
        kPerRendererData = 2,
    };

    // "HideInInspector" and "PerRendererData" (ASCII case ignored) become
    // flags; every other attribute is kept, in order.
    ParserProperty(const EngineString& name, const EngineString& description, int type,
                   const std::vector<EngineString>& attributes);

    EngineString name;
    EngineString description;
    std::vector<EngineString> attributes;
    SInt32 type;
    SInt32 flags = 0;
    // Colour and vector: x, y, z, w; float: [0]; range: value, minimum, maximum.
    float defaultValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EngineString textureMatrixName;
    EngineString defaultTextureName;
    SInt32 textureDimension = 5;
    SInt32 texGenMode = 0;
};

// Parameter records of a compiled subprogram.
enum ParserValueType : int
{
    kParserValueFloat = 0,
    kParserValueInt = 1,
    kParserValueBool = 2,
};
struct ParserValueParameter
{
    EngineString name;
    SInt32 type;
    SInt32 index;
    SInt32 componentCount;
};
struct ParserMatrixParameter
{
    EngineString name;
    SInt32 index;
    SInt32 rowCount;
};
struct ParserTextureParameter
{
    EngineString name;
    SInt32 unit;
    SInt32 samplerUnit;
    SInt32 dimension;
};
struct ParserBufferParameter
{
    EngineString name;
    SInt32 index;
};
struct ParserConstantBuffer
{
    EngineString name;
    std::vector<ParserMatrixParameter> matrixParameters;
    std::vector<ParserValueParameter> valueParameters;
    SInt32 size; // bytes, as written
};
struct ParserConstantBufferBinding
{
    EngineString name;
    SInt32 index;
};

// One "SubProgram" block. Fresh: empty text, unbound channels, no keywords, empty lists.
struct ParserSubProgram
{
    EngineString text;
    ParserChannelBindings channels;
    ShaderKeywordSet keywordMask;
    std::vector<ParserValueParameter> valueParameters;
    std::vector<ParserMatrixParameter> matrixParameters;
    std::vector<ParserTextureParameter> textureParameters;
    std::vector<ParserBufferParameter> bufferParameters;
    // While one exists, new value and matrix parameters go into the last one.
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;
};

// The result of one parse.
struct ParserShader
{
    ParserShader();
    ~ParserShader();
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;

    std::vector<ParserProperty> properties;                     // declaration order
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;   // text order, categories included
    EngineString name;
    EngineString customEditor;
    EngineString fallback; // empty: none
    std::vector<std::pair<EngineString, EngineString>> dependencies; // (name, shader name)
    bool fallbackOff = false; // "Fallback Off"
};

// ---- Building operations (the grammar's actions) ----

// Each appends a property of its type to shader's list (a repeated name
// gives a second entry).
void AddFloatProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                      const std::vector<EngineString>& attributes, float value);
void AddVectorProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                       const std::vector<EngineString>& attributes, float x, float y, float z, float w);
void AddColorProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                      const std::vector<EngineString>& attributes, float r, float g, float b, float a);
void AddRangeProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                      const std::vector<EngineString>& attributes, float value, float minimum, float maximum);
void AddTextureProperty(ParserShader& shader, const EngineString& name, const EngineString& description,
                        const std::vector<EngineString>& attributes, const ParserTextureDefault& textureDefault);

// True for the pairs the fixed-function bindings allow (any source 0-5 to
// target 0 or 13-28; 0 to 1, 1 to 3, 2 to 2; 3-5 to 4-12); otherwise adds
// "Invalid channel binding (%d to %d)" as an error at line 0 and answers false.
bool ValidateChannelBinding(int source, int target, ShaderErrors& errors);
// Every entry unbound, both masks 0.
void ResetChannelBindings(ParserChannelBindings& bindings);
// Binds target to source (check: validated first; refused pairs change
// nothing). Target 0 only marks the source as used. A source below 0 (an
// unknown channel name) or a target outside 0-28 binds nothing.
void AddChannelBinding(ParserChannelBindings& bindings, int source, int target, bool check, ShaderErrors& errors);
// Copies every bound entry of source into destination, with its mask bits.
void MergeChannelBindings(ParserChannelBindings& destination, const ParserChannelBindings& source);

// The subprogram's keyword mask becomes the set of keywords (registered when new).
void SetKeywords(ParserSubProgram& subProgram, const std::vector<EngineString>& keywords);
void AddConstantBuffer(ParserSubProgram& subProgram, const EngineString& name, int size);
void BindConstantBuffer(ParserSubProgram& subProgram, const EngineString& name, int bindIndex);
// Into the last constant buffer while there is one, else the subprogram's own lists.
void AddValueParameter(ParserSubProgram& subProgram, int type, int index, int count, const EngineString& name);
void AddMatrixParameter(ParserSubProgram& subProgram, int index, const EngineString& name, int rows);
void AddTextureParameter(ParserSubProgram& subProgram, int unit, const EngineString& name, int dimension,
                         int samplerUnit);
void AddBufferParameter(ParserSubProgram& subProgram, int index, const EngineString& name);
} // namespace ShaderKit
