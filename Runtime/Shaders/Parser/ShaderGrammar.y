/* The shader language's grammar: an LALR(1) parser without error recovery
   whose actions build the parse tree. Render state is inherited downward
   (category, subshader, pass) through the context's stack of states. The
   build generates ShaderGrammar.cpp/.h from this file. */

%code top {
#include <climits>
#include <cstring>
// The parse stacks: room for 200 entries, doubled when full up to 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%code requires {
#include <memory>
#include <vector>
#include "Runtime/Shaders/ShaderKit/ParserShader.h"

namespace ShaderKit
{
struct ShaderParseContext;
}

// A value: a constant, or a float property (its FastPropertyName index).
struct ShaderGrammarValue
{
    float value;
    SInt32 propertyIndex;
};
// The four numbers of a property default.
struct ShaderGrammarVector
{
    float values[4];
};
}

%code {
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderKit/ProgramCreation.h"

namespace
{
using namespace ShaderKit;

int shader_yylex(SHADER_YYSTYPE* value, ShaderParseContext* ctx)
{
    return ShaderScanNextToken(value, *ctx);
}

void shader_yyerror(ShaderParseContext* ctx, const char* message)
{
    ShaderParseError(*ctx, message);
}

ParserState& GrammarTop(ShaderParseContext* ctx)
{
    return *ctx->states.back();
}

// The state a material, fog or stencil block copies its fields into.
ParserState& GrammarBelowTop(ShaderParseContext* ctx)
{
    return *ctx->states[ctx->states.size() - 2];
}

void GrammarPushState(ShaderParseContext* ctx)
{
    ctx->states.push_back(new ParserState(GrammarTop(ctx)));
}

void GrammarPopState(ShaderParseContext* ctx)
{
    delete ctx->states.back();
    ctx->states.pop_back();
}

EngineString GrammarTakeText(ShaderParseContext* ctx, char* text)
{
    EngineString result(text);
    ctx->FreeText(text);
    return result;
}

int GrammarTakeProperty(ShaderParseContext* ctx, char* text)
{
    const int index = FastPropertyName(text).index;
    ctx->FreeText(text);
    return index;
}

EngineString GrammarUpperASCII(EngineString text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

ShaderGrammarValue GrammarConstant(float value)
{
    return ShaderGrammarValue{value, -1};
}

FloatVal GrammarFloatVal(const ShaderGrammarValue& value)
{
    FloatVal result;
    result.value = value.value;
    result.propertyIndex = value.propertyIndex;
    return result;
}

FloatVal GrammarConstantVal(float value)
{
    return GrammarFloatVal(GrammarConstant(value));
}

VectorVal* GrammarNewColor(const ShaderGrammarValue& x, const ShaderGrammarValue& y, const ShaderGrammarValue& z,
                           const ShaderGrammarValue& w)
{
    VectorVal* color = new VectorVal();
    color->x = GrammarFloatVal(x);
    color->y = GrammarFloatVal(y);
    color->z = GrammarFloatVal(z);
    color->w = GrammarFloatVal(w);
    return color;
}

ShaderGrammarVector* GrammarNewVector(float x, float y, float z, float w)
{
    return new ShaderGrammarVector{{x, y, z, w}};
}

// Keys already present keep their values.
void GrammarMergeTags(ShaderTagMap& into, const ShaderTagMap& from)
{
    for (const auto& tag : from)
        into.insert(tag);
}

// Numbers used as integers truncate toward zero and saturate.
int GrammarInt(float number)
{
    return FloatToIntSaturated(number);
}

// Numbers that reach the device as units, counts and indices: outside
// [minimum, maximum] the item is refused with an error.
bool GrammarIntInRange(ShaderParseContext* ctx, float number, int minimum, int maximum, int& out)
{
    out = GrammarInt(number);
    if (out >= minimum && out <= maximum)
        return true;
    ShaderParseError(*ctx, "value out of range");
    return false;
}

enum
{
    kGrammarMaxUnit = 15,
    kGrammarMaxCount = 4,
    kGrammarMaxIndex = 65535,
};

void GrammarAddValueParameter(ShaderParseContext* ctx, ParserSubProgram* subProgram, int type, float index,
                              char* name, float count)
{
    EngineString text = GrammarTakeText(ctx, name);
    int indexValue, countValue;
    if (subProgram != nullptr && GrammarIntInRange(ctx, index, 0, kGrammarMaxIndex, indexValue) &&
        GrammarIntInRange(ctx, count, 1, kGrammarMaxCount, countValue))
        AddValueParameter(*subProgram, type, indexValue, countValue, text);
}

void GrammarAddMatrixParameter(ShaderParseContext* ctx, ParserSubProgram* subProgram, float index, char* name,
                               float rows)
{
    EngineString text = GrammarTakeText(ctx, name);
    int indexValue, rowValue;
    if (subProgram != nullptr && GrammarIntInRange(ctx, index, 0, kGrammarMaxIndex, indexValue) &&
        GrammarIntInRange(ctx, rows, 1, kGrammarMaxCount, rowValue))
        AddMatrixParameter(*subProgram, indexValue, text, rowValue);
}

void GrammarAddTextureParameter(ShaderParseContext* ctx, ParserSubProgram* subProgram, float unit, char* name,
                                int dimension, float samplerUnit)
{
    EngineString text = GrammarTakeText(ctx, name);
    int unitValue, samplerValue;
    if (subProgram != nullptr && GrammarIntInRange(ctx, unit, 0, kGrammarMaxUnit, unitValue) &&
        GrammarIntInRange(ctx, samplerUnit, 0, kGrammarMaxUnit, samplerValue))
        AddTextureParameter(*subProgram, unitValue, text, dimension, samplerValue);
}

void GrammarAddBinding(ShaderParseContext* ctx, ParserChannelBindings& bindings, char* source, int target,
                       bool check)
{
    AddChannelBinding(bindings, GetShaderChannelFromName(source), target, check, *ctx->errors);
    ctx->FreeText(source);
}

// scale (bits 24-31), first source (16-23), operation (8-15), second source (0-7).
int GrammarCombiner(int scale, int first, int operation, int second)
{
    return static_cast<int>(static_cast<UInt32>(scale) << 24 | static_cast<UInt32>(first) << 16 |
                            static_cast<UInt32>(operation) << 8 | static_cast<UInt32>(second));
}

int GrammarProgramSlot(const char* kind)
{
    static const char* const kKinds[kParserProgramSlotCount] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
    for (int slot = 1; slot < kParserProgramSlotCount; ++slot)
    {
        if (std::strcmp(kind, kKinds[slot]) == 0)
            return slot;
    }
    return 0;
}

void GrammarAddProgram(ShaderParseContext* ctx, char* kind, ParserProgram* program)
{
    std::unique_ptr<ParserProgram> owned(program);
    const int slot = GrammarProgramSlot(kind);
    if (slot == 0)
        ctx->errors->AddError("Shader program had errors", ctx->line, false, false);
    else if (ctx->insidePass)
    {
        if (ctx->programs[slot] != nullptr)
        {
            ctx->errors->AddError(FormatString("Shader program of type '%s' already exists", kind).c_str(), ctx->line,
                                  false, false);
            delete ctx->programs[slot];
        }
        ctx->programs[slot] = owned.release();
    }
    ctx->FreeText(kind);
}

ParserTextureStage* GrammarNewStage(ShaderParseContext* ctx, char* texture)
{
    ParserTextureStage* stage = new ParserTextureStage();
    stage->textureIndex = GrammarTakeProperty(ctx, texture);
    return stage;
}
} // namespace
}

%define api.pure full
%define api.prefix {shader_yy}
%define api.token.prefix {SHTOK_}
%define lr.type lalr
%param {ShaderKit::ShaderParseContext* ctx}
%token-table
%expect 0

%union {
    float number;
    int enumValue;
    char* text; // from the context's text allocator
    ShaderGrammarValue value;
    ShaderKit::VectorVal* color;
    ShaderGrammarVector* vector;
    ShaderKit::ShaderTagMap* tags;
    std::vector<EngineString>* strings;
    ShaderKit::ParserChannelBindings* bindings;
    ShaderKit::ParserTextureDefault* textureDefault;
    ShaderKit::ParserTextureStage* stage;
    std::vector<ShaderKit::ParserTextureStage>* stages;
    ShaderKit::ParserBasePass* pass;
    ShaderKit::ParserGrabPass* grabPass;
    std::vector<std::unique_ptr<ShaderKit::ParserBasePass>>* passes;
    ShaderKit::ParserProgram* program;
    ShaderKit::ParserSubProgram* subProgram;
    ShaderKit::ParserSubShader* subShader;
}

%token <text> STRING IDENTIFIER BRACKET_NAME
%token <number> NUMBER
%token ON OFF
%token <enumValue> CULL_MODE BLEND_FACTOR BLEND_OP COMPARE_FUNC STENCIL_OP TEXGEN_MODE COLOR_MASK CHANNEL
%token <enumValue> FOG_MODE COMBINER_SOURCE TEXTURE_DIMENSION COLOR_MATERIAL_MODE

%token SHADER PROPERTIES SUBSHADER CATEGORY PASS GRABPASS USEPASS FALLBACK DEPENDENCY CUSTOMEDITOR TAGS LOD NAME
%token PROGRAM SUBPROGRAM GPUPROGRAMID
%token RANGE COLOR VECTOR FLOAT
%token ZTEST ZWRITE ALPHATEST ALPHATOMASK CULL BLEND BLENDOP COLORMASK OFFSET LIGHTING SEPARATESPECULAR
%token COLORMATERIAL MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS FOG STENCIL BINDCHANNELS BIND SETTEXTURE
%token MATRIX KEYWORDS CONSTBUFFER BINDCB SETBUFFER VECTORINT SCALARINT VECTORBOOL SCALARBOOL
%token MODE DENSITY
%token REF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCIL_PASS FAIL ZFAIL PASSFRONT FAILFRONT ZFAILFRONT
%token PASSBACK FAILBACK ZFAILBACK
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN

%type <value> value switch_value compare factor operation stencil_op
%type <color> color
%type <vector> vector
%type <tags> tags
%type <strings> attributes keyword_strings
%type <bindings> binds
%type <textureDefault> texture_options
%type <stage> texture_stage stage_block
%type <stages> texture_stages
%type <pass> pass
%type <grabPass> grab_items
%type <passes> subshader_passes
%type <program> subprograms
%type <subProgram> subprogram subprogram_items
%type <subShader> subshader
%type <enumValue> combiner source scale

/* What an error leaves on the stacks. */
%destructor { ctx->FreeText($$); } <text>
%destructor { delete $$; } <color> <vector> <tags> <strings> <bindings> <textureDefault> <stage> <stages>
%destructor { delete $$; } <pass> <grabPass> <passes> <program> <subProgram> <subShader>

%start shader

%%

shader
    : SHADER STRING
        {
            ctx->shader->name = $2;
            SetCurrentShaderName($2);
        }
      '{' properties items '}'
        { ctx->FreeText($2); }
    ;

/* Properties */

properties
    : %empty
    | PROPERTIES '{' property_list '}'
    ;

property_list
    : %empty
    | property_list property
    ;

property
    : attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vector
        {
            AddColorProperty(*ctx->shader, $2, $4, *$1, $9->values[0], $9->values[1], $9->values[2], $9->values[3]);
            delete $1; ctx->FreeText($2); ctx->FreeText($4); delete $9;
        }
    | attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector
        {
            AddVectorProperty(*ctx->shader, $2, $4, *$1, $9->values[0], $9->values[1], $9->values[2], $9->values[3]);
            delete $1; ctx->FreeText($2); ctx->FreeText($4); delete $9;
        }
    | attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector
        {
            AddVectorProperty(*ctx->shader, $2, $4, *$1, $9->values[0], $9->values[1], $9->values[2], $9->values[3]);
            delete $1; ctx->FreeText($2); ctx->FreeText($4); delete $9;
        }
    | attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            AddFloatProperty(*ctx->shader, $2, $4, *$1, $9);
            delete $1; ctx->FreeText($2); ctx->FreeText($4);
        }
    | attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            AddRangeProperty(*ctx->shader, $2, $4, *$1, $14, $8, $10);
            delete $1; ctx->FreeText($2); ctx->FreeText($4);
        }
    | attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING
        {
            ParserTextureDefault textureDefault;
            textureDefault.defaultTextureName = $9;
            textureDefault.dimension = $6;
            AddTextureProperty(*ctx->shader, $2, $4, *$1, textureDefault);
            delete $1; ctx->FreeText($2); ctx->FreeText($4); ctx->FreeText($9);
        }
    | attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING '{' texture_options '}'
        {
            $11->defaultTextureName = $9;
            $11->dimension = $6;
            AddTextureProperty(*ctx->shader, $2, $4, *$1, *$11);
            delete $1; ctx->FreeText($2); ctx->FreeText($4); ctx->FreeText($9); delete $11;
        }
    ;

attributes
    : %empty
        { $$ = new std::vector<EngineString>(); }
    | attributes BRACKET_NAME
        { $1->push_back(GrammarTakeText(ctx, $2)); $$ = $1; }
    ;

vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$ = GrammarNewVector($2, $4, $6, 1.0f); }
    | '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$ = GrammarNewVector($2, $4, $6, $8); }
    ;

texture_options
    : %empty
        { $$ = new ParserTextureDefault(); }
    | texture_options TEXTURE_DIMENSION
        { $1->dimension = $2; $$ = $1; }
    | texture_options TEXGEN TEXGEN_MODE
        { $1->texGenMode = $3; $$ = $1; }
    | texture_options MATRIX BRACKET_NAME
        { $1->matrixName = GrammarTakeText(ctx, $3); $$ = $1; }
    | texture_options LIGHTMAPMODE
        { $$ = $1; }
    ;

/* Shader items */

items
    : %empty
    | items item
    ;

item
    : category
    | subshader
        { ctx->shader->subShaders.emplace_back($1); }
    | FALLBACK STRING
        { ctx->shader->fallback = GrammarTakeText(ctx, $2); }
    | FALLBACK STRING ',' NUMBER
        { ctx->shader->fallback = GrammarTakeText(ctx, $2); }
    | FALLBACK OFF
        { ctx->shader->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            EngineString name = GrammarTakeText(ctx, $2);
            ctx->shader->dependencies.emplace_back(name, $4);
            ctx->FreeText($4);
        }
    | CUSTOMEDITOR STRING
        { ctx->shader->customEditor = GrammarTakeText(ctx, $2); }
    ;

category
    : CATEGORY '{'
        { GrammarPushState(ctx); }
      state_commands items '}'
        { GrammarPopState(ctx); }
    ;

subshader
    : SUBSHADER '{'
        { GrammarPushState(ctx); }
      subshader_passes '}'
        {
            $$ = new ParserSubShader();
            $$->passes = std::move(*$4);
            delete $4;
            $$->tags = GrammarTop(ctx).tags;
            $$->lod = GrammarTop(ctx).lod;
            GrammarPopState(ctx);
        }
    ;

/* At least one pass; state commands only before a pass. */
subshader_passes
    : state_commands pass
        {
            $$ = new std::vector<std::unique_ptr<ParserBasePass>>();
            $$->emplace_back($2);
        }
    | subshader_passes state_commands pass
        { $1->emplace_back($3); $$ = $1; }
    ;

/* Passes */

pass
    : PASS '{'
        {
            GrammarPushState(ctx);
            for (ParserProgram*& program : ctx->programs)
            {
                delete program;
                program = nullptr;
            }
            ctx->insidePass = true;
        }
      state_commands texture_stages '}'
        {
            ParserPass* pass = new ParserPass(GrammarTop(ctx));
            pass->textureStages = std::move(*$5);
            delete $5;
            for (int slot = 1; slot < kParserProgramSlotCount; ++slot)
            {
                pass->programs[slot].reset(ctx->programs[slot]);
                ctx->programs[slot] = nullptr;
            }
            ctx->insidePass = false;
            GrammarPopState(ctx);
            $$ = pass;
        }
    | USEPASS STRING
        {
            ParserUsePass* pass = new ParserUsePass();
            pass->name = GrammarTakeText(ctx, $2);
            $$ = pass;
        }
    | GRABPASS '{' grab_items '}'
        { $$ = $3; }
    ;

grab_items
    : %empty
        { $$ = new ParserGrabPass(); }
    | grab_items NAME STRING
        { $1->name = GrammarUpperASCII(GrammarTakeText(ctx, $3)); $$ = $1; }
    | grab_items STRING
        { $1->textureName = GrammarTakeText(ctx, $2); $$ = $1; }
    | grab_items TAGS '{' tags '}'
        { GrammarMergeTags($1->tags, *$4); delete $4; $$ = $1; }
    ;

tags
    : %empty
        { $$ = new ShaderTagMap(); }
    | tags IDENTIFIER '=' IDENTIFIER
        {
            const ShaderTag key = GetShaderTag($2);
            (*$1)[key] = GetShaderTag($4);
            ctx->FreeText($2); ctx->FreeText($4);
            $$ = $1;
        }
    | tags STRING '=' STRING
        {
            const ShaderTag key = GetShaderTag($2);
            (*$1)[key] = GetShaderTag($4);
            ctx->FreeText($2); ctx->FreeText($4);
            $$ = $1;
        }
    ;

/* Texture stages */

texture_stages
    : %empty
        { $$ = new std::vector<ParserTextureStage>(); }
    | texture_stages texture_stage
        { $1->push_back(*$2); delete $2; $$ = $1; }
    ;

texture_stage
    : SETTEXTURE BRACKET_NAME
        { $$ = GrammarNewStage(ctx, $2); }
    | stage_block '}'
        { $$ = $1; }
    ;

stage_block
    : SETTEXTURE BRACKET_NAME '{'
        { $$ = GrammarNewStage(ctx, $2); }
    | stage_block CONSTANTCOLOR color
        {
            $1->constantColor = *$3;
            $1->hasConstantColor = true;
            delete $3;
            $$ = $1;
        }
    | stage_block COMBINE combiner
        {
            $1->colorCombiner = static_cast<UInt32>($3);
            $1->alphaCombiner = static_cast<UInt32>($3);
            $$ = $1;
        }
    | stage_block COMBINE combiner ',' combiner
        {
            $1->colorCombiner = static_cast<UInt32>($3);
            $1->alphaCombiner = static_cast<UInt32>($5) | 0x00040004u;
            $$ = $1;
        }
    | stage_block MATRIX BRACKET_NAME
        { $1->matrixIndex = GrammarTakeProperty(ctx, $3); $$ = $1; }
    ;

combiner
    : source scale
        { $$ = GrammarCombiner($2, $1, 0, 0); }
    | source '+' source scale
        { $$ = GrammarCombiner($4, $1, 2, $3); }
    | source '+' '-' source scale
        { $$ = GrammarCombiner($5, $1, 3, $4); }
    | source '-' source scale
        { $$ = GrammarCombiner($4, $1, 4, $3); }
    | source DOT3 source scale
        { $$ = GrammarCombiner($4, $1, 6, $3); }
    | source DOT3RGBA source scale
        { $$ = GrammarCombiner($4, $1, 7, $3); }
    | source LERP '(' source ')' source scale
        { $$ = GrammarCombiner($7, $1, 0x80 + $4, $6); }
    | source '*' source scale
        { $$ = GrammarCombiner($4, $1, 1, $3); }
    | source '*' source '+' source scale
        { $$ = GrammarCombiner($6, $1, 0xA0 + $3, $5); }
    | source '*' source '+' '-' source scale
        { $$ = GrammarCombiner($7, $1, 0xC0 + $3, $6); }
    | source '*' source '-' source scale
        { $$ = GrammarCombiner($6, $1, 0xE0 + $3, $5); }
    ;

source
    : COMBINER_SOURCE
        { $$ = $1; }
    | ONE '-' COMBINER_SOURCE
        { $$ = $3 + 8; }
    ;

scale
    : %empty
        { $$ = 1; }
    | DOUBLE
        { $$ = 2; }
    | QUAD
        { $$ = 4; }
    ;

/* State commands */

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : LOD NUMBER
        { GrammarTop(ctx).lod = GrammarInt($2); }
    | NAME STRING
        { GrammarTop(ctx).name = GrammarUpperASCII(GrammarTakeText(ctx, $2)); }
    | TAGS '{' tags '}'
        { GrammarMergeTags(GrammarTop(ctx).tags, *$3); delete $3; }
    | BINDCHANNELS '{' binds '}'
        { MergeChannelBindings(GrammarTop(ctx).channels, *$3); delete $3; }
    | MATERIAL '{'
        { GrammarPushState(ctx); }
      material_commands '}'
        {
            const ParserState& block = GrammarTop(ctx);
            ParserState& into = GrammarBelowTop(ctx);
            into.diffuse = block.diffuse;
            into.ambient = block.ambient;
            into.specular = block.specular;
            into.emission = block.emission;
            into.shininess = block.shininess;
            GrammarPopState(ctx);
        }
    | FOG '{'
        { GrammarPushState(ctx); }
      fog_commands '}'
        {
            const ParserState& block = GrammarTop(ctx);
            ParserState& into = GrammarBelowTop(ctx);
            into.fogStart = block.fogStart;
            into.fogEnd = block.fogEnd;
            into.fogDensity = block.fogDensity;
            into.fogColor = block.fogColor;
            into.fogMode = block.fogMode;
            GrammarPopState(ctx);
        }
    | STENCIL '{'
        { GrammarPushState(ctx); }
      stencil_commands '}'
        {
            const ParserState& block = GrammarTop(ctx);
            ParserState& into = GrammarBelowTop(ctx);
            into.stencilGeneral = block.stencilGeneral;
            into.stencilFront = block.stencilFront;
            into.stencilBack = block.stencilBack;
            into.stencilReadMask = block.stencilReadMask;
            into.stencilWriteMask = block.stencilWriteMask;
            into.stencilReference = block.stencilReference;
            GrammarPopState(ctx);
        }
    | COLOR color
        { GrammarTop(ctx).color = *$2; delete $2; }
    | LIGHTING ON
        { GrammarTop(ctx).lighting = true; }
    | LIGHTING OFF
        { GrammarTop(ctx).lighting = false; }
    | SEPARATESPECULAR ON
        { GrammarTop(ctx).separateSpecular = true; }
    | SEPARATESPECULAR OFF
        { GrammarTop(ctx).separateSpecular = false; }
    | ALPHATOMASK switch_value
        { GrammarTop(ctx).alphaToMask = GrammarFloatVal($2); }
    | ZWRITE switch_value
        { GrammarTop(ctx).zWrite = GrammarFloatVal($2); }
    | ZTEST compare
        { GrammarTop(ctx).zTest = GrammarFloatVal($2); }
    | ZTEST ON
        { GrammarTop(ctx).zTest = GrammarConstantVal(4.0f); }
    | ZTEST OFF
        { GrammarTop(ctx).zTest = GrammarConstantVal(0.0f); }
    | ALPHATEST compare value
        {
            GrammarTop(ctx).alphaTestFunction = GrammarFloatVal($2);
            GrammarTop(ctx).alphaTestReference = GrammarFloatVal($3);
        }
    | ALPHATEST ON value
        {
            GrammarTop(ctx).alphaTestFunction = GrammarConstantVal(4.0f);
            GrammarTop(ctx).alphaTestReference = GrammarFloatVal($3);
        }
    | ALPHATEST OFF
        { GrammarTop(ctx).alphaTestFunction = GrammarConstantVal(0.0f); }
    | CULL CULL_MODE
        { GrammarTop(ctx).cullMode = GrammarConstantVal(static_cast<float>($2)); }
    | CULL BRACKET_NAME
        { GrammarTop(ctx).cullMode = GrammarFloatVal(ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $2)}); }
    | CULL OFF
        { GrammarTop(ctx).cullMode = GrammarConstantVal(0.0f); }
    | BLEND factor factor
        {
            ParserState& state = GrammarTop(ctx);
            state.blendSource = state.blendSourceAlpha = GrammarFloatVal($2);
            state.blendDestination = state.blendDestinationAlpha = GrammarFloatVal($3);
        }
    | BLEND factor factor ',' factor factor
        {
            ParserState& state = GrammarTop(ctx);
            state.blendSource = GrammarFloatVal($2);
            state.blendDestination = GrammarFloatVal($3);
            state.blendSourceAlpha = GrammarFloatVal($5);
            state.blendDestinationAlpha = GrammarFloatVal($6);
        }
    | BLEND OFF
        {
            ParserState& state = GrammarTop(ctx);
            state.blendSource = state.blendSourceAlpha = GrammarConstantVal(1.0f);
            state.blendDestination = state.blendDestinationAlpha = GrammarConstantVal(0.0f);
        }
    | BLENDOP operation
        { GrammarTop(ctx).blendOperation = GrammarTop(ctx).blendOperationAlpha = GrammarFloatVal($2); }
    | BLENDOP operation ',' operation
        {
            GrammarTop(ctx).blendOperation = GrammarFloatVal($2);
            GrammarTop(ctx).blendOperationAlpha = GrammarFloatVal($4);
        }
    | COLORMASK COLOR_MASK
        { GrammarTop(ctx).colorMask = GrammarConstantVal(static_cast<float>($2)); }
    | COLORMASK BRACKET_NAME
        { GrammarTop(ctx).colorMask = GrammarFloatVal(ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $2)}); }
    | COLORMASK OFF
        { GrammarTop(ctx).colorMask = GrammarConstantVal(0.0f); }
    | COLORMATERIAL COLOR_MATERIAL_MODE
        { GrammarTop(ctx).colorMaterial = $2; }
    | OFFSET value ',' value
        {
            GrammarTop(ctx).offsetFactor = GrammarFloatVal($2);
            GrammarTop(ctx).offsetUnits = GrammarFloatVal($4);
        }
    | GPUPROGRAMID NUMBER
        { GrammarTop(ctx).gpuProgramID = GrammarInt($2); }
    | PROGRAM STRING '{' subprograms '}'
        { GrammarAddProgram(ctx, $2, $4); }
    ;

value
    : NUMBER
        { $$ = GrammarConstant($1); }
    | BRACKET_NAME
        { $$ = ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $1)}; }
    ;

switch_value
    : ON
        { $$ = GrammarConstant(1.0f); }
    | OFF
        { $$ = GrammarConstant(0.0f); }
    | BRACKET_NAME
        { $$ = ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $1)}; }
    ;

compare
    : COMPARE_FUNC
        { $$ = GrammarConstant(static_cast<float>($1)); }
    | BRACKET_NAME
        { $$ = ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $1)}; }
    ;

factor
    : BLEND_FACTOR
        { $$ = GrammarConstant(static_cast<float>($1)); }
    | BRACKET_NAME
        { $$ = ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $1)}; }
    ;

operation
    : BLEND_OP
        { $$ = GrammarConstant(static_cast<float>($1)); }
    | BRACKET_NAME
        { $$ = ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $1)}; }
    ;

stencil_op
    : STENCIL_OP
        { $$ = GrammarConstant(static_cast<float>($1)); }
    | BRACKET_NAME
        { $$ = ShaderGrammarValue{0.0f, GrammarTakeProperty(ctx, $1)}; }
    ;

/* A colour: three or four values (alpha 1), or a whole vector property. */
color
    : '(' value ',' value ',' value ')'
        { $$ = GrammarNewColor($2, $4, $6, GrammarConstant(1.0f)); }
    | '(' value ',' value ',' value ',' value ')'
        { $$ = GrammarNewColor($2, $4, $6, $8); }
    | BRACKET_NAME
        {
            $$ = new VectorVal();
            $$->vectorPropertyIndex = GrammarTakeProperty(ctx, $1);
        }
    ;

binds
    : BIND STRING ',' CHANNEL
        {
            $$ = new ParserChannelBindings();
            GrammarAddBinding(ctx, *$$, $2, $4, true);
        }
    | binds BIND STRING ',' CHANNEL
        { GrammarAddBinding(ctx, *$1, $3, $5, true); $$ = $1; }
    ;

material_commands
    : %empty
    | material_commands material_command
    ;

material_command
    : AMBIENT color
        { GrammarTop(ctx).ambient = *$2; delete $2; }
    | DIFFUSE color
        { GrammarTop(ctx).diffuse = *$2; delete $2; }
    | SPECULAR color
        { GrammarTop(ctx).specular = *$2; delete $2; }
    | EMISSION color
        { GrammarTop(ctx).emission = *$2; delete $2; }
    | SHININESS value
        { GrammarTop(ctx).shininess = GrammarFloatVal($2); }
    ;

fog_commands
    : %empty
    | fog_commands fog_command
    ;

fog_command
    : COLOR color
        { GrammarTop(ctx).fogColor = *$2; delete $2; }
    | MODE FOG_MODE
        { GrammarTop(ctx).fogMode = $2; }
    | DENSITY value
        { GrammarTop(ctx).fogDensity = GrammarFloatVal($2); }
    | RANGE value ',' value
        {
            GrammarTop(ctx).fogStart = GrammarFloatVal($2);
            GrammarTop(ctx).fogEnd = GrammarFloatVal($4);
        }
    ;

stencil_commands
    : %empty
    | stencil_commands stencil_command
    ;

stencil_command
    : REF value
        { GrammarTop(ctx).stencilReference = GrammarFloatVal($2); }
    | READMASK value
        { GrammarTop(ctx).stencilReadMask = GrammarFloatVal($2); }
    | WRITEMASK value
        { GrammarTop(ctx).stencilWriteMask = GrammarFloatVal($2); }
    | COMP compare
        { GrammarTop(ctx).stencilGeneral.compare = GrammarFloatVal($2); }
    | STENCIL_PASS stencil_op
        { GrammarTop(ctx).stencilGeneral.pass = GrammarFloatVal($2); }
    | FAIL stencil_op
        { GrammarTop(ctx).stencilGeneral.fail = GrammarFloatVal($2); }
    | ZFAIL stencil_op
        { GrammarTop(ctx).stencilGeneral.zFail = GrammarFloatVal($2); }
    | COMPFRONT compare
        { GrammarTop(ctx).stencilFront.compare = GrammarFloatVal($2); }
    | PASSFRONT stencil_op
        { GrammarTop(ctx).stencilFront.pass = GrammarFloatVal($2); }
    | FAILFRONT stencil_op
        { GrammarTop(ctx).stencilFront.fail = GrammarFloatVal($2); }
    | ZFAILFRONT stencil_op
        { GrammarTop(ctx).stencilFront.zFail = GrammarFloatVal($2); }
    | COMPBACK compare
        { GrammarTop(ctx).stencilBack.compare = GrammarFloatVal($2); }
    | PASSBACK stencil_op
        { GrammarTop(ctx).stencilBack.pass = GrammarFloatVal($2); }
    | FAILBACK stencil_op
        { GrammarTop(ctx).stencilBack.fail = GrammarFloatVal($2); }
    | ZFAILBACK stencil_op
        { GrammarTop(ctx).stencilBack.zFail = GrammarFloatVal($2); }
    ;

/* Programs */

subprograms
    : %empty
        { $$ = new ParserProgram(); }
    | subprograms subprogram
        {
            if ($2 != nullptr)
                $1->subPrograms.emplace_back($2);
            $$ = $1;
        }
    ;

subprogram
    : SUBPROGRAM STRING '{'
        { ctx->skipSubProgram = ShouldSkipSubProgram(ctx->rendererType, $2); }
      subprogram_items '}'
        {
            $$ = $5;
            ctx->skipSubProgram = false;
            ctx->FreeText($2);
        }
    | SUBPROGRAM '{' subprogram_items '}'
        {
            $$ = $3;
            ctx->skipSubProgram = false;
        }
    ;

/* Null while the block is for another platform: its items build nothing. */
subprogram_items
    : %empty
        { $$ = ctx->skipSubProgram ? nullptr : new ParserSubProgram(); }
    | subprogram_items STRING
        {
            if ($1 != nullptr)
                $1->text = $2;
            ctx->FreeText($2);
            $$ = $1;
        }
    | subprogram_items BIND STRING CHANNEL
        {
            if ($1 != nullptr)
                GrammarAddBinding(ctx, $1->channels, $3, $4, false);
            else
                ctx->FreeText($3);
            $$ = $1;
        }
    | subprogram_items FLOAT NUMBER BRACKET_NAME
        { GrammarAddValueParameter(ctx, $1, kParserValueFloat, $3, $4, 1.0f); $$ = $1; }
    | subprogram_items VECTOR NUMBER BRACKET_NAME
        { GrammarAddValueParameter(ctx, $1, kParserValueFloat, $3, $4, 4.0f); $$ = $1; }
    | subprogram_items VECTOR NUMBER BRACKET_NAME NUMBER
        { GrammarAddValueParameter(ctx, $1, kParserValueFloat, $3, $4, $5); $$ = $1; }
    | subprogram_items SCALARINT NUMBER BRACKET_NAME
        { GrammarAddValueParameter(ctx, $1, kParserValueInt, $3, $4, 1.0f); $$ = $1; }
    | subprogram_items VECTORINT NUMBER BRACKET_NAME NUMBER
        { GrammarAddValueParameter(ctx, $1, kParserValueInt, $3, $4, $5); $$ = $1; }
    | subprogram_items SCALARBOOL NUMBER BRACKET_NAME
        { GrammarAddValueParameter(ctx, $1, kParserValueBool, $3, $4, 1.0f); $$ = $1; }
    | subprogram_items VECTORBOOL NUMBER BRACKET_NAME NUMBER
        { GrammarAddValueParameter(ctx, $1, kParserValueBool, $3, $4, $5); $$ = $1; }
    | subprogram_items MATRIX NUMBER BRACKET_NAME
        { GrammarAddMatrixParameter(ctx, $1, $3, $4, 4.0f); $$ = $1; }
    | subprogram_items MATRIX NUMBER BRACKET_NAME NUMBER
        { GrammarAddMatrixParameter(ctx, $1, $3, $4, $5); $$ = $1; }
    | subprogram_items SETTEXTURE NUMBER BRACKET_NAME TEXTURE_DIMENSION
        { GrammarAddTextureParameter(ctx, $1, $3, $4, $5, $3); $$ = $1; }
    | subprogram_items SETTEXTURE NUMBER BRACKET_NAME TEXTURE_DIMENSION NUMBER
        { GrammarAddTextureParameter(ctx, $1, $3, $4, $5, $6); $$ = $1; }
    | subprogram_items SETTEXTURE BRACKET_NAME TEXTURE_DIMENSION
        {
            const float unit = $1 != nullptr ? static_cast<float>($1->textureParameters.size()) : 0.0f;
            GrammarAddTextureParameter(ctx, $1, unit, $3, $4, unit);
            $$ = $1;
        }
    | subprogram_items KEYWORDS '{' keyword_strings '}'
        {
            if ($1 != nullptr)
                SetKeywords(*$1, *$4);
            delete $4;
            $$ = $1;
        }
    | subprogram_items CONSTBUFFER STRING NUMBER
        {
            EngineString name = GrammarTakeText(ctx, $3);
            int size;
            if ($1 != nullptr && GrammarIntInRange(ctx, $4, 0, kGrammarMaxIndex, size))
                AddConstantBuffer(*$1, name, size);
            $$ = $1;
        }
    | subprogram_items BINDCB STRING NUMBER
        {
            EngineString name = GrammarTakeText(ctx, $3);
            int index;
            if ($1 != nullptr && GrammarIntInRange(ctx, $4, 0, kGrammarMaxIndex, index))
                BindConstantBuffer(*$1, name, index);
            $$ = $1;
        }
    | subprogram_items SETBUFFER NUMBER BRACKET_NAME
        {
            EngineString name = GrammarTakeText(ctx, $4);
            int index;
            if ($1 != nullptr && GrammarIntInRange(ctx, $3, 0, kGrammarMaxIndex, index))
                AddBufferParameter(*$1, index, name);
            $$ = $1;
        }
    ;

keyword_strings
    : %empty
        { $$ = new std::vector<EngineString>(); }
    | keyword_strings STRING
        { $1->push_back(GrammarTakeText(ctx, $2)); $$ = $1; }
    ;

%%

namespace ShaderKit
{
int ShaderParse(ShaderParseContext& context)
{
    return shader_yyparse(&context);
}

const char* ShaderTokenName(int token)
{
    if (token < 256)
        return nullptr;
    return yytname[YYTRANSLATE(token)];
}

ShaderTokenValueKind ShaderTokenValue(int token)
{
    switch (token)
    {
    case SHTOK_STRING:
    case SHTOK_IDENTIFIER:
    case SHTOK_BRACKET_NAME:
        return kTokenValueText;
    case SHTOK_NUMBER:
        return kTokenValueNumber;
    case SHTOK_CULL_MODE:
    case SHTOK_BLEND_FACTOR:
    case SHTOK_BLEND_OP:
    case SHTOK_COMPARE_FUNC:
    case SHTOK_STENCIL_OP:
    case SHTOK_TEXGEN_MODE:
    case SHTOK_COLOR_MASK:
    case SHTOK_CHANNEL:
    case SHTOK_FOG_MODE:
    case SHTOK_COMBINER_SOURCE:
    case SHTOK_TEXTURE_DIMENSION:
    case SHTOK_COLOR_MATERIAL_MODE:
        return kTokenValueEnum;
    default:
        return kTokenValueNone;
    }
}
} // namespace ShaderKit
