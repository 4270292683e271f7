/*
 * Keeps named material values in two arrays: records holding name, shape and offset, and one flat
 * run of floats that the offsets point into. The Add methods append without looking for the name,
 * while the Set methods overwrite the first record of that name or append one if there is none.
 * Colours are converted to the active colour space when stored and back to gamma when read, so a
 * round trip needs the same colour space at both ends.
 */
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Scene/ActiveColorSpace.h"

float GammaToLinearSpace(float value)
{
    // Negative input also ends here and keeps its sign; in the branches below, pow could receive a
    // negative base and give NaN.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // From 1 upwards a plain power is used. Both curves give 1 at 1, so there is no jump.
    return std::pow(value, 2.4f);
}

float LinearToGammaSpace(float value)
{
    // Negative values are cut to 0, so unlike positive ones they do not survive a trip to linear
    // and back.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    // 0.41666, not 1 / 2.4: the values read back must match what was always read back.
    const float power = std::pow(value, 0.41666f);
    return value <= 1.0f ? power * 1.055f - 0.055f : power;
}

bool IsActiveColorSpaceLinear() { return GetActiveColorSpace() == 1; }

ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color, bool linear)
{
    if (!linear)
        return color;
    // Alpha is copied as it is; only the three colour channels follow the curve.
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBAf ActiveToGammaColorSpace(const ColorRGBAf& color, bool linear)
{
    if (!linear)
        return color;
    return ColorRGBAf(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}

namespace
{
void ReportPropertyBlockShapeMismatch()
{
    ReportMessage("The material property is different from already stored property.", 0, "", 0, kLogModeError,
                  nullptr, 0);
}

bool PropertyBlockShapeIs(const MaterialPropertyBlock::Property& property, int rows, int cols, int arraySize)
{
    // The texture dimension is not compared, so a single float and a texture both have the shape
    // 1x1x1.
    return property.rows == rows && property.cols == cols && property.arraySize == arraySize;
}
} // namespace

float* MaterialPropertyBlock::AppendRecord(int name, int rows, int cols, int texDim, int arraySize)
{
    // The old length becomes the record's offset. An index, unlike a pointer, stays correct when
    // the array moves as it grows.
    const size_t offset = values.size();
    // An array size of zero or less still creates a record, but one that owns no floats.
    const size_t count = size_t(rows) * size_t(cols) * size_t(arraySize > 0 ? arraySize : 0);
    properties.push_back(Property{name, UInt8(rows), UInt8(cols), UInt8(texDim), arraySize, SInt32(offset)});
    // Raised to exactly the new size: blocks are refilled to the same sizes every frame.
    values.resize_uninitialized(offset + count);
    // The floats behind this pointer are not initialised, and the next append may move them, so
    // the caller fills them at once.
    return values.data() + offset;
}

void MaterialPropertyBlock::AddProperty(int name, const float* data, int rows, int cols, int arraySize)
{
    float* out = AppendRecord(name, rows, cols, 0, arraySize);
    const size_t count = size_t(rows) * size_t(cols) * size_t(arraySize > 0 ? arraySize : 0);
    // With null data the room is reserved but not filled.
    if (count != 0 && data != nullptr)
        std::memcpy(out, data, count * sizeof(float));
}

void MaterialPropertyBlock::AddPropertyFloat(int name, float value) { AddProperty(name, &value, 1, 1, 1); }

void MaterialPropertyBlock::AddPropertyVector(int name, const float value[4]) { AddProperty(name, value, 1, 4, 1); }

void MaterialPropertyBlock::AddPropertyColor(int name, const ColorRGBAf& color)
{
    const ColorRGBAf converted = GammaToActiveColorSpace(color, IsActiveColorSpaceLinear());
    const float value[4] = {converted.r, converted.g, converted.b, converted.a};
    AddProperty(name, value, 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyMatrix(int name, const Matrix4x4f& matrix)
{
    AddProperty(name, matrix.GetPtr(), 4, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(int name, int dimension, TextureID texture)
{
    float bits;
    static_assert(sizeof(bits) == sizeof(texture), "a texture identifier fills one float slot");
    // Copies the bits instead of converting the value, because a float cannot hold every large
    // integer exactly. FindTexture reverses this with the same kind of copy.
    std::memcpy(&bits, &texture, sizeof(bits));
    AddProperty(name, &bits, 1, 1, 1);
    // Has to follow AddProperty, which records a dimension of 0; the last record is the one just
    // appended.
    properties.back().texDim = UInt8(dimension);
}

MaterialPropertyBlock::Property* MaterialPropertyBlock::FindFirstNamed(int name)
{
    // Matches the name alone, so callers check the shape before writing. The returned pointer is
    // good until a record is appended.
    for (Property& property : properties)
        if (property.nameIndex == name)
            return &property;
    return nullptr;
}

void MaterialPropertyBlock::SetPropertyTexture(int name, int dimension, TextureID texture)
{
    Property* property = FindFirstNamed(name);
    if (property == nullptr)
    {
        AddPropertyTexture(name, dimension, texture);
        return;
    }
    // On a mismatch the stored value stays as it was and an error is reported; the record is
    // neither reshaped nor replaced.
    if (!PropertyBlockShapeIs(*property, 1, 1, 1))
    {
        ReportPropertyBlockShapeMismatch();
        return;
    }
    std::memcpy(&values[size_t(property->offset)], &texture, sizeof(texture));
    property->texDim = UInt8(dimension);
}

void MaterialPropertyBlock::SetPropertyVector(int name, const float value[4])
{
    Property* property = FindFirstNamed(name);
    if (property == nullptr)
    {
        AddPropertyVector(name, value);
        return;
    }
    if (!PropertyBlockShapeIs(*property, 1, 4, 1))
    {
        ReportPropertyBlockShapeMismatch();
        return;
    }
    std::memcpy(&values[size_t(property->offset)], value, 4 * sizeof(float));
}

void MaterialPropertyBlock::SetPropertyComponent(int name, float value, int cols, int index)
{
    // Callers keep index below cols; outside that nothing is written.
    if (cols < 1 || cols > 4 || index < 0 || index >= cols)
        return;
    Property* property = FindFirstNamed(name);
    if (property == nullptr)
    {
        float* out = AppendRecord(name, 1, cols, 0, 1);
        // Each component is written because the new floats hold no defined value. With cols 4,
        // index 2 and value 0.5, the record becomes 0, 0, 0.5, 0.
        for (int i = 0; i < cols; ++i)
            out[i] = i == index ? value : 0.0f;
        return;
    }
    if (!PropertyBlockShapeIs(*property, 1, cols, 1))
    {
        ReportPropertyBlockShapeMismatch();
        return;
    }
    // The other components keep their values, so a vector can be built up one call at a time.
    values[size_t(property->offset) + size_t(index)] = value;
}

void MaterialPropertyBlock::SetPropertyColorComponent(int name, float value, int cols, int index)
{
    SetPropertyComponent(name, IsActiveColorSpaceLinear() ? GammaToLinearSpace(value) : value, cols, index);
}

const float* MaterialPropertyBlock::Find(int name, int rows, int cols) const
{
    // Skips records of the same name with other rows or columns, unlike FindFirstNamed, which
    // stops at the first name. The array size is not compared, so for an array the result points
    // at its first element.
    for (const Property& property : properties)
        if (property.nameIndex == name && property.rows == rows && property.cols == cols)
            return &values[size_t(property.offset)];
    return nullptr;
}

bool MaterialPropertyBlock::GetColor(int name, ColorRGBAf& out) const
{
    const float* value = FindVector(name);
    // When the name is not found, out is left untouched, so a default set by the caller survives.
    if (value == nullptr)
        return false;
    out = ActiveToGammaColorSpace(ColorRGBAf(value[0], value[1], value[2], value[3]), IsActiveColorSpaceLinear());
    return true;
}

TextureID MaterialPropertyBlock::FindTexture(int name) const
{
    const float* value = Find(name, 1, 1);
    // Stays 0 when no 1x1 record has this name, so a missing texture and a stored 0 look alike to
    // the caller.
    TextureID texture = 0;
    if (value != nullptr)
        std::memcpy(&texture, value, sizeof(texture));
    return texture;
}
