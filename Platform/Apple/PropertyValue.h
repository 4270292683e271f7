#pragma once
// Property-list values: what the platform's information files, user defaults
// and notifications carry. A value is a text (UTF-8), a number that keeps its
// type encoding, an array or a dictionary.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace apple
{
class PropertyValue
{
public:
    enum Kind
    {
        kText,
        kNumber,
        kArray,
        kDictionary,
    };
    // The number encodings kept: signed char (also the platform's booleans),
    // int, long long, float and double.
    enum Encoding : char
    {
        kChar = 'c',
        kInt = 'i',
        kLongLong = 'q',
        kFloat = 'f',
        kDouble = 'd',
    };
    using Array = std::vector<PropertyValue>;
    using Dictionary = std::map<std::string, PropertyValue>;

    PropertyValue() : m_Kind(kDictionary) {}
    static PropertyValue Text(std::string text);
    static PropertyValue Bool(bool value) { return Integer(kChar, value ? 1 : 0); }
    // An integer number; the value is cut to the encoding's width (c, i or q).
    static PropertyValue Integer(Encoding encoding, int64_t value);
    // A floating number; f keeps the value as float.
    static PropertyValue Real(Encoding encoding, double value);
    static PropertyValue MakeArray(Array items = Array());
    static PropertyValue MakeDictionary(Dictionary entries = Dictionary());

    Kind GetKind() const { return m_Kind; }
    bool IsText() const { return m_Kind == kText; }
    bool IsNumber() const { return m_Kind == kNumber; }
    bool IsArray() const { return m_Kind == kArray; }
    bool IsDictionary() const { return m_Kind == kDictionary; }

    // Texts (empty for other kinds).
    const std::string& GetText() const { return m_Text; }

    // Numbers: the encoding as the platform's type text ("c", "i", "q", "f",
    // "d"; "" for other kinds) and the value read as each type: integers cut to
    // 32 bits for the int value, floats truncated towards zero.
    const char* GetObjCType() const;
    Encoding GetEncoding() const { return m_Encoding; }
    bool IsIntegerNumber() const { return m_Kind == kNumber && m_Encoding != kFloat && m_Encoding != kDouble; }
    int64_t GetLongLongValue() const;
    int32_t GetIntValue() const { return static_cast<int32_t>(static_cast<uint32_t>(GetLongLongValue())); }
    double GetDoubleValue() const;
    float GetFloatValue() const { return static_cast<float>(GetDoubleValue()); }
    bool GetBoolValue() const { return IsIntegerNumber() ? m_Integer != 0 : GetDoubleValue() != 0.0; }

    // Arrays and dictionaries (empty for other kinds).
    const Array& GetArray() const { return m_Array; }
    Array& GetArray() { return m_Array; }
    const Dictionary& GetDictionary() const { return m_Dictionary; }
    Dictionary& GetDictionary() { return m_Dictionary; }
    // The dictionary's value for key, or null.
    const PropertyValue* Find(const std::string& key) const;

    // Same kind, encoding, value (bit for bit for floating numbers) and items.
    bool operator==(const PropertyValue& other) const;
    bool operator!=(const PropertyValue& other) const { return !(*this == other); }

private:
    Kind m_Kind;
    Encoding m_Encoding = kInt;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_Text;
    Array m_Array;
    Dictionary m_Dictionary;
};

// JSON forms of property lists. Both readers take UTF-8 JSON whose top level is
// an object, refuse nesting deeper than kMaxPropertyDepth, and on failure
// answer false with a one-line reason (the output is then an empty dictionary).
constexpr int kMaxPropertyDepth = 64;

// Plain JSON, as information files are written by hand: true and false are
// boolean numbers (c), integers are long long numbers (q), other numbers are
// doubles (d); null is refused.
bool ReadPlainPropertyList(const char* data, size_t size, PropertyValue& out, std::string& error);

// The typed form that keeps every number's encoding: a number is an object of
// one member named by its encoding, {"i": 7} or {"f": 0.5}; a bare JSON number,
// true, false or null is refused. Floating numbers are written in their
// shortest exact form (NaN and Infinity as JSON's common extension), so a value
// reads back bit for bit.
bool ReadTypedPropertyList(const char* data, size_t size, PropertyValue& out, std::string& error);
// False only when a text is not well-formed UTF-8 (its reason in error).
bool WriteTypedPropertyList(const PropertyValue& dictionary, std::string& out, std::string& error);

// Whether the bytes are well-formed UTF-8.
bool IsWellFormedUTF8(const char* text, size_t length);
}
