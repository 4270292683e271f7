/*
 * Gives property tests a known environment. SetUp registers the fixture's built-in values before
 * it creates the global properties, and TearDown undoes both in reverse, so no pointer to the
 * values stays registered once the fixture is gone. The doubles keep their state in public fields
 * that a test can set or read directly.
 */
#pragma once
// Test doubles for the shader-property tests: a texture seen through the
// texture-environment interface, a sheet owner that counts changes, and a
// fixture with its own built-in values and a fresh global sheet.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"

class FakeTexture : public TexEnvTexture
{
public:
    FakeTexture(TextureID id, int dimension, int width, int height) :
        id(id), dimension(dimension), width(width), height(height)
    {
    }
    ~FakeTexture() override = default;

    TextureID GetTextureID() const override { return id; }
    int GetDimension() const override { return dimension; }
    float GetUVScaleX() const override { return uvScaleX; }
    float GetUVScaleY() const override { return uvScaleY; }
    float GetMipBias() const override { return mipBias; }
    // The reciprocal of the size, 0.25 for a width of 4, so a test texture needs a non-zero size.
    float GetTexelSizeX() const override { return 1.0f / width; }
    float GetTexelSizeY() const override { return 1.0f / height; }
    int GetGLWidth() const override { return width; }
    int GetGLHeight() const override { return height; }

    TextureID id;
    int dimension;
    int width, height;
    float uvScaleX = 1.0f, uvScaleY = 1.0f;
    float mipBias = 0.0f;
};

class CountingSheetOwner : public PropertySheetOwner
{
public:
    // Counts notifications, so two changes to one property add two.
    void SetPropertiesChanged() override { ++changes; }
    int changes = 0;
};

class ShaderPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetBuiltinShaderParamValues(&builtins);
        ShaderKit::CreateGlobalProperties();
    }
    void TearDown() override
    {
        ShaderKit::DestroyGlobalProperties();
        SetBuiltinShaderParamValues(nullptr);
    }
    // Interns the text if it is new, so asking for an index also registers the name.
    static int Name(const char* text) { return FastPropertyName(text).index; }

    BuiltinShaderParamValues builtins;
};
