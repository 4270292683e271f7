/*
 * Holds property values (texts, numbers with a type encoding, arrays, dictionaries) and converts
 * them from and to JSON. Reading runs one way for both forms: ReadPropertyList feeds the reader's
 * events to a PropertyListBuilder, which collects open containers on a stack and hands over the
 * finished top-level dictionary. The typed form writes a number as an object whose one key is its
 * encoding, such as {"i": 5}; the plain form takes bare numbers. WriteValue walks a value
 * recursively and refuses a nested dictionary that the typed reader would take for a number.
 */
#include "Platform/Apple/PropertyValue.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

namespace apple
{
PropertyValue PropertyValue::Text(std::string text)
{
    PropertyValue value;
    value.m_Kind = kText;
    value.m_Text = std::move(text);
    return value;
}

// Narrows by keeping the low bits, as a C cast would: 200 as kChar is stored as -56. Floating
// encodings are passed to Real, which passes integer encodings back here, so each function settles
// the ones the other hands over.
PropertyValue PropertyValue::Integer(Encoding encoding, int64_t integer)
{
    PropertyValue value;
    value.m_Kind = kNumber;
    value.m_Encoding = encoding;
    if (encoding == kChar)
        value.m_Integer = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(integer)));
    else if (encoding == kInt)
        value.m_Integer = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(integer)));
    else if (encoding == kLongLong)
        value.m_Integer = integer;
    else
        return Real(encoding, static_cast<double>(integer));
    return value;
}

PropertyValue PropertyValue::Real(Encoding encoding, double real)
{
    // The clamp keeps the cast to int64_t in range, and the fraction is dropped; Integer then
    // narrows the rest. 300.7 as kChar becomes 300, then 44, and NaN or an infinity becomes 0.
    if (encoding != kFloat && encoding != kDouble)
        return Integer(encoding, std::isfinite(real) ? static_cast<int64_t>(std::fmax(std::fmin(real, 9.2e18), -9.2e18)) : 0);
    PropertyValue value;
    value.m_Kind = kNumber;
    value.m_Encoding = encoding;
    // A kFloat number is rounded to float at once, so equality and output see a value that a float
    // can hold.
    value.m_Real = encoding == kFloat ? static_cast<double>(static_cast<float>(real)) : real;
    return value;
}

PropertyValue PropertyValue::MakeArray(Array items)
{
    PropertyValue value;
    value.m_Kind = kArray;
    value.m_Array = std::move(items);
    return value;
}

PropertyValue PropertyValue::MakeDictionary(Dictionary entries)
{
    // No kind is set here: a default-built value has to start out as a dictionary.
    PropertyValue value;
    value.m_Dictionary = std::move(entries);
    return value;
}

const char* PropertyValue::GetObjCType() const
{
    if (m_Kind != kNumber)
        return "";
    switch (m_Encoding)
    {
    case kChar: return "c";
    case kInt: return "i";
    case kLongLong: return "q";
    case kFloat: return "f";
    case kDouble: return "d";
    }
    return "";
}

int64_t PropertyValue::GetLongLongValue() const
{
    if (m_Kind != kNumber)
        return 0;
    if (IsIntegerNumber())
        return m_Integer;
    // Floating values outside the range saturate; NaN reads as 0.
    if (!(m_Real == m_Real))
        return 0;
    // The limit is 2^63, one more than the largest int64_t, and casting it would be undefined;
    // hence the test includes equality.
    if (m_Real >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (m_Real <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(m_Real);
}

double PropertyValue::GetDoubleValue() const
{
    if (m_Kind != kNumber)
        return 0.0;
    // Integers beyond 2^53 may be rounded here; GetLongLongValue returns them exactly.
    return IsIntegerNumber() ? static_cast<double>(m_Integer) : m_Real;
}

const PropertyValue* PropertyValue::Find(const std::string& key) const
{
    if (m_Kind != kDictionary)
        return nullptr;
    auto it = m_Dictionary.find(key);
    // Points into this value's own dictionary, so it must not be used after that entry is gone.
    return it != m_Dictionary.end() ? &it->second : nullptr;
}

bool PropertyValue::operator==(const PropertyValue& other) const
{
    if (m_Kind != other.m_Kind)
        return false;
    switch (m_Kind)
    {
    case kText: return m_Text == other.m_Text;
    // Numbers are equal when encoding and value bits agree: 1 as kInt differs from 1 as kLongLong,
    // 0.0 differs from -0.0, and a NaN equals a NaN with the same bits.
    case kNumber:
        return m_Encoding == other.m_Encoding &&
               (IsIntegerNumber() ? m_Integer == other.m_Integer
                                  : std::memcmp(&m_Real, &other.m_Real, sizeof(m_Real)) == 0);
    case kArray: return m_Array == other.m_Array;
    case kDictionary: return m_Dictionary == other.m_Dictionary;
    }
    return false;
}

bool IsWellFormedUTF8(const char* text, size_t length)
{
    rapidjson::MemoryStream bytes(text, length);
    // Bounded by length and not by a terminator, so zero bytes inside the text are accepted; a
    // sequence cut off at the end is not.
    while (bytes.Tell() < length)
    {
        unsigned codePoint;
        if (!rapidjson::UTF8<>::Decode(bytes, &codePoint))
            return false;
    }
    return true;
}

namespace
{
// The order is shared with values[] in IsNonFiniteNumber and the indices in WriteValue; change all
// three together.
const char* const kNonFiniteTexts[] = {"NaN", "Infinity", "-Infinity"};

bool IsEncodingName(const std::string& key)
{
    return key.size() == 1 && std::strchr("ciqfd", key[0]) != nullptr;
}

// Builds property values from the reader's events. Containers are kept on a
// stack of their own, so nesting costs no recursion.
class PropertyListBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PropertyListBuilder>
{
public:
    // typed chooses the form: true expects a type encoding around each number and refuses a bare
    // true or false, while false accepts both bare.
    explicit PropertyListBuilder(bool typed) : m_Typed(typed) {}

    bool StartObject() { return Open(PropertyValue::MakeDictionary(), true); }
    bool StartArray() { return Open(PropertyValue::MakeArray(), false); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        Frame& frame = m_Stack.back();
        // Set by RawNumber, so a second key after a bare number ends the parse: {"i": 5, "x": 6}
        // is refused at "x".
        if (!frame.numberKey.empty())
            return Fail("a number's object holds one member");
        if (!IsWellFormedUTF8(text, length))
            return Fail("a key is not well-formed UTF-8");
        frame.key.assign(text, length);
        // Checked here because the later emplace would quietly keep the first value.
        if (frame.value.GetDictionary().count(frame.key) != 0)
            return Fail("the key \"" + frame.key + "\" appears twice");
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        // The reader lets an escaped lone low surrogate through.
        if (!IsWellFormedUTF8(text, length))
            return Fail("a text is not well-formed UTF-8");
        return Add(PropertyValue::Text(std::string(text, length)));
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        if (!m_Typed)
        {
            PropertyValue number;
            // A point or exponent decides the type: 12 becomes kLongLong, 1e3 becomes kDouble. An
            // integer too big for int64_t is refused and not turned into a double.
            if (std::strpbrk(std::string(text, length).c_str(), ".eE") == nullptr)
            {
                if (!ParseNumber(PropertyValue::kLongLong, text, length, number))
                    return Fail("the integer " + std::string(text, length) + " is out of range");
            }
            else if (!ParseNumber(PropertyValue::kDouble, text, length, number))
                return Fail("the number " + std::string(text, length) + " is out of range");
            return Add(number);
        }
        // A bare number is only the one member of a number's object.
        if (m_Stack.empty())
            return Fail("the top level is not an object");
        Frame& frame = m_Stack.back();
        // The number must be the first member of a nested object whose key is an encoding. The
        // outermost object does not count, since the top level has to stay a dictionary.
        if (m_Stack.size() == 1 || !frame.isObject || !frame.value.GetDictionary().empty() || !frame.numberKey.empty() ||
            !IsEncodingName(frame.key))
            return Fail("the number " + std::string(text, length) + " has no type encoding");
        // Just noted for now; Close converts the text once the object is complete.
        frame.numberKey = frame.key;
        frame.numberText.assign(text, length);
        return true;
    }
    bool Bool(bool flag)
    {
        if (m_Typed)
            return Fail("a bare true or false has no type encoding");
        return Add(PropertyValue::Bool(flag));
    }
    bool Null() { return Fail("null is no property value"); }
    bool Default() { return Fail("unexpected value"); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    PropertyValue& GetResult() { return m_Result; }
    const std::string& GetError() const { return m_Error; }

private:
    struct Frame
    {
        PropertyValue value;
        bool isObject;
        std::string key;        // the member being read
        std::string numberKey;  // a number's object: its encoding
        std::string numberText; // and its bare number
    };

    bool Fail(std::string error)
    {
        // The first reason is kept. The false stops the reader, and ReadPropertyList then reports
        // this text.
        if (m_Error.empty())
            m_Error = std::move(error);
        return false;
    }

    bool Open(PropertyValue container, bool isObject)
    {
        if (m_Stack.empty() && (!isObject || m_Done))
            return Fail("the top level is not an object");
        // Counts the containers open now; in the typed form a number's object is one of them while
        // it is read.
        if (static_cast<int>(m_Stack.size()) >= kMaxPropertyDepth)
            return Fail("values are nested deeper than " + std::to_string(kMaxPropertyDepth) + " levels");
        m_Stack.push_back(Frame{std::move(container), isObject, std::string(), std::string(), std::string()});
        return true;
    }

    bool Add(PropertyValue value)
    {
        if (m_Stack.empty())
            return Fail("the top level is not an object");
        Frame& frame = m_Stack.back();
        if (!frame.numberKey.empty())
            return Fail("a number's object holds one member");
        if (frame.isObject)
            frame.value.GetDictionary().emplace(frame.key, std::move(value));
        else
            frame.value.GetArray().push_back(std::move(value));
        return true;
    }

    bool Close()
    {
        // Popped first, so that Add below puts the finished value into the parent, which is now
        // the top frame. For {"a": {"i": 5}} the inner frame closes with numberKey "i" and
        // numberText "5", the number replaces its empty dictionary, and Add files it under "a".
        Frame frame = std::move(m_Stack.back());
        m_Stack.pop_back();
        PropertyValue value = std::move(frame.value);
        if (!frame.numberKey.empty())
        {
            // The cast relies on each encoding's enumerator having its letter's value.
            const PropertyValue::Encoding encoding = static_cast<PropertyValue::Encoding>(frame.numberKey[0]);
            if (!ParseNumber(encoding, frame.numberText.data(), frame.numberText.size(), value))
                return Fail("the number " + frame.numberText + " does not fit its encoding \"" + frame.numberKey + "\"");
        }
        else if (m_Typed && !m_Stack.empty() && frame.isObject && value.GetDictionary().size() == 1 &&
                 IsEncodingName(value.GetDictionary().begin()->first))
        {
            // Nested, one member named like an encoding: only a number.
            PropertyValue number;
            // {"d": "Infinity"} becomes a number, {"i": "x"} is an error. The top-level object
            // skips this branch and stays a dictionary whatever its key.
            if (!IsNonFiniteNumber(value, number))
                return Fail("the number's object under \"" + value.GetDictionary().begin()->first +
                            "\" holds no number");
            value = std::move(number);
        }
        if (m_Stack.empty())
        {
            m_Result = std::move(value);
            m_Done = true;
            return true;
        }
        return Add(std::move(value));
    }

    // {"f": "NaN"} and the like: the floating numbers JSON has no digits for.
    static bool IsNonFiniteNumber(const PropertyValue& object, PropertyValue& out)
    {
        const PropertyValue::Dictionary& members = object.GetDictionary();
        if (!object.IsDictionary() || members.size() != 1)
            return false;
        const std::string& key = members.begin()->first;
        const PropertyValue& text = members.begin()->second;
        // Integer encodings have no such values, so {"i": "NaN"} is refused.
        if ((key != "f" && key != "d") || !text.IsText())
            return false;
        const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
        for (int i = 0; i < 3; ++i)
            if (text.GetText() == kNonFiniteTexts[i])
            {
                out = PropertyValue::Real(static_cast<PropertyValue::Encoding>(key[0]), values[i]);
                return true;
            }
        return false;
    }

    // The number text as the encoding's type: integers exactly in range,
    // floating numbers correctly rounded to that type and finite.
    static bool ParseNumber(PropertyValue::Encoding encoding, const char* text, size_t length, PropertyValue& out)
    {
        const char* end = text + length;
        if (encoding == PropertyValue::kFloat)
        {
            float real;
            // Parsed straight into a float to round once; going through double could round twice.
            // 1e39 is out of range here but fits kDouble.
            auto result = std::from_chars(text, end, real);
            if (result.ec != std::errc() || result.ptr != end)
                return false;
            out = PropertyValue::Real(encoding, real);
            return true;
        }
        if (encoding == PropertyValue::kDouble)
        {
            double real;
            auto result = std::from_chars(text, end, real);
            if (result.ec != std::errc() || result.ptr != end)
                return false;
            out = PropertyValue::Real(encoding, real);
            return true;
        }
        int64_t integer;
        auto result = std::from_chars(text, end, integer);
        // Text left over also fails: under an integer encoding, 1.5 stops at the point.
        if (result.ec != std::errc() || result.ptr != end)
            return false;
        // Checked before Integer, which would narrow silently: 200 as kChar is refused here and
        // not stored as -56.
        if ((encoding == PropertyValue::kChar && (integer < -128 || integer > 127)) ||
            (encoding == PropertyValue::kInt && (integer < INT32_MIN || integer > INT32_MAX)))
            return false;
        out = PropertyValue::Integer(encoding, integer);
        return true;
    }

    bool m_Typed;
    bool m_Done = false;
    std::vector<Frame> m_Stack;
    PropertyValue m_Result;
    std::string m_Error;
};

bool ReadPropertyList(bool typed, const char* data, size_t size, PropertyValue& out, std::string& error)
{
    // Set at once, so out is an empty dictionary when the read fails.
    out = PropertyValue::MakeDictionary();
    PropertyListBuilder builder(typed);
    rapidjson::Reader reader;
    rapidjson::MemoryStream bytes(data, size);
    // Iterative parsing keeps deep input off the call stack, and numbers arrive as text so that
    // the builder can parse the digits for their own encoding.
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult result = reader.Parse<kFlags>(bytes, builder);
    if (result.IsError())
    {
        // When the builder stops the parse, the reader knows no more than that it was terminated,
        // so the builder's own reason is preferred.
        if (!builder.GetError().empty())
            error = builder.GetError() + " (byte " + std::to_string(result.Offset()) + ")";
        else
            error = std::string("not JSON: ") + rapidjson::GetParseError_En(result.Code()) + " (byte " +
                    std::to_string(result.Offset()) + ")";
        return false;
    }
    out = std::move(builder.GetResult());
    return true;
}

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// On false the writer is left with unfinished output, which the caller has to discard. depth is 0
// for the top-level dictionary and grows by one per container.
bool WriteValue(Writer& writer, const PropertyValue& value, int depth, std::string& error)
{
    if (depth > kMaxPropertyDepth)
    {
        error = "values are nested deeper than " + std::to_string(kMaxPropertyDepth) + " levels";
        return false;
    }
    switch (value.GetKind())
    {
    case PropertyValue::kText:
        // The typed reader refuses such text, so it must not be written.
        if (!IsWellFormedUTF8(value.GetText().data(), value.GetText().size()))
        {
            error = "a text is not well-formed UTF-8";
            return false;
        }
        writer.String(value.GetText().data(), static_cast<rapidjson::SizeType>(value.GetText().size()));
        return true;
    case PropertyValue::kNumber:
    {
        writer.StartObject();
        writer.Key(value.GetObjCType());
        char digits[64];
        // to_chars gives the shortest digits that read back to the same value. 5.0 is written as
        // 5, and the key "d" keeps it a double. The float overload matters: 0.1 as kFloat gives
        // 0.1, not the longer digits the same value needs as a double.
        std::to_chars_result result;
        const double real = value.GetDoubleValue();
        if (value.IsIntegerNumber())
            result = std::to_chars(digits, digits + sizeof(digits), value.GetLongLongValue());
        else if (!std::isfinite(real))
        {
            const char* text = real != real ? kNonFiniteTexts[0] : real > 0 ? kNonFiniteTexts[1] : kNonFiniteTexts[2];
            writer.String(text);
            writer.EndObject();
            return true;
        }
        else if (value.GetEncoding() == PropertyValue::kFloat)
            result = std::to_chars(digits, digits + sizeof(digits), value.GetFloatValue());
        else
            result = std::to_chars(digits, digits + sizeof(digits), real);
        // Written raw, so the writer does not format the digits again.
        writer.RawValue(digits, static_cast<size_t>(result.ptr - digits), rapidjson::kNumberType);
        writer.EndObject();
        return true;
    }
    case PropertyValue::kArray:
        writer.StartArray();
        for (const PropertyValue& item : value.GetArray())
            if (!WriteValue(writer, item, depth + 1, error))
                return false;
        writer.EndArray();
        return true;
    case PropertyValue::kDictionary:
        // A nested dictionary of one member named like an encoding would read
        // back as a number.
        if (depth > 0 && value.GetDictionary().size() == 1 && IsEncodingName(value.GetDictionary().begin()->first))
        {
            // The top level is exempt, because the reader leaves that object a dictionary: {"i":
            // "text"} can be written there.
            error = "a dictionary whose one key is \"" + value.GetDictionary().begin()->first +
                    "\" cannot be told from a number";
            return false;
        }
        writer.StartObject();
        for (const auto& [key, item] : value.GetDictionary())
        {
            if (!IsWellFormedUTF8(key.data(), key.size()))
            {
                error = "a key is not well-formed UTF-8";
                return false;
            }
            writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
            if (!WriteValue(writer, item, depth + 1, error))
                return false;
        }
        writer.EndObject();
        return true;
    }
    return false;
}
} // namespace

bool ReadPlainPropertyList(const char* data, size_t size, PropertyValue& out, std::string& error)
{
    return ReadPropertyList(false, data, size, out, error);
}

bool ReadTypedPropertyList(const char* data, size_t size, PropertyValue& out, std::string& error)
{
    return ReadPropertyList(true, data, size, out, error);
}

bool WriteTypedPropertyList(const PropertyValue& dictionary, std::string& out, std::string& error)
{
    if (!dictionary.IsDictionary())
    {
        error = "the top level is not a dictionary";
        return false;
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 2);
    // out is assigned after the whole value has been written, so a failure leaves it as it was.
    if (!WriteValue(writer, dictionary, 0, error))
        return false;
    out.assign(buffer.GetString(), buffer.GetSize());
    out += '\n';
    return true;
}
}
