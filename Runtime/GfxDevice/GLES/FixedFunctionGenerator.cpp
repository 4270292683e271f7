/*
 * Writes the GLSL source of the vertex and fragment shaders that stand in for the fixed-function
 * pipeline, purely as text built from a key. The vertex side transforms the position, lights or
 * passes on the colour, and prepares texture coordinates and fog; the fragment side runs one
 * combiner block per texture unit, then applies fog and the alpha test. The two texts are
 * generated separately and linked later, so they must agree on each varying's name and type, which
 * for texture coordinates comes from one shared helper. Declarations are appended before the code
 * that uses them, as GLSL requires.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionGenerator.h"

#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// These tables are indexed by light number and hold four names each, so a loop over lights must
// stop at four whatever the key's light count says.
const char* const kFFLightColorName[4] = {"velmo_LightColor0", "velmo_LightColor1", "velmo_LightColor2", "velmo_LightColor3"};
const char* const kFFLightPositionName[4] = {"velmo_LightPosition0", "velmo_LightPosition1", "velmo_LightPosition2",
                                       "velmo_LightPosition3"};
const char* const kFFSpotDirectionName[4] = {"velmo_SpotDirection0", "velmo_SpotDirection1", "velmo_SpotDirection2",
                                       "velmo_SpotDirection3"};
const char* const kFFLightAttenName[4] = {"velmo_LightAtten0", "velmo_LightAtten1", "velmo_LightAtten2", "velmo_LightAtten3"};

enum { kTextCompareNever = 1, kTextCompareAlways = 8 };
// Discard conditions by CompareFunction 2-7: the opposite of the test.
const char* const kFFDiscardCondition[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};

// The three-operand combiners (bit 15) and the operations they become.
enum { kFFOpLerp = 5, kFFOpDot3 = 6, kFFOpDot3Alpha = 7, kFFOpMultiplyAdd = 8, kFFOpMultiplySubtract = 9 };

int FFKeyUnitCount(const FixedFunctionKey& key)
{
    // Capping here keeps every per-unit loop in both generators within the same bound, so the two
    // stages also declare the same set of units.
    return std::min<int>(key.unitCount, kFixedFunctionMaxUnits);
}

std::string FFTextureMatrix(int unit)
{
    return "glstate_matrix_texture" + std::to_string(unit);
}

// Cube and object-linear units read their texture matrix whether or not the
// key flags it, so their matrix is declared too.
bool FFDeclaresTextureMatrix(const FixedFunctionKey& key, int unit)
{
    return key.UsesMatrix(unit) || key.IsCube(unit) || key.texGen[unit] == kFFTexGenObjectLinear;
}

// The texture-coordinate varying of a unit, without its unit number.
const char* FFTexCoordVarying(const FixedFunctionKey& key, int unit)
{
    // Cube is tested before object-linear, and both main functions decide in the same order. A
    // unit that is both must take the cube path everywhere, or one stage would use a varying the
    // other never declared.
    if (key.IsCube(unit))
        return "highp vec3 v_texCoord";
    if (key.texGen[unit] == kFFTexGenObjectLinear)
        return "highp vec4 v_texGenObjCoord";
    return "mediump vec2 v_texCoord";
}

// Appends the light uniforms and the GLSL functions that main calls once per light. The diffuse
// argument is an expression pasted into computeLighting: either a material member, which the
// caller must have declared already, or vertexColor, which resolves to the function's own
// parameter. That is why vertexColor is handed down through each light function.
void AppendFFLightSection(std::string& s, const FixedFunctionKey& key, const char* diffuse)
{
    s += "struct LightSourceParameters {\n"
         "    vec4 diffuse;\n"
         "    vec4 position;\n"
         "    vec3 spotDirection;\n"
         "    vec4 atten;\n"
         "};\n"
         "uniform vec4 glstate_lightmodel_ambient;\n";
    for (int n = 0; n < 4; ++n)
    {
        for (const char* name : {kFFLightColorName[n], kFFLightPositionName[n], kFFSpotDirectionName[n], kFFLightAttenName[n]})
            s += std::string("uniform vec4 ") + name + ";\n";
    }
    s += "uniform mat3 _glesNormalMatrix;\n";

    // Works on homogeneous points without dividing. From (1,2,3,1) to (4,6,3,1) it gives (3,4,0);
    // a target with w 0 gives its own xyz scaled by from.w, which is a pure direction.
    s += "\nvec3 direction(vec4 from, vec4 to)\n"
         "{\n"
         "    return (to.xyz * from.w - from.xyz * to.w);\n"
         "}\n";

    s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n"
         "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
    s += std::string("    vec3 color = NdotL * ") + diffuse + ".rgb * light.diffuse.rgb;\n";
    if (key.flags & kFFSeparateSpecular)
    {
        // The half vector takes the viewer to be along +z in eye space for every vertex, so no eye
        // position is needed. With the normal and the light both at (0,0,1), h is (0,0,1) too and
        // the highlight is at full strength. Surfaces facing away from the light get none.
        s += "    if (NdotL > 0.0)\n"
             "    {\n"
             "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
             "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
             "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n"
             "    }\n";
    }
    s += "    return color;\n"
         "}\n";

    // The light's position is used directly as the direction to it and is not normalized here, so
    // it has to arrive at unit length. No distance attenuation applies, which is why this function
    // takes no eyePosition.
    s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n"
         "    vec3 dirToLight = light.position.xyz;\n"
         "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
         "}\n";

    // Shared by point and spot lights. The squared distance must be taken before dirToLight is
    // scaled to unit length. For the offset (3,4,0) distSqr is 25, and with atten.z at 0.04 the
    // attenuation is 1 / (1 + 1) = 0.5.
    const char* const attenuatedBody = "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                                       "    float distSqr = dot(dirToLight, dirToLight);\n"
                                       "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                       "    dirToLight *= inversesqrt(distSqr);\n";
    s += "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n";
    s += attenuatedBody;
    s += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
         "}\n";

    s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n";
    s += attenuatedBody;
    // The cone falls off linearly in the cosine: atten.x is the cosine where light begins and
    // atten.y the slope. With 0.5 and 4, rho 0.5 gives 0, 0.625 gives 0.5, and 0.75 or more gives
    // 1. Because rho is taken against the direction to the light, spotDirection has to point back
    // towards the light, not along the beam.
    s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
         "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
         "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
         "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
         "}\n";
}

// Appends the lit end of the vertex main. It relies on vertexColor being declared earlier in main,
// and on eyePosition too when a light is not directional. The colour starts from emission plus
// ambient, which is all that remains with no lights, and each light then adds a term already
// clamped to 0..1; the sum itself is not clamped.
void AppendFFLitColor(std::string& s, const FixedFunctionKey& key)
{
    const bool emissionFromColor = key.flags & kFFEmissionFromColor;
    const bool ambientDiffuseFromColor = key.flags & kFFAmbientDiffuseFromColor;
    const char* emission = emissionFromColor ? "vertexColor" : "_glesFrontMaterial.emission";
    const char* ambient = ambientDiffuseFromColor ? "vertexColor" : "_glesFrontMaterial.ambient";
    const char* diffuse = ambientDiffuseFromColor ? "vertexColor" : "_glesFrontMaterial.diffuse";

    s += std::string("    vec3 color        = ") + emission + ".rgb + " + ambient + ".rgb * _glesLightModel.ambient.rgb;\n";
    if (key.lightCount > 0)
    {
        s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
        for (int n = 0; n < std::min<int>(key.lightCount, 4); ++n)
        {
            // The uniforms are separate vec4s, so each light is gathered into a local struct that
            // the light functions accept. The number in the local's name keeps the lights apart in
            // one scope.
            const std::string light = "light" + std::to_string(n);
            s += "    LightSourceParameters " + light + ";\n";
            s += "    " + light + ".diffuse = " + kFFLightColorName[n] + ";\n";
            s += "    " + light + ".position = " + kFFLightPositionName[n] + ";\n";
            s += "    " + light + ".spotDirection = " + kFFSpotDirectionName[n] + ".xyz;\n";
            s += "    " + light + ".atten = " + kFFLightAttenName[n] + ";\n";
            // Any type other than directional or spot is treated as a point light.
            const int type = key.LightType(n);
            if (type == kFFLightDirectional)
                s += "    color += computeDirLight(" + light + ", eyeNormal, vertexColor);\n";
            else if (type == kFFLightSpot)
                s += "    color += computeSpotLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
            else
                s += "    color += computePointLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
        }
    }
    // Alpha comes from the diffuse source alone; lights never change it.
    s += std::string("    float alpha = ") + diffuse + ".a;\n";
    s += "    v_color = vec4(color, alpha);\n";
}
} // namespace

std::string GenerateFixedFunctionVertexText(const FixedFunctionKey& key, int glslVersion)
{
    // Uniform blocks follow the device caps, whereas the in/out keywords and the version line
    // follow glslVersion. Members placed in a block leave out the uniform keyword, since the block
    // carries it.
    const bool uniformBlocks = gGraphicsCaps.isGLES3Context;
    const bool es3 = glslVersion >= 300;
    const char* varying = es3 ? "out " : "varying ";
    const char* attribute = es3 ? "in " : "attribute ";
    const char* blockUniform = uniformBlocks ? " " : "uniform ";
    const bool lighting = key.flags & kFFLighting;
    const bool noVertexColor = key.flags & kFFNoVertexColor;
    const int units = FFKeyUnitCount(key);

    bool anyCubeReflect = false;
    bool anyDeclaredMatrix = false;
    for (int n = 0; n < units; ++n)
    {
        anyCubeReflect = anyCubeReflect || key.texGen[n] == kFFTexGenCubeReflect;
        anyDeclaredMatrix = anyDeclaredMatrix || FFDeclaresTextureMatrix(key, n);
    }
    // Decides both the declaration of the modelview matrix and the eyePosition local in main. It
    // has to be true whenever a point or spot light or a reflecting unit is emitted, as their code
    // names eyePosition; kFFAllLightsDirectional must therefore agree with the light types in the
    // key.
    const bool eyePosition =
        (lighting && key.lightCount > 0 && !(key.flags & kFFAllLightsDirectional)) || anyCubeReflect;

    std::string s;
    // GLSL ES 3 wants the version on the first line, so nothing may be appended before it. Text
    // without such a line is taken as GLSL ES 1.00.
    if (es3)
        s += "#version " + std::to_string(glslVersion) + " es\n";

    if (uniformBlocks)
        s += "uniform _ffTransform {\n";
    s += std::string("    ") + blockUniform + "highp mat4 glstate_matrix_mvp;\n";
    if (eyePosition)
        s += std::string("    ") + blockUniform + "highp mat4 glstate_matrix_modelview0;\n";
    if (uniformBlocks)
        s += "};\n";

    s += std::string(attribute) + "highp vec4 _glesVertex;\n";
    s += std::string(attribute) + "mediump vec3 _glesNormal;\n";
    if (noVertexColor)
        s += "uniform lowp vec4 _glesFFColor;\n";
    else
        s += std::string(attribute) + "lowp vec4 _glesColor;\n";

    s += std::string(varying) + "lowp vec4 v_color;\n";

    if (key.fogMode > 0)
    {
        s += "uniform highp vec4 _glesFogParams;\n";
        s += "uniform lowp vec4 _glesFogColor;\n";
        s += std::string(varying) + "lowp vec4 _glesFogColorPreMul;\n";
        s += std::string(varying) + "lowp vec4 _glesFogVar;\n";
    }

    for (int n = 0; n < units; ++n)
    {
        const std::string unit = std::to_string(n);
        s += std::string(attribute) + (key.UsesMatrix(n) ? "highp" : "mediump") + " vec4 _glesMultiTexCoord" + unit + ";\n";
        s += std::string(varying) + FFTexCoordVarying(key, n) + unit + ";\n";
    }

    // GLSL does not allow a block without members, so the block is opened only when at least one
    // unit will put a matrix in it.
    if (anyDeclaredMatrix)
    {
        if (uniformBlocks)
            s += "uniform _ffUVTransform {\n";
        for (int n = 0; n < units; ++n)
        {
            if (FFDeclaresTextureMatrix(key, n))
                s += std::string(blockUniform) + "highp mat4 " + FFTextureMatrix(n) + ";\n";
        }
        if (uniformBlocks)
            s += "};\n";
    }

    if (lighting)
    {
        // The material uniforms must come before the light section, because computeLighting may
        // refer to _glesFrontMaterial.
        s += "struct LightModelParameters {\n"
             "    vec4 ambient;\n"
             "};\n"
             "struct MaterialParameters {\n"
             "    vec4 emission;\n"
             "    vec4 ambient;\n"
             "    vec4 diffuse;\n"
             "    vec4 specular;\n"
             "    float shininess;\n"
             "};\n"
             "uniform LightModelParameters _glesLightModel;\n"
             "uniform MaterialParameters _glesFrontMaterial;\n";
        if (key.lightCount > 0)
            AppendFFLightSection(s, key, (key.flags & kFFAmbientDiffuseFromColor) ? "vertexColor" : "_glesFrontMaterial.diffuse");
    }

    s += "\nvoid main()\n"
         "{\n"
         "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    // When points are drawn, their size is undefined unless the vertex shader writes it.
    if (key.flags & kFFPoints)
        s += "    gl_PointSize = 1.0;\n";
    // The local hides whether the colour came from the uniform or the attribute, so the lighting
    // code and the unlit path need only one name.
    s += noVertexColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    if (eyePosition)
        s += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";

    // The three branches that read a matrix match the three tests of FFDeclaresTextureMatrix; a
    // new branch that reads one must be added there as well, or the text will name an undeclared
    // uniform.
    for (int n = 0; n < units; ++n)
    {
        const std::string unit = std::to_string(n);
        const std::string coord = "_glesMultiTexCoord" + unit;
        if (key.IsCube(n))
        {
            s += "    v_texCoord" + unit + " = vec3(" + FFTextureMatrix(n) + " * " + coord + ");\n";
            if (key.texGen[n] == kFFTexGenCubeReflect)
            {
                // The transformed coordinate serves as the normal about which the eye position is
                // reflected, and the result replaces it. The emitted braces keep n local, so
                // several reflecting units can each declare their own.
                s += "{\n";
                s += "    vec3 n = v_texCoord" + unit + ".xyz;\n";
                s += "    v_texCoord" + unit + " = reflect(eyePosition.xyz * eyePosition.w, n);\n";
                s += "}\n";
            }
        }
        else if (key.texGen[n] == kFFTexGenObjectLinear)
        {
            // All four components are passed on and the fragment shader divides by w, so the
            // division happens per pixel after interpolation.
            s += "    v_texGenObjCoord" + unit + " = (" + FFTextureMatrix(n) + " * " + coord + ").xyzw;\n";
        }
        else if (key.UsesMatrix(n))
        {
            s += "    vec4 tmpTexCoord" + unit + " = (" + FFTextureMatrix(n) + " * " + coord + ").xyzw;\n";
            s += "    v_texCoord" + unit + " = tmpTexCoord" + unit;
            // Here the division is done per vertex: (2,4,0,2) becomes (1,2).
            s += key.IsProjective(n) ? ".xy / tmpTexCoord" + unit + ".w;\n" : std::string(".xy;\n");
        }
        else
        {
            s += "    v_texCoord" + unit + " = " + coord + ".xy;\n";
        }
    }

    // The fog variable is the share of the surface colour that survives, 1 meaning no fog. Its
    // alpha is forced to 1 before the premultiplied colour is computed, which makes that colour's
    // alpha 0; the final blend then leaves the fragment's alpha unchanged.
    const char* const fogBlend = "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    const char* const fogPremultiply = "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
    if (key.fogMode == 3)
    {
        // Squared exponential fog: with x at 0.5 and depth 4, the product 2 is squared to 4 and
        // exp2(-4) leaves 0.0625. _patchFog has to be declared before the shared blend line that
        // reads it.
        s += "    float _patchFog = _glesFogParams.x * gl_Position.z;\n";
        s += "    _patchFog = _patchFog * _patchFog;\n";
        s += fogBlend;
        s += fogPremultiply;
    }
    else if (key.fogMode == 2)
    {
        // Plain exponential fog: with y at 0.5 and depth 2, exp2(-1) leaves half of the colour.
        s += "    float _patchFog = _glesFogParams.y * gl_Position.z;\n";
        s += fogBlend;
        s += fogPremultiply;
    }
    else if (key.fogMode == 1)
    {
        // Linear fog needs no exponent: with z at -0.01 and w at 1, depth 25 leaves 0.75.
        s += "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
        s += fogPremultiply;
    }

    if (lighting)
        AppendFFLitColor(s, key);
    else
        s += "    v_color = vertexColor;\n";
    s += "}\n";
    return s;
}

std::string GenerateFixedFunctionFragmentText(const FixedFunctionKey& key, int glslVersion)
{
    // Fragment shaders have no default float precision, so each float or vector declared in this
    // text carries its own qualifier; a new declaration needs one too.
    const bool es3 = glslVersion >= 300;
    const char* varying = es3 ? "in " : "varying ";
    const char* output = es3 ? "_glesFragColor" : "gl_FragColor";
    const int alphaTest = key.alphaTest;
    // Only 1-7 test anything (the key builder keeps no other value).
    const bool testActive = alphaTest != 0 && alphaTest < kTextCompareAlways;
    const int units = FFKeyUnitCount(key);

    std::string s;
    if (es3)
        s += "#version " + std::to_string(glslVersion) + " es\n";
    s += std::string(varying) + "lowp vec4 v_color;\n";
    if (testActive)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode > 0)
    {
        s += std::string(varying) + "lowp vec4 _glesFogColorPreMul;\n";
        s += std::string(varying) + "lowp vec4 _glesFogVar;\n";
    }
    for (int n = 0; n < units; ++n)
    {
        const std::string unit = std::to_string(n);
        s += std::string(varying) + FFTexCoordVarying(key, n) + unit + ";\n";
        s += (key.IsCube(n) ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") + unit + ";\n";
        s += "uniform lowp vec4 _glesTextureEnvColor" + unit + ";\n";
    }
    if (es3)
        s += "out lowp vec4 _glesFragColor;\n";

    s += "\nvoid main()\n"
         "{\n"
         "    lowp vec4 color = v_color;\n";
    for (int n = 0; n < units; ++n)
    {
        // Object-linear units arrive as a vec4 under another name. Dividing here and declaring
        // v_texCoord with the unit number as a local lets the sampling line below be the same for
        // every kind of unit.
        if (!key.IsCube(n) && key.texGen[n] == kFFTexGenObjectLinear)
        {
            const std::string unit = std::to_string(n);
            s += "\thighp vec2 v_texCoord" + unit + " = v_texGenObjCoord" + unit + ".xy / v_texGenObjCoord" + unit + ".w;\n";
        }
    }
    for (int n = 0; n < units; ++n)
    {
        const std::string unit = std::to_string(n);
        const char* sample = es3 ? "texture" : (key.IsCube(n) ? "textureCube" : "texture2D");
        s += "    {\n        /* Combiner " + unit + " */\n";
        s += std::string("        lowp vec4 texture = ") + sample + "(u_sampler" + unit + ", v_texCoord" + unit + ");\n";
        // prev is a copy of the result so far, taken before this unit writes color. When RGB and
        // alpha are written by two statements, the alpha one can therefore still read the previous
        // unit's value.
        s += std::string("        lowp vec4 prev = ") + (n == 0 ? "v_color" : "color") + ";\n";
        if (key.colorCombiner[n] != key.alphaCombiner[n])
        {
            // RGB goes first because a dot3 colour word writes all four channels; the alpha word
            // that follows then replaces the alpha it left.
            EmitCombiner(s, n, key.colorCombiner[n], kCombinerWriteRGB);
            EmitCombiner(s, n, key.alphaCombiner[n], kCombinerWriteAlpha);
        }
        else
        {
            EmitCombiner(s, n, key.alphaCombiner[n], kCombinerWriteRGBA);
        }
        s += "    }\n";
    }

    s += std::string("    ") + output + (key.fogMode == 0 ? " = color;\n" : " = color * _glesFogVar + _glesFogColorPreMul;\n");
    if (testActive)
    {
        // The table holds the opposite of each test, so "less" (2) discards when alpha is >= the
        // reference. For "never" no condition is written and the discard stands alone, rejecting
        // every fragment.
        if (alphaTest != kTextCompareNever)
            s += std::string("    if (color.a ") + kFFDiscardCondition[alphaTest] + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }
    s += "}\n";
    return s;
}

// Turns one packed combiner word into one GLSL assignment to color. From the low end the word
// holds source 1 (2 bits), modifier 1 (6), the operation (8), source 0 (2), modifier 0 (6) and the
// scale (8). For example, 0x02010100 with an RGBA write has operation 1, source 0 texture, source
// 1 prev and scale 2, giving color = (texture).rgba * (prev).rgba * float(2.0).
void EmitCombiner(std::string& out, int unit, UInt32 word, int writeKind)
{
    const int source1 = word & 3;
    const int modifier1 = (word >> 2) & 0x3F;
    const int source0 = (word >> 16) & 3;
    const int modifier0 = (word >> 18) & 0x3F;
    const int scale = (word >> 24) & 0xFF;
    // The third operand of the three-operand forms (and of lerp).
    const int source2 = (word >> 8) & 3;
    // Bits 11 and 12 can only yield odd modifiers: 0 becomes 1 (alpha) and 1 becomes 3 (one minus
    // alpha). The third operand of a multiply-add is thus an alpha value spread over the channels
    // being written.
    const int modifier2 = ((word >> 11) & 3) * 2 + 1;

    int operation;
    // With bit 15 set, the operation byte is split up instead: bits 13 and 14 choose the form, and
    // the lower bits describe the third operand.
    if (word & 0x8000)
    {
        const int choice = (word >> 13) & 3;
        operation = choice == 1 ? kFFOpMultiplyAdd : (choice == 3 ? kFFOpMultiplySubtract : kFFOpLerp);
        if (choice == 2)
            WarningString("Combiner function not supported by OpenGLES, defaulting to LERP!");
    }
    else
    {
        operation = (word >> 8) & 0xFF;
        if (operation == kFFOpDot3 || operation == kFFOpDot3Alpha)
        {
            // A dot3 produces all four channels at once, so as an alpha word it emits nothing, and
            // as a colour word it widens the write to RGBA.
            if (writeKind == kCombinerWriteAlpha)
                return;
            writeKind = kCombinerWriteRGBA;
        }
    }

    // Target, type and operands are worked out only now because the dot3 case above may have
    // changed writeKind.
    const char* target = writeKind == kCombinerWriteRGB ? ".rgb" : (writeKind == kCombinerWriteAlpha ? ".a" : "");
    const std::string type = writeKind == kCombinerWriteRGB ? "vec3" : (writeKind == kCombinerWriteAlpha ? "float" : "vec4");
    // Takes source before modifier, while EmitCombinerSource takes them the other way round. Both
    // are ints, so a swapped pair would still compile.
    auto operand = [unit](int kind, int source, int modifier) {
        std::string text;
        EmitCombinerSource(text, unit, kind, modifier, source);
        return text;
    };
    const std::string a0 = operand(writeKind, source0, modifier0);
    const std::string a1 = operand(writeKind, source1, modifier1);

    std::string expression;
    switch (operation)
    {
    case 0: expression = a0; break;
    case 1: expression = a0 + " * " + a1; break;
    case 2: expression = "(" + a0 + " + " + a1 + ")"; break;
    case 3: expression = "(" + a0 + " + " + a1 + " - " + type + "(0.5)" + ")"; break;
    case 4: expression = "(" + a0 + " - " + a1 + ")"; break;
    case kFFOpLerp:
        // mix returns its first argument at factor 0, so operand 0 is the one that wins as the
        // third operand's alpha nears 1.
        expression = "mix(" + a1 + ", " + a0 + ", " + operand(kCombinerWriteAlpha, source2, modifier2) + ")";
        break;
    case kFFOpDot3:
        // Subtracting 0.5 and multiplying by 4 undoes the packing of signed vectors into 0..1:
        // (1.0, 0.5, 0.5) dotted with itself gives 4 * 0.25 = 1. Alpha is taken from operand 0,
        // while the variant below puts the dot product in alpha as well.
        expression = "vec4(vec3(4.0 * dot(" + operand(kCombinerWriteRGB, source0, modifier0) + " - vec3(0.5), " +
                     operand(kCombinerWriteRGB, source1, modifier1) + " - vec3(0.5))), " +
                     operand(kCombinerWriteAlpha, source0, modifier0) + ")";
        break;
    case kFFOpDot3Alpha:
        expression = "vec4(4.0 * dot(" + operand(kCombinerWriteRGB, source0, modifier0) + " - vec3(0.5), " +
                     operand(kCombinerWriteRGB, source1, modifier1) + " - vec3(0.5)))";
        break;
    case kFFOpMultiplyAdd:
    case kFFOpMultiplySubtract:
    {
        const std::string a2 = operand(writeKind, source2, modifier2);
        expression = "(" + a0 + " * " + a2 + (operation == kFFOpMultiplyAdd ? " + " : " - ") + a1 + ")";
        break;
    }
    default:
        ErrorString(FormatString("Error: Unsupported combiner operation %d\n", operation).c_str());
        // A constant one of the right type keeps the shader text valid after the error is logged.
        expression = type + "(1.0)";
        break;
    }

    out += std::string("        color") + target + " = " + expression;
    // The scale can be appended bare because each expression is a product, a call or in
    // parentheses, so it multiplies the whole result.
    if (scale != 1)
        out += " * float(" + std::to_string(scale) + ".0)";
    out += ";\n";
}

// Appends one operand as a parenthesized vec4 followed by a swizzle that fits the channels
// written. Modifier 0 takes the colour, 1 the alpha, and 2 and 3 the same after subtracting from
// one: source 1 with modifier 3 in an RGB write gives (vec4(1.0) - texture).aaa.
void EmitCombinerSource(std::string& out, int unit, int operandKind, int modifier, int source)
{
    out += "(";
    if (modifier == 2 || modifier == 3)
        out += "vec4(1.0) - ";
    switch (source)
    {
    case 0: out += "prev"; break;
    case 1: out += "texture"; break;
    case 2: out += "_glesTextureEnvColor" + std::to_string(unit); break;
    case 3: out += "v_color"; break;
    // EmitCombiner masks sources to two bits and so cannot get here; only another caller could.
    default:
        PrintConsole("Error: Unsupported combiner source %d\n", source);
        out += "vec4(1.0)";
        break;
    }
    out += ")";
    if (modifier > 3 || modifier < 0)
        return;
    const bool alpha = modifier == 1 || modifier == 3;
    // An alpha write needs a single float, so colour and alpha modifiers both come down to .a.
    if (operandKind == kCombinerWriteAlpha)
        out += ".a";
    else if (operandKind == kCombinerWriteRGB)
        out += alpha ? ".aaa" : ".rgb";
    else
        out += alpha ? ".aaaa" : ".rgba";
}
