#include "Platform/Plugins/JsonReader.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace plugins {
namespace {

using managed::Ref;

// True when a number text that from_chars found out of range is too large (rather than too small) for a Double:
// its leading significant digit stands above the units. Only the extremes are out of range, so the sign of the
// decimal exponent decides.
bool JsonNumberOverflows(std::string_view text)
{
    size_t i = text[0] == '-' ? 1 : 0;
    int64_t magnitude = 0;      // position of the first significant digit: 1 for units, 0 for tenths
    bool significant = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (significant || text[i] != '0')
        {
            significant = true;
            ++magnitude;
        }
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        {
            if (significant)
                continue;
            if (text[i] != '0')
                significant = true;
            else
                --magnitude;
        }
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; i < text.size(); ++i)
            if (exponent < 1000000000)  // saturates: far past either limit
                exponent = exponent * 10 + (text[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// Builds the tree from the reader's events. Open containers wait on a stack of their own, so nesting costs no
// recursion here either.
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder>
{
public:
    bool StartObject() { return Open(managed::New<managed::Hashtable>(), nullptr); }
    bool StartArray()
    {
        Ref<managed::ArrayList> list = managed::New<managed::ArrayList>();
        managed::ArrayList* raw = list.Get();
        return Open(std::move(list), raw);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        Ref<managed::String> key = MakeString(text, length);
        if (!key)
            return false;
        m_Stack.back().key = std::move(key);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        Ref<managed::String> value = MakeString(text, length);
        return value && Add(std::move(value));
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const std::string_view number(text, length);
        const char* end = text + length;
        if (number.find_first_of(".eE") == std::string_view::npos)
        {
            int64_t integer = 0;
            const auto result = std::from_chars(text, end, integer);
            if (result.ec == std::errc() && result.ptr == end)
                return Add(managed::Box(integer));
        }
        double real = 0;
        const auto result = std::from_chars(text, end, real);
        if (result.ec == std::errc::result_out_of_range)
        {
            if (JsonNumberOverflows(number))
                return Fail("the number " + std::string(number) + " is too large");
            real = text[0] == '-' ? -0.0 : 0.0;
        }
        else if (result.ec != std::errc() || result.ptr != end)
            return Fail("the number " + std::string(number) + " is unreadable");
        return Add(managed::Box(real));
    }
    bool Bool(bool flag) { return Add(managed::Box(flag)); }
    bool Null() { return Add(Ref<managed::Object>()); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    Ref<managed::Object>& GetResult() { return m_Result; }
    const std::string& GetError() const { return m_Error; }

private:
    struct Frame
    {
        Ref<managed::Object> container;
        managed::ArrayList* list;   // the container as a list, null for an object
        Ref<managed::String> key;   // an object's member being read
    };

    bool Fail(std::string error)
    {
        if (m_Error.empty())
            m_Error = std::move(error);
        return false;
    }

    // The reader passes escapes through as UTF-8 and lets an escaped lone low surrogate through as its
    // (ill-formed) three bytes: the strict conversion refuses it.
    Ref<managed::String> MakeString(const char* text, rapidjson::SizeType length)
    {
        std::u16string chars;
        if (!managed::String::Utf8ToUtf16(std::string_view(text, length), chars))
        {
            Fail("a text is not well-formed UTF-8 (an unpaired surrogate)");
            return {};
        }
        return managed::New<managed::String>(std::move(chars));
    }

    bool Open(Ref<managed::Object> container, managed::ArrayList* list)
    {
        if (static_cast<int>(m_Stack.size()) >= JsonReader::kMaxDepth)
            return Fail("values are nested deeper than " + std::to_string(JsonReader::kMaxDepth) + " levels");
        m_Stack.push_back(Frame{std::move(container), list, Ref<managed::String>()});
        return true;
    }

    bool Add(Ref<managed::Object> value)
    {
        if (m_Stack.empty())
        {
            m_Result = std::move(value);
            return true;
        }
        Frame& frame = m_Stack.back();
        if (frame.list)
            frame.list->Add(std::move(value));
        else
            // Set, not Add: a repeated key keeps its first place and takes the last value.
            static_cast<managed::Hashtable*>(frame.container.Get())->Set(std::move(frame.key), std::move(value));
        return true;
    }

    bool Close()
    {
        Ref<managed::Object> container = std::move(m_Stack.back().container);
        m_Stack.pop_back();
        return Add(std::move(container));
    }

    std::vector<Frame> m_Stack;
    Ref<managed::Object> m_Result;
    std::string m_Error;
};

} // namespace

Ref<managed::Object> JsonReader::Parse(std::string_view utf8, std::string* error)
{
    if (error)
        error->clear();
    if (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8.remove_prefix(3);
    JsonTreeBuilder builder;
    rapidjson::Reader reader;
    rapidjson::MemoryStream bytes(utf8.data(), utf8.size());
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(bytes, builder);
    if (result.IsError())
    {
        if (error)
            *error = (builder.GetError().empty() ? std::string(rapidjson::GetParseError_En(result.Code()))
                                                 : builder.GetError()) +
                     " (byte " + std::to_string(result.Offset()) + ")";
        return {};
    }
    // The reader takes a zero byte for the end of the text: whatever follows one is no part of a JSON value.
    if (bytes.Tell() != utf8.size())
    {
        if (error)
            *error = "The document root must not be followed by other values. (byte " + std::to_string(bytes.Tell()) +
                     ")";
        return {};
    }
    return std::move(builder.GetResult());
}

Ref<managed::Object> JsonReader::Parse(const Ref<managed::String>& text, std::string* error)
{
    if (!text.Get())
    {
        if (error)
            *error = "no text";
        return {};
    }
    return Parse(text->ToUtf8(), error);
}

} // namespace plugins
