/*
 * Plain data records for one parsed GPU program: a program holds a list of subprograms, and each
 * subprogram carries its text, channel bindings, keyword set and parameter lists. Everything nests
 * by value except the subprograms, which are raw pointers that the program deletes. ParserShader.h
 * defines structs of the same names in this namespace, so one translation unit can include only
 * one of the two headers.
 */
#pragma once
// Temporary: the parsed program records this branch builds on, until the
// parsed shader objects' header arrives; deleted then.
#include <string>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace ShaderKit
{
struct ParserChannelBindings
{
    enum { kComponentCount = 29 };
    ParserChannelBindings()
    {
        // Zero is a valid channel number, so an unbound entry has to be -1.
        for (SInt32& entry : source)
            entry = -1;
    }
    SInt32 source[kComponentCount];
    UInt32 targetMask = 0;
    UInt32 sourceMask = 0;
};

struct ParserValueParameter
{
    std::string name;
    SInt32 type = 0;
    SInt32 index = 0;
    SInt32 componentCount = 0;
};
struct ParserMatrixParameter
{
    std::string name;
    SInt32 index = 0;
    SInt32 rowCount = 0;
};
struct ParserTextureParameter
{
    std::string name;
    SInt32 unit = 0;
    SInt32 samplerUnit = 0;
    SInt32 dimension = 0;
};
struct ParserBufferParameter
{
    std::string name;
    SInt32 index = 0;
};
struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParameter> matrixParameters;
    std::vector<ParserValueParameter> valueParameters;
    SInt32 size = 0;
};
struct ParserConstantBufferBinding
{
    std::string name;
    SInt32 index = 0;
};

struct ParserSubProgram
{
    std::string text;
    ParserChannelBindings channels;
    ShaderKeywordSet keywordMask;
    std::vector<ParserValueParameter> valueParameters;
    std::vector<ParserMatrixParameter> matrixParameters;
    std::vector<ParserTextureParameter> textureParameters;
    std::vector<ParserBufferParameter> bufferParameters;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;
};

struct ParserProgram
{
    ~ParserProgram()
    {
        // Each pointer must come from new and have no other owner, since it is deleted here.
        for (ParserSubProgram* subProgram : subPrograms)
            delete subProgram;
    }
    std::vector<ParserSubProgram*> subPrograms;
};
} // namespace ShaderKit
