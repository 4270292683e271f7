#pragma once
// What the content tests share: the bytes a class's stream should hold, written field by field as its
// data model lists them, and a build, dump and build-again round trip over a description.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

class ContentStreamBytes
{
public:
    ContentStreamBytes& Int(UInt32 value)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(UInt8(value >> (8 * i)));
        return *this;
    }
    ContentStreamBytes& Float(float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, 4);
        return Int(bits);
    }
    ContentStreamBytes& Bool(bool value)
    {
        m_Bytes.push_back(value ? 1 : 0);
        return *this;
    }
    ContentStreamBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    ContentStreamBytes& Text(const char* text)
    {
        Int(UInt32(std::strlen(text)));
        m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text));
        return Align();
    }
    ContentStreamBytes& Bytes(const std::vector<UInt8>& bytes)
    {
        Int(UInt32(bytes.size()));
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ContentStreamBytes& Reference(SInt32 localIdentifier) { return Int(0).Int(UInt32(localIdentifier)); }
    // An animation curve of (time, value) keys with flat slopes, clamped at both ends.
    ContentStreamBytes& Curve(std::initializer_list<std::pair<float, float>> keys)
    {
        Int(UInt32(keys.size()));
        for (const auto& key : keys)
            Float(key.first).Float(key.second).Float(0).Float(0);
        return Int(2).Int(2);
    }
    const std::vector<UInt8>& Get() const { return m_Bytes; }

private:
    std::vector<UInt8> m_Bytes;
};

// Builds a description of one object, className with the keys object (after class and id), that the builder
// refuses: nothing is written and the one error is "object 1 (className): " + message, where FOLDER stands for
// folder.
inline void ExpectRefusedObject(const char* className, const char* object, const char* message,
                                const EngineString& folder)
{
    const EngineString description =
        EngineString(R"({"objects": [{"class": ")") + className + R"(", "id": 1, )" + object + "}]}";
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    LogCapture log;
    EXPECT_FALSE(BuildSerializedFileInMemory(description, bytes, &errors));
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(errors.size(), 1u);
    EngineString expected = message;
    const size_t at = expected.find("FOLDER");
    if (at != EngineString::npos)
        expected.replace(at, 6, folder);
    EXPECT_EQ(errors[0], "object 1 (" + EngineString(className) + "): " + expected);
}

// The objects of built bytes, read as the player reads a file (deleted with the reader). References between
// them are not resolved: no persistent manager knows the file.
class ContentReadFile
{
public:
    explicit ContentReadFile(const std::vector<UInt8>& bytes) : m_Bytes(bytes)
    {
        void* blocks[1] = {m_Bytes.data()};
        m_Open = m_File.OpenMemory("content.assets", blocks, static_cast<UInt32>(m_Bytes.size()), 0, 0);
    }
    ~ContentReadFile()
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    template<class T> T* Read(SInt32 localIdentifier)
    {
        Object* object = nullptr;
        bool typeTreeChanged = false;
        if (m_Open)
            m_File.ReadObject(localIdentifier, 0, kCreateObjectDefault, false, typeTreeChanged, object);
        if (object != nullptr)
            m_Objects.push_back(object);
        return dynamic_cast<T*>(object);
    }

private:
    std::vector<UInt8> m_Bytes;
    SerializedAssetFile m_File;
    bool m_Open = false;
    std::vector<Object*> m_Objects;
};

// Mixed into a fixture: the bytes of the last build and its dump.
class ContentRoundTrip
{
protected:
    // Builds (expecting success) and checks that the dump shows every object by its fields and builds the same
    // bytes again.
    bool BuildAndDump(const EngineString& description)
    {
        std::vector<EngineString> errors;
        const bool built = BuildSerializedFileInMemory(description, m_Bytes, &errors);
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        if (!built)
            return false;
        EngineString text;
        EXPECT_TRUE(DumpSerializedFileBytes(m_Bytes.data(), m_Bytes.size(), text, &errors));
        m_Dump.Parse<rapidjson::kParseNanAndInfFlag>(text.c_str(), text.size());
        EXPECT_FALSE(m_Dump.HasParseError());
        std::vector<UInt8> again;
        EXPECT_TRUE(BuildSerializedFileInMemory(text, again, &errors));
        EXPECT_TRUE(again == m_Bytes) << "the dump builds other bytes";
        for (const rapidjson::Value& object : m_Dump["objects"].GetArray())
            EXPECT_TRUE(object.HasMember("fields")) << object["class"].GetString() << " dumped as data";
        return true;
    }
    const rapidjson::Value* Dumped(SInt32 localIdentifier) const
    {
        for (const rapidjson::Value& object : m_Dump["objects"].GetArray())
            if (object["id"].GetInt() == localIdentifier)
                return &object;
        return nullptr;
    }
    // The stored bytes of one object of the last build.
    std::vector<UInt8> StoredBytes(SInt32 localIdentifier) const
    {
        const rapidjson::Value* object = Dumped(localIdentifier);
        if (object == nullptr)
            return {};
        const size_t start = (*object)["layout"]["offset"].GetUint(), size = (*object)["layout"]["size"].GetUint();
        return std::vector<UInt8>(m_Bytes.begin() + start, m_Bytes.begin() + start + size);
    }

    std::vector<UInt8> m_Bytes;
    rapidjson::Document m_Dump;
};
