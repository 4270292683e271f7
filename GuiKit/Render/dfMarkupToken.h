#pragma once
// Text tokens: runs of text, white space, line feeds and bracketed tags, each pointing into its source string by
// character offsets (no copy), with the tags' attributes. Tokens and attributes come from two process-wide pools
// that every tokenize call rewinds, so one call's tokens stay valid until the next call of any tokenizer.

#include <cstdint>

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

enum class dfTextTokenType : int32_t
{
    Text = 1,        // characters without white space (also an attribute value)
    Whitespace = 2,  // white space but carriage return and line feed
    Newline = 3,     // one line feed
    StartTag = 4,    // offsets cover the tag name
    EndTag = 5,      // offsets cover the tag name
};

class dfTextToken;

class dfTextTokenAttribute : public managed::Object
{
    VELMO_SCRIPT("", dfTextTokenAttribute, managed::Object)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, Index, Key, Value)
    VELMO_METHODS(Obtain, Reset, GetAttribute)

public:
    // A pooled record (Index its place in the pool) holding key and value.
    static managed::Ref<dfTextTokenAttribute> Obtain(managed::Ref<dfTextToken> key, managed::Ref<dfTextToken> value);
    // Rewinds the pool: every record handed out becomes reusable.
    static void Reset();
    // The pool record at index; the list's out-of-range error outside the pool.
    static managed::Ref<dfTextTokenAttribute> GetAttribute(int32_t index);

    int32_t Index = 0;
    managed::Ref<dfTextToken> Key;
    managed::Ref<dfTextToken> Value;
};

class dfTextToken : public managed::Object
{
    VELMO_SCRIPT("", dfTextToken, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, value, Source, startAttributeIndex, AttributeCount, TokenType,
        StartOffset, EndOffset, Width, Height)
    VELMO_METHODS(Obtain, Reset)
    VELMO_GETTERS(Length, Value, Item)
    VELMO_PROPERTIES(AttributeCount, TokenType, Source, StartOffset, EndOffset, Width, Height)
    VELMO_OVERLOADS(Matches, bool(const managed::Ref<managed::String>&) const)
    VELMO_METHODS(AddAttribute, GetAttribute)

public:
    // A pooled record pointing at source[start..end] (end inclusive), its attributes, sizes and value cleared.
    static managed::Ref<dfTextToken> Obtain(managed::Ref<managed::String> source, dfTextTokenType type,
                                            int32_t startOffset, int32_t endOffset);
    // Rewinds the token pool.
    static void Reset();

    int32_t get_Length() const { return EndOffset - StartOffset + 1; }
    // The characters it covers, cut at the source's end; made on first use and kept.
    managed::Ref<managed::String> get_Value();
    // Source[StartOffset + i]; U+0000 before the start or past the source's end (Length does not bound it).
    char16_t get_Item(int32_t i) const;
    char16_t operator[](int32_t i) const { return get_Item(i); }
    // Same length and the same characters after invariant lower-casing.
    bool Matches(const managed::Ref<managed::String>& text) const;
    bool Matches(std::u16string_view text) const;
    // The attributes of one token are added one after another, no other attribute obtained in between.
    void AddAttribute(managed::Ref<dfTextToken> key, managed::Ref<dfTextToken> value);
    // None at or past AttributeCount; a negative i raises the pool list's out-of-range error.
    managed::Ref<dfTextTokenAttribute> GetAttribute(int32_t i) const;
    // The source's characters it covers, cut at the source's end (no string made).
    std::u16string_view GetChars() const;

    int32_t get_AttributeCount() const { return AttributeCount; }
    void set_AttributeCount(int32_t v) { AttributeCount = v; }
    dfTextTokenType get_TokenType() const { return TokenType; }
    void set_TokenType(dfTextTokenType v) { TokenType = v; }
    managed::Ref<managed::String> get_Source() const { return Source; }
    void set_Source(managed::Ref<managed::String> v) { Source = std::move(v); }
    int32_t get_StartOffset() const { return StartOffset; }
    void set_StartOffset(int32_t v) { StartOffset = v; }
    int32_t get_EndOffset() const { return EndOffset; }
    void set_EndOffset(int32_t v) { EndOffset = v; }
    int32_t get_Width() const { return Width; }
    void set_Width(int32_t v) { Width = v; }
    int32_t get_Height() const { return Height; }
    void set_Height(int32_t v) { Height = v; }

    // Fields, in order.
    managed::Ref<managed::String> value;  // Value once read
    managed::Ref<managed::String> Source;
    int32_t startAttributeIndex = 0;
    int32_t AttributeCount = 0;
    dfTextTokenType TokenType = dfTextTokenType::Text;
    int32_t StartOffset = 0;
    int32_t EndOffset = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

using dfTextTokenList = managed::List<managed::Ref<dfTextToken>>;

} // namespace GuiKit
