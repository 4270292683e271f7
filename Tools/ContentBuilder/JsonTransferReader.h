#pragma once
// The text-reading transfer backend: runs a class's field list and takes each
// field's value by name from a JSON object. A field the JSON does not name
// keeps the value it has (the object's Reset defaults); a JSON member that no
// field asked for is reported as an unknown field when the backend finishes.
// Problems (wrong JSON type, value out of range, bad reference) are appended
// to the error list; the field keeps its value and the run goes on.
//
// JSON forms: plain numbers for integers and floats (range-checked; NaN and
// Infinity accepted for floats), true/false (or 0/1) for bool, strings,
// arrays for "vector" fields, {"first": .., "second": ..} or a two-element
// array for pairs, objects for compound fields, hex text for typeless data,
// and references as null, a local identifier, {"id": n} or
// {"file": path or file ID, "id": n}. A reference to an object of this file
// must name an object of the field's class (ContentReferenceTable::CheckReferenceClass).
#include <cstring>
#include <type_traits>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Transfer/TransferBase.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/JsonPlainValues.h"

// PPtr<T>, the types derived from one (NamedPPtr) and LazyReference<T>:
// their GetTypeString names the class a reference must have.
template<class T> struct IsContentReferenceType
{
    template<class U> static std::true_type Test(const PPtr<U>*);
    template<class U> static std::true_type Test(const LazyReference<U>*);
    static std::false_type Test(...);
    static constexpr bool value = decltype(Test(static_cast<const T*>(nullptr)))::value;
};

class JsonTransferReader : public TransferBase<JsonTransferReader, TransferRole::kReading>
{
public:
    // fields: the object's JSON object (null: nothing is set). context names
    // the object in messages ("object 3 (GameObject)").
    JsonTransferReader(const rapidjson::Value* fields, ContentReferenceTable& references,
                       std::vector<EngineString>& errors, const EngineString& context,
                       UInt32 transferFlags = kTransferSerializedFile);
    // Reports the root object's unknown fields (once).
    void Finish();
    // A problem of the object as a whole (what a class's own text reader
    // finds after its fields were read), named like the field errors.
    void ReportError(const char* problem) { Error(EngineString(), problem); }
    // Whether the current object value names the key (a class's own text
    // reader tells a key left out from one given as null). Marks nothing used.
    bool HasField(const char* name) const;


    template<class T> void Transfer(T& data, const char* name, UInt32 fieldFlags = 0);
    // The current compound's value must be a JSON array of the elements.
    template<class T> void TransferSTLStyleArray(T& container, UInt32 arrayFlags = 0);


    // Hex text under name; TransferTypelessData then copies those bytes.
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags = 0);
    void TransferTypelessData(UInt32 byteSize, void* data, UInt32 fieldFlags = 0);

    void TransferPPtrData(SInt32& instanceID);
    void TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags = 0);
    void TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject);
    void TransferLazyReference(uintptr_t& word, const char* name, const char* typeName, UInt32 fieldFlags,
                               LazyReferenceInstanceIDFunction instanceIDOfObject);

private:
    struct Frame
    {
        const rapidjson::Value* value; // the compound's JSON value, or null
        EngineString path;             // "m_Items[2].m_Target"
        std::vector<bool> used;        // per member of an object value
        bool whole = false;            // taken as one value (array, reference, blob)
        const char* referenceType = nullptr; // a reference's type name ("PPtr<Transform>")
        bool reportedShape = false;
    };

    // The member of the current object value, marked used; null when absent.
    const rapidjson::Value* FindField(const char* name, EngineString& path);
    void PushFrame(const rapidjson::Value* value, const EngineString& path);
    void PopFrame();
    void Error(const EngineString& path, const char* problem);
    bool ReadReference(const rapidjson::Value& value, const EngineString& path, const char* typeName, SInt32& instanceID);
    bool ReadHex(const rapidjson::Value& value, const EngineString& path, std::vector<UInt8>& out);
    static EngineString Join(const EngineString& path, const char* name);

    template<class T> void TransferValue(T& data, const rapidjson::Value& value, const EngineString& path);
    template<class T> void ReadPlain(T& data, const rapidjson::Value& value, const EngineString& path);
    template<class T> void ReadElements(T& container, const rapidjson::Value& value, const EngineString& path);

    ContentReferenceTable& m_References;
    std::vector<EngineString>& m_Errors;
    EngineString m_Context;
    std::vector<Frame> m_Frames;
    std::vector<UInt8> m_PendingTypeless;
    bool m_Finished = false;
};

template<class T>
void JsonTransferReader::ReadPlain(T& data, const rapidjson::Value& value, const EngineString& path)
{
    EngineString problem;
    if (!ReadJsonPlain(data, value, problem))
        Error(path, problem.c_str());
}

template<class T>
void JsonTransferReader::ReadElements(T& container, const rapidjson::Value& value, const EngineString& path)
{
    if (!value.IsArray())
    {
        Error(path, "expected an array");
        return;
    }
    container.resize(value.Size());
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        TransferValue(container[i], value[i], path + "[" + std::to_string(i) + "]");
}

template<class T>
void JsonTransferReader::TransferValue(T& data, const rapidjson::Value& value, const EngineString& path)
{
    if constexpr (IsTransferPlain<T>::value)
        ReadPlain(data, value, path);
    else if constexpr (IsTransferString<T>::value)
    {
        if (value.IsString())
            data.assign(value.GetString(), value.GetStringLength());
        else
            Error(path, "expected a string");
    }
    else if constexpr (IsTransferArray<T>::value)
        ReadElements(data, value, path);
    else if constexpr (IsTransferPair<T>::value)
    {
        if (value.IsArray() && value.Size() == 2)
        {
            TransferValue(data.first, value[0], path + ".first");
            TransferValue(data.second, value[1], path + ".second");
        }
        else if (value.IsObject())
        {
            PushFrame(&value, path);
            Transfer(data.first, "first");
            Transfer(data.second, "second");
            PopFrame();
        }
        else
            Error(path, "expected {\"first\": .., \"second\": ..} or a two-element array");
    }
    else
    {
        PushFrame(&value, path);
        if constexpr (IsContentReferenceType<T>::value)
            m_Frames.back().referenceType = T::GetTypeString();
        data.Transfer(*this);
        PopFrame();
    }
}

template<class T>
void JsonTransferReader::Transfer(T& data, const char* name, UInt32 fieldFlags)
{
    EngineString path;
    const rapidjson::Value* value = FindField(name, path);
    if (value != nullptr)
        TransferValue(data, *value, path);
}

template<class T>
void JsonTransferReader::TransferSTLStyleArray(T& container, UInt32 arrayFlags)
{
    Frame& frame = m_Frames.back();
    if (frame.value == nullptr)
        return;
    frame.whole = true;
    const rapidjson::Value& value = *frame.value;
    const EngineString path = frame.path;
    ReadElements(container, value, path);
}
