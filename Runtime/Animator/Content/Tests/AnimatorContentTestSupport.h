/*
 * Takes a test from a description to built bytes, and from there into live objects read out of a
 * file in memory, or into a parsed JSON dump. Errors from the builder and the dumper become test
 * failures here, so a caller needs to look only at the bool. The reader owns the objects it hands
 * out and deletes them when it goes away, so it has to outlive their use, as the dump document has
 * to outlive values found in it.
 */
#pragma once
// Built files read back as the player reads them, and the dump's objects.
#include <gtest/gtest.h>

#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace animatorcontenttest
{
class ReadFile
{
public:
    explicit ReadFile(const std::vector<UInt8>& bytes) : m_Bytes(bytes)
    {
        void* blocks[1] = {m_Bytes.data()};
        m_Open = m_File.OpenMemory("animator.assets", blocks, static_cast<UInt32>(m_Bytes.size()), 0, 0);
    }
    ~ReadFile()
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // Gives null when the file did not open, the object could not be read or it is not a T. An
    // object of another type is still recorded and deleted with the rest.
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
    // A copy of the caller's bytes. It is declared before the file opened over it, so it is
    // destroyed after that file.
    std::vector<UInt8> m_Bytes;
    SerializedAssetFile m_File;
    bool m_Open = false;
    std::vector<Object*> m_Objects;
};

inline bool Build(const EngineString& description, std::vector<UInt8>& bytes)
{
    std::vector<EngineString> errors;
    const bool built = BuildSerializedFileInMemory(description, bytes, &errors);
    for (const EngineString& e : errors)
        ADD_FAILURE() << e;
    return built;
}

inline bool Dump(const std::vector<UInt8>& bytes, rapidjson::Document& dump, EngineString* text = nullptr)
{
    EngineString dumped;
    std::vector<EngineString> errors;
    if (!DumpSerializedFileBytes(bytes.data(), bytes.size(), dumped, &errors))
    {
        for (const EngineString& e : errors)
            ADD_FAILURE() << e;
        return false;
    }
    // The flag admits NaN and infinities, such as an infinite slope, which strict JSON cannot
    // express.
    dump.Parse<rapidjson::kParseNanAndInfFlag>(dumped.c_str(), dumped.size());
    if (text != nullptr)
        *text = dumped;
    if (dump.HasParseError())
        ADD_FAILURE() << "the dump is no JSON at " << dump.GetErrorOffset() << ":\n" << dumped;
    return !dump.HasParseError();
}

inline const rapidjson::Value* Dumped(const rapidjson::Document& dump, SInt32 localIdentifier)
{
    for (const rapidjson::Value& object : dump["objects"].GetArray())
        if (object["id"].GetInt() == localIdentifier)
            return &object;
    return nullptr;
}

// The object's stored bytes.
inline std::vector<UInt8> Stored(const std::vector<UInt8>& bytes, const rapidjson::Document& dump, SInt32 id)
{
    const rapidjson::Value* object = Dumped(dump, id);
    if (object == nullptr)
        return {};
    const size_t start = (*object)["layout"]["offset"].GetUint(), size = (*object)["layout"]["size"].GetUint();
    return std::vector<UInt8>(bytes.begin() + start, bytes.begin() + start + size);
}
} // namespace animatorcontenttest
