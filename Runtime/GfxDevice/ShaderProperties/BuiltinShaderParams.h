#pragma once
// The shader values the engine supplies itself, by fixed name: global vectors,
// matrices and texture environments kept on the device, and the per-draw
// matrices and vector the device computes for every draw. The name tables
// map names (and aliases) to the slots of BuiltinShaderParamValues.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

enum : int
{
    kBuiltinVectorCount = 118,
    kBuiltinMatrixCount = 15,
    kBuiltinTexEnvCount = 14,
    kBuiltinPerDrawMatrixCount = 15,
    // Built-in index records of a program: the per-draw matrices, then velmo_Scale.
    kBuiltinIndexRecordCount = 16,
    kBuiltinScaleRecord = 15,
};

// Slots that device code writes by number.
enum BuiltinVectorParam : int
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecWorldSpaceCameraPos = 35,
    kShaderVecProjectionParams = 36,
    kShaderVecScreenParams = 37,
    kShaderVecZBufferParams = 38,
    kShaderVecTime = 63,
    kShaderVecSinTime = 64,
    kShaderVecCosTime = 65,
    kShaderVecPiTime = 66,
    kShaderVecDeltaTime = 67,
    kShaderVecFogStart = 73,
    kShaderVecFogEnd = 74,
    kShaderVecFogDensity = 75,
    kShaderVecFogColor = 76,
    kShaderVecWhiteTexelSize = 85,
    kShaderVecFFColor = 101,
    kShaderVecFFTextureEnvColor0 = 102,
    kShaderVecFFMatEmission = 110,
    kShaderVecFFMatAmbient = 111,
    kShaderVecFFMatDiffuse = 112,
    kShaderVecFFMatSpecular = 113,
    kShaderVecFFMatShininess = 114,
    kShaderVecFFAlphaTestRef = 115,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
};

enum BuiltinMatrixParam : int
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatWorldToCamera = 3,
    kShaderMatCameraToWorld = 4,
    kShaderMatWorldToShadow = 5,
    kShaderMatLightmapMatrix = 9,
    kShaderMatProjector = 10,
    kShaderMatLightMatrix = 14,
};

enum BuiltinPerDrawMatrixParam : int
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatTexture0 = 6,
    kShaderInstanceMatNormalMatrix = 14,
};

// The device's storage of the global built-in values, indexed by table index.
// Indices are the caller's to keep in range (the name tables give only valid ones).
class BuiltinShaderParamValues
{
public:
    // Vectors, matrices and velmo_Scale zero; x of velmo_LightPosition0-7 1;
    // texture environments with the creation defaults.
    BuiltinShaderParamValues();
    BuiltinShaderParamValues(const BuiltinShaderParamValues&) = delete;
    BuiltinShaderParamValues& operator=(const BuiltinShaderParamValues&) = delete;

    Vector4f& GetVectorParam(int index) { return m_Vectors[index]; }
    const Vector4f& GetVectorParam(int index) const { return m_Vectors[index]; }
    void SetVectorParam(int index, const Vector4f& value) { m_Vectors[index] = value; }
    Matrix4x4f& GetMatrixParam(int index) { return m_Matrices[index]; }
    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& value) { m_Matrices[index] = value; }
    ShaderKit::TexEnv& GetTexEnvParam(int index) { return m_TexEnvs[index]; }
    const ShaderKit::TexEnv& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    Vector4f& GetScaleParam() { return m_Scale; }
    const Vector4f& GetScaleParam() const { return m_Scale; }

private:
    Vector4f m_Vectors[kBuiltinVectorCount];
    Matrix4x4f m_Matrices[kBuiltinMatrixCount];
    ShaderKit::TexEnv m_TexEnvs[kBuiltinTexEnvCount];
    Vector4f m_Scale; // velmo_Scale
};

// The built-in values that property sheets read: the installed device's, else a
// process-wide instance (so sheets work before any device exists). The device
// installs its own at construction and puts back null when it goes.
BuiltinShaderParamValues& GetBuiltinShaderParamValues();
void SetBuiltinShaderParamValues(BuiltinShaderParamValues* values);

// Name tables, built by the first property-name interning (InitBuiltinParamNames)
// and freed with the property-name map (CleanupBuiltinParamNames). Lookups are
// exact (case matters) and find aliases; -1 when absent. Names by index are the
// tables' own names (never an alias); null outside the table.
void InitBuiltinParamNames();
void CleanupBuiltinParamNames();
int FindBuiltinVectorParam(const char* name);
int FindBuiltinMatrixParam(const char* name);
int FindBuiltinTexEnvParam(const char* name);
int FindBuiltinPerDrawMatrixParam(const char* name);
bool IsBuiltinScaleParam(const char* name); // velmo_Scale
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetBuiltinPerDrawMatrixParamName(int index);
