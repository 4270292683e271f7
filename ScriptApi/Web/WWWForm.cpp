/*
 * Collects form fields and turns them into a request's Content-Type header and body. The fields
 * sit in four parallel lists, where one index describes one field across name, file name, type and
 * bytes. A form that had no binary data added is written as URL-encoded pairs; adding binary data
 * switches the whole form to multipart, text fields included. get_headers and get_data both follow
 * containsFiles and the boundary made in Ctor, so their results match as long as no field is added
 * in between. WWWEscaping supplies the byte escaping for both layouts.
 */
#include "ScriptApi/Web/WWWForm.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/Random.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/MemoryStream.h"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Encoding;
using managed::MemoryStream;
using managed::Ref;
using managed::String;
using ByteArray = managed::Array<uint8_t>;
using StringList = managed::List<Ref<String>>;

namespace formtext {

constexpr int32_t kBoundaryLength = 40;
constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The fixed texts of the two body layouts.
constexpr std::string_view kFieldTypePrefix = "text/plain; charset=\"";
constexpr std::string_view kFieldTypeSuffix = "\"";
constexpr std::string_view kPngFileSuffix = ".png";
constexpr std::string_view kDataFileSuffix = ".dat";
constexpr std::string_view kPngType = "image/png";
constexpr std::string_view kDataType = "application/octet-stream";
constexpr std::string_view kContentTypeKey = "Content-Type";
constexpr std::string_view kMultipartType = "multipart/form-data; boundary=\"";
constexpr std::string_view kMultipartTypeEnd = "\"";
constexpr std::string_view kUrlEncodedType = "application/x-www-form-urlencoded";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kDelimiter = "--";
constexpr std::string_view kPartTypeHeader = "Content-Type: ";
constexpr std::string_view kDispositionName = "Content-Disposition: form-data; name=\"";
constexpr std::string_view kQuote = "\"";
// Starts with ';' because it is written right after the closing quote of the name.
constexpr std::string_view kFileNameParameter = "; filename=\"";
constexpr std::string_view kEncodedWordOpen = "=?";
constexpr std::string_view kEncodedWordQ = "?Q?";
constexpr std::string_view kEncodedWordClose = "?=";

// Copies the bytes unchanged, without a terminator.
void WriteAscii(MemoryStream& stream, std::string_view text)
{
    stream.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void WriteArray(MemoryStream& stream, const Ref<ByteArray>& bytes)
{
    if (!bytes)
        ThrowNullReference();
    stream.Write(bytes->AsSpan());
}

// The parts may be views of temporaries in the caller's argument list: those live until the whole
// call expression ends, and the characters are copied here.
Ref<String> Concat(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (std::u16string_view part : parts)
        text += part;
    return detail::Str(text);
}

// Widens byte by byte, which is correct for ASCII text and not for multi-byte UTF-8.
std::u16string Utf16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A name or file name of the multipart layout: as it is when 7-bit clean and free of the encoded-word opener,
// else one Q-encoded word of its UTF-8 bytes.
Ref<String> HeaderSafe(const Ref<String>& text)
{
    if (!text)
        ThrowNullReference();
    Ref<Encoding> utf8 = Encoding::get_UTF8();
    const std::u16string opener = Utf16(kEncodedWordOpen);
    // Plain text that contains "=?" is encoded too, since a reader could otherwise take it for the
    // start of an encoded word.
    if (WWWEscaping::SevenBitClean(text, utf8) && text->GetChars().find(opener) == std::u16string::npos)
        return text;
    // The header name of the encoding sits between "=?" and "?Q?", so "é" ends in "?Q?=C3=A9?=".
    const std::u16string header = utf8->get_HeaderName()->GetChars();
    return Concat({opener, header, Utf16(kEncodedWordQ), WWWEscaping::QPEncode(text, utf8)->GetChars(),
                   Utf16(kEncodedWordClose)});
}

// The length is tested first, so the comparison cannot read past a short array. Exactly eight
// bytes, a signature with nothing after it, do not count as PNG.
bool IsPng(const ByteArray& bytes)
{
    return bytes.GetLength() > 8 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

} // namespace formtext
using namespace formtext;

Ref<WWWForm> WWWForm::Create()
{
    Ref<WWWForm> form = managed::New<WWWForm>();
    form->Ctor();
    return form;
}

void WWWForm::Ctor()
{
    formData = managed::New<managed::List<Ref<ByteArray>>>();
    fieldNames = managed::New<StringList>();
    fileNames = managed::New<StringList>();
    types = managed::New<StringList>();
    boundary = ByteArray::Create(kBoundaryLength);
    // Digits, upper-case and lower-case letters, each equally likely.
    for (uint8_t& b : *boundary)
    {
        // The upper bound is exclusive, so r is one of 62 values from 48 to 109: 10 digits and
        // twice 26 letters.
        int32_t r = Random::Range(48, 110);
        // Jumps the gap between '9' and 'A': 57 stays '9', 58 becomes 65 'A' and 83 becomes 90
        // 'Z'.
        if (r > 57)
            r += 7;
        // Works on the already shifted value, so the order of the two tests matters: 84 became 91
        // above and is now 97 'a', and 109 became 116 and is now 122 'z'.
        if (r > 90)
            r += 6;
        b = static_cast<uint8_t>(r);
    }
}

void WWWForm::AddField(Ref<String> fieldName, Ref<String> value)
{
    AddField(std::move(fieldName), std::move(value), Encoding::get_UTF8());
}

void WWWForm::AddField(Ref<String> fieldName, Ref<String> value, Ref<Encoding> encoding)
{
    if (!encoding || !formData)
        ThrowNullReference();
    // Encoded before the first Add, so an exception raised here leaves the four lists at equal
    // length.
    Ref<ByteArray> bytes = encoding->GetBytes(value);
    fieldNames->Add(std::move(fieldName));
    // The null keeps the lists aligned and tells get_data to write no filename parameter.
    fileNames->Add(nullptr);
    formData->Add(std::move(bytes));
    // Used by the multipart layout; the URL-encoded body does not carry it.
    types->Add(Concat({Utf16(kFieldTypePrefix), encoding->get_WebName()->GetChars(), Utf16(kFieldTypeSuffix)}));
}

void WWWForm::AddBinaryData(Ref<String> fieldName, Ref<ByteArray> contents, Ref<String> fileName)
{
    AddBinaryData(std::move(fieldName), std::move(contents), std::move(fileName), nullptr);
}

void WWWForm::AddBinaryData(Ref<String> fieldName, Ref<ByteArray> contents, Ref<String> fileName,
                            Ref<String> mimeType)
{
    if (!contents || !formData)
        ThrowNullReference();
    // Nothing in the code here sets this back, so the form stays multipart from now on.
    containsFiles = true;
    const bool png = IsPng(*contents);
    if (!fileName)
    {
        if (!fieldName)
            ThrowNullReference();
        // A field "shot" becomes "shot.png" when the contents start like a PNG and "shot.dat"
        // otherwise.
        fileName = Concat({fieldName->GetChars(), Utf16(png ? kPngFileSuffix : kDataFileSuffix)});
    }
    if (!mimeType)
        mimeType = detail::Str(png ? kPngType : kDataType);
    fieldNames->Add(std::move(fieldName));
    fileNames->Add(std::move(fileName));
    // The list refers to the caller's array, so changes made to it before get_data runs show up in
    // the body.
    formData->Add(std::move(contents));
    types->Add(std::move(mimeType));
}

Ref<managed::Hashtable> WWWForm::get_headers()
{
    Ref<managed::Hashtable> headers = managed::New<managed::Hashtable>();
    if (containsFiles)
    {
        if (!boundary)
            ThrowNullReference();
        // The boundary stands in quotes here and without them in the body.
        headers->Set(detail::Str(kContentTypeKey),
                     Concat({Utf16(kMultipartType), Encoding::get_UTF8()->GetString(boundary)->GetChars(),
                             Utf16(kMultipartTypeEnd)}));
    }
    else
        headers->Set(detail::Str(kContentTypeKey), detail::Str(kUrlEncodedType));
    return headers;
}

// Builds the body anew on each call. Multipart writes a delimiter, the part's headers, a blank
// line and the bytes for each field, then a closing delimiter; the other layout joins name=value
// pairs with '&'.
Ref<ByteArray> WWWForm::get_data()
{
    if (!formData)
        ThrowNullReference();
    Ref<Encoding> utf8 = Encoding::get_UTF8();
    if (containsFiles)
    {
        Ref<MemoryStream> stream = managed::New<MemoryStream>(1024);
        for (int32_t i = 0; i < formData->GetCount(); ++i)
        {
            // The line break belongs to the delimiter, not to the previous part's content, so file
            // bytes are not lengthened by it.
            WriteAscii(*stream, kLineBreak);
            WriteAscii(*stream, kDelimiter);
            WriteArray(*stream, boundary);
            WriteAscii(*stream, kLineBreak);
            WriteAscii(*stream, kPartTypeHeader);
            WriteArray(*stream, utf8->GetBytes(types->GetItem(i)));
            WriteAscii(*stream, kLineBreak);
            WriteAscii(*stream, kDispositionName);
            WriteArray(*stream, utf8->GetBytes(HeaderSafe(fieldNames->GetItem(i))));
            WriteAscii(*stream, kQuote);
            if (Ref<String> fileName = fileNames->GetItem(i))
            {
                WriteAscii(*stream, kFileNameParameter);
                WriteArray(*stream, utf8->GetBytes(HeaderSafe(fileName)));
                WriteAscii(*stream, kQuote);
            }
            WriteAscii(*stream, kLineBreak);
            // The second line break makes the blank line that separates the part's headers from
            // its content.
            WriteAscii(*stream, kLineBreak);
            WriteArray(*stream, formData->GetItem(i));
        }
        WriteAscii(*stream, kLineBreak);
        WriteAscii(*stream, kDelimiter);
        WriteArray(*stream, boundary);
        // The two dashes after the boundary mark the end of the body, as opposed to the start of
        // another part.
        WriteAscii(*stream, kDelimiter);
        WriteAscii(*stream, kLineBreak);
        return stream->ToArray();
    }
    Ref<MemoryStream> stream = managed::New<MemoryStream>(1024);
    for (int32_t i = 0; i < formData->GetCount(); ++i)
    {
        // The separator goes before all pairs but the first, giving "a=1&b=2" with no trailing
        // '&'.
        if (i > 0)
            stream->WriteByte('&');
        // Names are converted to UTF-8 here, while values keep the bytes of the encoding given to
        // AddField.
        WriteArray(*stream, WWWEscaping::URLEncode(utf8->GetBytes(fieldNames->GetItem(i))));
        stream->WriteByte('=');
        WriteArray(*stream, WWWEscaping::URLEncode(formData->GetItem(i)));
    }
    return stream->ToArray();
}

// The tables and characters below are empty or zero until EnsureStatics has run.
Ref<ByteArray> WWWEscaping::ucHexChars;
Ref<ByteArray> WWWEscaping::lcHexChars;
uint8_t WWWEscaping::urlEscapeChar = 0;
uint8_t WWWEscaping::urlSpace = 0;
Ref<ByteArray> WWWEscaping::urlForbidden;
uint8_t WWWEscaping::qpEscapeChar = 0;
uint8_t WWWEscaping::qpSpace = 0;
Ref<ByteArray> WWWEscaping::qpForbidden;

// Also used to turn QPEncode's bytes back into a string, which loses nothing because Encode writes
// 7-bit bytes.
Ref<Encoding> WWWEscaping::DefaultEncoding()
{
    return Encoding::get_ASCII();
}

// call_once lets several threads arrive together: one fills the tables and the others wait until
// they are complete.
void WWWEscaping::EnsureStatics()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Ref<Encoding> ascii = DefaultEncoding();
        ucHexChars = ascii->GetBytes(detail::Str("0123456789ABCDEF"));
        lcHexChars = ascii->GetBytes(detail::Str("0123456789abcdef"));
        urlEscapeChar = '%';
        urlSpace = '+';
        // Printable bytes other than letters, digits and "*-._" (the form encoding's safe set).
        urlForbidden = ascii->GetBytes(detail::Str("!\"#$%&'()+,/:;<=>?@[\\]^`{|}~"));
        qpEscapeChar = '=';
        qpSpace = '_';
        // Printable bytes other than letters, digits and "!*+-/" (what an encoded word may carry).
        qpForbidden = ascii->GetBytes(detail::Str("\"#$%&'(),.:;<=>?@[\\]^_`{|}~"));
    });
}

Ref<ByteArray> WWWEscaping::URLEncode(Ref<ByteArray> toEncode)
{
    // Needed although Encode does the same, because the static fields are read as arguments before
    // Encode is entered.
    EnsureStatics();
    return Encode(std::move(toEncode), urlEscapeChar, urlSpace, urlForbidden, false);
}

Ref<String> WWWEscaping::QPEncode(Ref<String> toEncode, Ref<Encoding> encoding)
{
    EnsureStatics();
    if (!encoding)
        ThrowNullReference();
    Ref<ByteArray> bytes = encoding->GetBytes(std::move(toEncode));
    return DefaultEncoding()->GetString(Encode(bytes, qpEscapeChar, qpSpace, qpForbidden, true));
}

// Replaces a space with its own character, escapes control, non-ASCII and forbidden bytes as the
// escape character plus two hex digits, and copies the rest. With the URL settings "a+b c" gives
// "a%2bb+c": a real '+' has to be escaped, or it would read as a space.
Ref<ByteArray> WWWEscaping::Encode(Ref<ByteArray> input, uint8_t escapeChar, uint8_t space,
                                   Ref<ByteArray> forbidden, bool uppercase)
{
    EnsureStatics();
    if (!input)
        ThrowNullReference();
    // A starting capacity and not a limit; input in which every byte is escaped takes three bytes
    // for each one.
    Ref<MemoryStream> stream = managed::New<MemoryStream>(input->GetLength() * 2);
    const Ref<ByteArray>& table = uppercase ? ucHexChars : lcHexChars;
    for (uint8_t b : *input)
    {
        if (b == 32)
            stream->WriteByte(space);
        else if (b < 32 || b > 126 || ByteArrayContains(forbidden, b))
        {
            stream->WriteByte(escapeChar);
            stream->Write(Byte2Hex(b, table)->AsSpan());
        }
        else
            stream->WriteByte(b);
    }
    return stream->ToArray();
}

// The high four bits index the first digit and the low four the second: 0xE9 gives digits 14 and
// 9, "e9" in the lower-case table. The table needs 16 entries.
Ref<ByteArray> WWWEscaping::Byte2Hex(uint8_t b, Ref<ByteArray> hexChars)
{
    if (!hexChars)
        ThrowNullReference();
    return ByteArray::Create({(*hexChars)[b >> 4], (*hexChars)[b & 15]});
}

bool WWWEscaping::ByteArrayContains(Ref<ByteArray> array, uint8_t b)
{
    if (!array)
        detail::ThrowNew<managed::ArgumentNullException>("Value cannot be null.\nParameter name: array");
    return std::find(array->begin(), array->end(), b) != array->end();
}

bool WWWEscaping::SevenBitClean(Ref<String> s, Ref<Encoding> e)
{
    if (!e)
        ThrowNullReference();
    return SevenBitClean(e->GetBytes(std::move(s)));
}

// Space counts as clean, while tabs and line breaks do not, so a name with a line break gets
// encoded before it reaches a part header. An empty array is clean.
bool WWWEscaping::SevenBitClean(Ref<ByteArray> input)
{
    if (!input)
        ThrowNullReference();
    return std::all_of(input->begin(), input->end(), [](uint8_t b) { return b >= 32 && b <= 126; });
}

void DeclareWWWForm(managed::Image& image)
{
    ClassBuilder<WWWForm>(image, kNs, "WWWForm").Members();
    // Fills the static fields before their class is declared to the image.
    WWWEscaping::EnsureStatics();
    ClassBuilder<WWWEscaping>(image, kNs, "WWWEscaping").Members();
}

} // namespace VelmoEngine
