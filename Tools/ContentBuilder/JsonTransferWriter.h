#pragma once
// The text-writing backend (for dump): runs a class's field list and builds
// the JSON object of the fields, in the forms JsonTransferReader reads, so a
// dump can be built again. References come out as null, {"id": n} or
// {"file": path, "id": n} through the reference table.
#include <type_traits>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Transfer/TransferBase.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/JsonPlainValues.h"

class JsonTransferWriter : public TransferBase<JsonTransferWriter, TransferRole::kWriting>
{
public:
    // Fills out (made an object) with values allocated from allocator.
    JsonTransferWriter(rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator,
                       ContentReferenceTable& references, UInt32 transferFlags = kTransferSerializedFile);
    // The target of the files the builder writes: field lists that depend on it show that layout.
    SInt32 GetTargetPlatform() const { return 9; }


    template<class T> void Transfer(T& data, const char* name, UInt32 fieldFlags = 0);
    template<class T> void TransferSTLStyleArray(T& container, UInt32 arrayFlags = 0);


    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags = 0);
    void TransferTypelessData(UInt32 byteSize, const void* data, UInt32 fieldFlags = 0);

    void TransferPPtrData(SInt32& instanceID);
    void TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags = 0);
    void TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject);
    void TransferLazyReference(uintptr_t& word, const char* name, const char* typeName, UInt32 fieldFlags,
                               LazyReferenceInstanceIDFunction instanceIDOfObject);

private:
    void AddField(const char* name, rapidjson::Value& value);
    rapidjson::Value Reference(SInt32 instanceID);
    template<class T> rapidjson::Value ValueOf(T& data);

    rapidjson::Document::AllocatorType& m_Allocator;
    ContentReferenceTable& m_References;
    struct Frame
    {
        rapidjson::Value* value; // the compound being filled
        bool whole;              // given as one value (reference, element list)
    };
    std::vector<Frame> m_Frames;
    const char* m_PendingTypelessName = nullptr;
};

template<class T>
rapidjson::Value JsonTransferWriter::ValueOf(T& data)
{
    if constexpr (IsTransferPlain<T>::value)
        return JsonPlainValue(data);
    else if constexpr (IsTransferString<T>::value)
        return rapidjson::Value(data.data(), static_cast<rapidjson::SizeType>(data.size()), m_Allocator);
    else if constexpr (IsTransferArray<T>::value)
    {
        rapidjson::Value array(rapidjson::kArrayType);
        array.Reserve(static_cast<rapidjson::SizeType>(data.size()), m_Allocator);
        for (auto& element : data)
            array.PushBack(ValueOf(element), m_Allocator);
        return array;
    }
    else if constexpr (IsTransferPair<T>::value)
    {
        rapidjson::Value pair(rapidjson::kObjectType);
        pair.AddMember("first", ValueOf(data.first), m_Allocator);
        pair.AddMember("second", ValueOf(data.second), m_Allocator);
        return pair;
    }
    else
    {
        rapidjson::Value compound; // null until the field list gives it a shape
        m_Frames.push_back({&compound, false});
        data.Transfer(*this);
        const bool whole = m_Frames.back().whole;
        m_Frames.pop_back();
        if (compound.IsNull() && !whole)
            compound.SetObject();
        return compound;
    }
}

template<class T>
void JsonTransferWriter::Transfer(T& data, const char* name, UInt32 fieldFlags)
{
    rapidjson::Value value = ValueOf(data);
    AddField(name, value);
}

template<class T>
void JsonTransferWriter::TransferSTLStyleArray(T& container, UInt32 arrayFlags)
{
    rapidjson::Value array(rapidjson::kArrayType);
    for (auto& element : container)
        array.PushBack(ValueOf(element), m_Allocator);
    *m_Frames.back().value = std::move(array);
    m_Frames.back().whole = true;
}
