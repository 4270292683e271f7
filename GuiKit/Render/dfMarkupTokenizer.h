#pragma once
// The tokenizers: markup (square-bracket colour and sprite tags), plain (text, white space, line feeds) and angle
// bracket (tags with named attributes; the kit calls it nowhere). Each answers its one instance's token list,
// the same list object on every call, cleared by the next call; every call first rewinds both record pools.
// A null source raises NullReferenceException.

#include <cstdint>

#include "GuiKit/Render/dfMarkupToken.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfMarkupTokenizer : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupTokenizer, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, tokens, source, index)
    VELMO_METHODS(Tokenize)

public:
    static managed::Ref<dfTextTokenList> Tokenize(managed::Ref<managed::String> source);

    managed::Ref<dfTextTokenList> tokens = managed::New<dfTextTokenList>();
    managed::Ref<managed::String> source;
    int32_t index = 0;
};

class dfPlainTextTokenizer : public managed::Object
{
    VELMO_SCRIPT("", dfPlainTextTokenizer, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, tokens)
    VELMO_METHODS(Tokenize)

public:
    static managed::Ref<dfTextTokenList> Tokenize(managed::Ref<managed::String> source);

    managed::Ref<dfTextTokenList> tokens = managed::New<dfTextTokenList>();
};

class dfAngleBracketTokenizer : public managed::Object
{
    VELMO_SCRIPT("", dfAngleBracketTokenizer, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, tokens, source, index)
    VELMO_METHODS(Tokenize)

public:
    static managed::Ref<dfTextTokenList> Tokenize(managed::Ref<managed::String> source);

    managed::Ref<dfTextTokenList> tokens = managed::New<dfTextTokenList>();
    managed::Ref<managed::String> source;
    int32_t index = 0;
};

} // namespace GuiKit
