#pragma once

// WWWForm assembles a request body from named fields and files, URL-encoded or as a multipart form, with the
// matching content-type header; WWWEscaping holds the byte escaping both use.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Encoding.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class WWWForm final : public managed::Object
{
    VELMO_MEMBERS(WWWForm)
    VELMO_FIELDS(0, formData, fieldNames, fileNames, types, boundary, containsFiles)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_OVERLOADS(AddField, void(managed::Ref<managed::String>, managed::Ref<managed::String>), void(managed::Ref<managed::String>, managed::Ref<managed::String>, managed::Ref<managed::Encoding>))
    VELMO_OVERLOADS(AddBinaryData, void(managed::Ref<managed::String>, managed::Ref<managed::Array<uint8_t>>, managed::Ref<managed::String>),
        void(managed::Ref<managed::String>, managed::Ref<managed::Array<uint8_t>>, managed::Ref<managed::String>, managed::Ref<managed::String>))
    VELMO_GETTERS(headers, data)

public:
    using String = managed::String;
    template <class T>
    using Ref = managed::Ref<T>;
    using ByteArray = managed::Array<uint8_t>;

    // Creation without constructor (no lists, no boundary); scripts use Create.
    WWWForm() = default;
    static Ref<WWWForm> Create();
    // Four empty lists and a new random boundary of 40 letters and digits.
    void Ctor();

    // The value in UTF-8.
    void AddField(Ref<String> fieldName, Ref<String> value);
    void AddField(Ref<String> fieldName, Ref<String> value, Ref<managed::Encoding> encoding);
    void AddBinaryData(Ref<String> fieldName, Ref<ByteArray> contents, Ref<String> fileName);
    // A null file name or MIME type is made from the data: PNG or not.
    void AddBinaryData(Ref<String> fieldName, Ref<ByteArray> contents, Ref<String> fileName, Ref<String> mimeType);

    // "Content-Type": URL-encoded form, or multipart form data with the boundary once a file was added.
    Ref<managed::Hashtable> get_headers();
    // The body in that content type.
    Ref<ByteArray> get_data();

    Ref<managed::List<Ref<ByteArray>>> formData;
    Ref<managed::List<Ref<String>>> fieldNames;
    Ref<managed::List<Ref<String>>> fileNames;  // null entries for plain fields
    Ref<managed::List<Ref<String>>> types;
    Ref<ByteArray> boundary;
    bool containsFiles = false;
};

class WWWEscaping final : public managed::Object
{
    VELMO_MEMBERS(WWWEscaping)
    VELMO_STATIC_FIELDS(0, ucHexChars, lcHexChars, urlEscapeChar, urlSpace, urlForbidden, qpEscapeChar, qpSpace,
        qpForbidden)
    VELMO_METHODS(URLEncode, QPEncode, Encode, Byte2Hex, ByteArrayContains)
    VELMO_OVERLOADS(SevenBitClean, bool(managed::Ref<managed::String>, managed::Ref<managed::Encoding>), bool(managed::Ref<managed::Array<uint8_t>>))

public:
    using ByteArray = managed::Array<uint8_t>;
    template <class T>
    using Ref = managed::Ref<T>;

    // Space as '+', other bytes outside 33..126 or in the URL's forbidden list as '%' and two lower-case digits.
    static Ref<ByteArray> URLEncode(Ref<ByteArray> toEncode);
    // The text's bytes in the encoding, space as '_', other unsafe bytes as '=' and two upper-case digits, read
    // back as ASCII text.
    static Ref<managed::String> QPEncode(Ref<managed::String> toEncode, Ref<managed::Encoding> encoding);
    static Ref<ByteArray> Encode(Ref<ByteArray> input, uint8_t escapeChar, uint8_t space, Ref<ByteArray> forbidden,
                                 bool uppercase);
    static Ref<ByteArray> Byte2Hex(uint8_t b, Ref<ByteArray> hexChars);
    static bool ByteArrayContains(Ref<ByteArray> array, uint8_t b);
    static bool SevenBitClean(Ref<managed::String> s, Ref<managed::Encoding> e);
    // No byte below 32 or above 126.
    static bool SevenBitClean(Ref<ByteArray> input);

    // The static fields (made by the static constructor, on first use).
    static Ref<ByteArray> ucHexChars;  // quoted-printable digits
    static Ref<ByteArray> lcHexChars;  // URL digits
    static uint8_t urlEscapeChar;
    static uint8_t urlSpace;
    static Ref<ByteArray> urlForbidden;
    static uint8_t qpEscapeChar;
    static uint8_t qpSpace;
    static Ref<ByteArray> qpForbidden;

    // The text encoding of the fixed pieces: ASCII.
    static Ref<managed::Encoding> DefaultEncoding();
    // Runs the static constructor once.
    static void EnsureStatics();
};

} // namespace VelmoEngine
