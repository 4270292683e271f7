#pragma once
// The values, textures and buffers one GPU program reads, and the flat
// parameter buffer PrepareValues fills from a property sheet for the device.
// Buffer layout, in order: each value parameter (main list, then each constant
// buffer's) as 16 bytes for a single vector (a one-column float: value and
// three zeros) or a 32-bit count n and n floats for a matrix or array; each
// texture as an 80-byte ShaderKit::TexEnvData; each buffer as one 32-bit value.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"

namespace ShaderKit
{
class PropertySheet;
}

// The property names a pass reads (ordinary ones only, sorted) and the bytes their values take.
struct PassPropertyNames
{
    dynamic_array<SInt32> names = dynamic_array<SInt32>(kMemShader);
    UInt32 valueBytes = 0;

    // Adds name with its size once (4 float, 16 vector, 64 matrix, 80
    // texture); built-in names and -1 never enter.
    void Add(int name, UInt32 size);
    bool Contains(int name) const;
    void Clear()
    {
        names.clear();
        valueBytes = 0;
    }
};

class GpuProgramParameters
{
public:
    enum ValueType : int
    {
        kValueFloat = 0,
        kValueInt = 1,
        kValueBool = 2,
    };
    struct ValueParameter
    {
        SInt32 name;
        SInt32 location;
        SInt32 arraySize;
        SInt32 type;
        UInt8 rowCount;
        UInt8 colCount;
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;
    struct TextureParameter
    {
        SInt32 name;
        SInt32 unit;
        SInt32 samplerUnit;
        SInt32 dimension;
    };
    struct BufferParameter
    {
        SInt32 name;
        SInt32 index;
    };
    struct ConstantBuffer
    {
        SInt32 name = -1;
        ValueParameterArray values = ValueParameterArray(kMemGfxDevice); // locations are byte offsets
        SInt32 size = 0;
        SInt32 bindPoint = 0;
    };
    struct BuiltinParamIndex
    {
        SInt32 location = -1;
        SInt16 rowCount = 0;
        SInt16 colCount = 0;
        SInt32 constantBuffer = -1;
    };
    struct NameToValueIndex
    {
        SInt32 name;
        SInt16 list; // -1 the main list, else the constant buffer
        UInt16 position;
    };
    // A value PrepareValues wrote that comes from the global sheet or the device
    // (value set), or that nothing supplied (value null).
    struct UsedValue
    {
        SInt32 name;
        const void* value;
        SInt32 offset;
    };
    typedef dynamic_array<UsedValue> UsedValues;

    enum State : int
    {
        kStateChanged = 1,
        kStateBuilt = 2,
    };

    GpuProgramParameters() = default;

    // constantBuffer -1 adds to the main list; built-in per-draw names only fill their index record.
    void AddVectorParam(int location, int type, int columns, const char* name, int constantBuffer,
                        PassPropertyNames* names);
    void AddMatrixParam(int location, const char* name, int rows, int columns, int constantBuffer,
                        PassPropertyNames* names);
    void AddTextureParam(int unit, int sampler, const char* name, int dimension, PassPropertyNames* names);
    void AddBufferParam(int index, const char* name, PassPropertyNames* names);
    // A new constant buffer, returning its number.
    int AddConstantBuffer(const char* name, int size, int bindPoint);

    void Build();
    // The parameter named nameIndex and its list (-1 main, else constant buffer), or null.
    const ValueParameter* FindParam(int nameIndex, int* outList = nullptr);
    const TextureParameter* FindTextureParam(int nameIndex, int dimension) const;

    // Writes the buffer at buffer (bufferBase gives the offsets usage records) and returns its end.
    UInt8* PrepareValues(const ShaderKit::PropertySheet* sheet, UInt8* buffer, const UInt8* bufferBase,
                         UsedValues* usage, bool* missingTexture);

    const ValueParameterArray& GetValueParams() const { return m_Values; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_Textures; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_Buffers; }
    const dynamic_array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinParamIndex& GetBuiltinParam(int record) const { return m_BuiltinParams[record]; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetState() const { return m_State; }

private:
    ValueParameterArray* ListFor(int constantBuffer);

    ValueParameterArray m_Values = ValueParameterArray(kMemGfxDevice);
    dynamic_array<NameToValueIndex> m_NameMap = dynamic_array<NameToValueIndex>(kMemGfxDevice);
    dynamic_array<TextureParameter> m_Textures = dynamic_array<TextureParameter>(kMemGfxDevice);
    dynamic_array<BufferParameter> m_Buffers = dynamic_array<BufferParameter>(kMemGfxDevice);
    dynamic_array<ConstantBuffer> m_ConstantBuffers = dynamic_array<ConstantBuffer>(kMemGfxDevice);
    BuiltinParamIndex m_BuiltinParams[kBuiltinIndexRecordCount];
    int m_ValuesSize = 0;
    int m_State = kStateChanged;
};
