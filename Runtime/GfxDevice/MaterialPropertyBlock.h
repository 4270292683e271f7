#pragma once
// MaterialPropertyBlock: per-renderer property values drawn on top of a shared
// material: a flat list of typed records (floats, vectors, colours, matrices,
// textures by device identifier) and one array of their floats. Lookups are
// linear (blocks are short). The device copies a block's records and values
// into its pending properties (GfxDevice::SetMaterialProperties). A block
// belongs to one renderer or caller; main thread only.
//
// Also here: the gamma <-> linear curves of colour components that blocks and
// materials share, and the colour conversions they apply in linear colour space.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Matrix4x4f;

// The device's handle of a texture (0 = none).
typedef SInt32 TextureID;

// Gamma to linear of one component: v <= 0.04045 gives v / 12.92, below 1
// ((v + 0.055) / 1.055)^2.4, from 1 on v^2.4.
float GammaToLinearSpace(float value);
// Linear to gamma: v <= 0 gives 0, v <= 0.0031308 v * 12.92, else p = v^0.41666
// and p * 1.055 - 0.055 for v <= 1, p above.
float LinearToGammaSpace(float value);
// True when the player renders in linear colour space (GetActiveColorSpace() == 1).
bool IsActiveColorSpaceLinear();
// r, g, b converted when linear is set; alpha as given.
ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color, bool linear);
ColorRGBAf ActiveToGammaColorSpace(const ColorRGBAf& color, bool linear);

class MaterialPropertyBlock
{
public:
    struct Property
    {
        SInt32 nameIndex; // FastPropertyName index
        UInt8 rows; // 1 for floats, vectors and textures; 4 for matrices
        UInt8 cols; // 1 for floats and textures; 4 for vectors, colours and matrices
        UInt8 texDim; // the texture's dimension for texture records, else 0
        SInt32 arraySize; // rows-by-cols elements in the record
        SInt32 offset; // first float in values
    };

    // ---- Adding: always appends a record, even when the name is present ----
    void AddProperty(int name, const float* data, int rows, int cols, int arraySize);
    void AddPropertyFloat(int name, float value);
    void AddPropertyVector(int name, const float value[4]);
    // r, g, b go to linear space first when the colour space is linear.
    void AddPropertyColor(int name, const ColorRGBAf& color);
    void AddPropertyMatrix(int name, const Matrix4x4f& matrix);
    // One float slot holding the identifier's bits.
    void AddPropertyTexture(int name, int dimension, TextureID texture);

    // ---- Setting: the first record of the name, else appended. A first record of
    // another shape is left alone and the error "The material property is different
    // from already stored property." reported ----
    void SetPropertyTexture(int name, int dimension, TextureID texture);
    void SetPropertyVector(int name, const float value[4]);
    // Element index (below cols, 1-4: the caller's limit) of a 1 x cols record;
    // appended with the other elements 0.
    void SetPropertyComponent(int name, float value, int cols, int index);
    void SetPropertyFloat(int name, float value) { SetPropertyComponent(name, value, 1, 0); }
    // The value goes to linear space first (whatever the index) when the colour space is linear.
    void SetPropertyColorComponent(int name, float value, int cols, int index);

    // ---- Finding: the first record with that name and shape (arraySize not compared) ----
    // Its first value, or null. The pointer lives until the next append.
    const float* Find(int name, int rows, int cols) const;
    const float* FindFloat(int name) const { return Find(name, 1, 1); }
    const float* FindVector(int name) const { return Find(name, 1, 4); }
    // The vector with r, g, b back to gamma space in linear colour space; false
    // (out untouched) when absent.
    bool GetColor(int name, ColorRGBAf& out) const;
    // The texture identifier of a 1 x 1 record of the name (0 when absent).
    TextureID FindTexture(int name) const;

    void Clear()
    {
        properties.resize_uninitialized(0);
        values.resize_uninitialized(0);
    }
    bool IsEmpty() const { return properties.empty(); }

    // Records grow by doubling; values to exactly the size an append needs.
    dynamic_array<Property> properties = dynamic_array<Property>(kMemShader);
    dynamic_array<float> values = dynamic_array<float>(kMemShader);

private:
    // The first record with that name, or null.
    Property* FindFirstNamed(int name);
    float* AppendRecord(int name, int rows, int cols, int texDim, int arraySize);
};
