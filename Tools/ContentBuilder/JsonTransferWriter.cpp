/*
 * Keeps a stack of frames, one for each compound being filled, with the caller's object at the
 * bottom. Named fields become members of the top frame, while reference data called from inside a
 * compound replaces that frame's whole value. References are first turned into a file ID and path
 * ID by the reference table. Raw bytes take two calls, the name and then the data, and end up as
 * one hex string.
 */
#include "Tools/ContentBuilder/JsonTransferWriter.h"

JsonTransferWriter::JsonTransferWriter(rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator,
                                       ContentReferenceTable& references, UInt32 transferFlags)
    : TransferBase(transferFlags), m_Allocator(allocator), m_References(references)
{
    out.SetObject();
    m_Frames.push_back({&out, false});
}

void JsonTransferWriter::AddField(const char* name, rapidjson::Value& value)
{
    rapidjson::Value& frame = *m_Frames.back().value;
    // A nested compound starts as null and becomes an object at its first named field.
    if (frame.IsNull())
        frame.SetObject();
    if (!frame.IsObject())
        return; // the compound was already given as one value
    frame.AddMember(rapidjson::Value(name, m_Allocator), value, m_Allocator);
}

rapidjson::Value JsonTransferWriter::Reference(SInt32 instanceID)
{
    SInt32 fileID = 0, pathID = 0;
    m_References.GetLocalIdentifier(instanceID, fileID, pathID);
    return m_References.ReferenceToJson(fileID, pathID, m_Allocator);
}

void JsonTransferWriter::TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags)
{
    // Keeps the pointer, not the text, so the name must stay alive until TransferTypelessData has
    // used and cleared it.
    m_PendingTypelessName = name;
}

void JsonTransferWriter::TransferTypelessData(UInt32 byteSize, const void* data, UInt32 fieldFlags)
{
    static const char kDigits[] = "0123456789abcdef";
    EngineString hex;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    if (bytes != nullptr)
    {
        hex.reserve(byteSize * 2);
        for (UInt32 i = 0; i < byteSize; ++i)
        {
            // High digit first: the byte 0x3F gives "3f".
            hex.push_back(kDigits[bytes[i] >> 4]);
            hex.push_back(kDigits[bytes[i] & 15]);
        }
    }
    rapidjson::Value value(hex.c_str(), static_cast<rapidjson::SizeType>(hex.size()), m_Allocator);
    AddField(m_PendingTypelessName != nullptr ? m_PendingTypelessName : "data", value);
    m_PendingTypelessName = nullptr;
}

void JsonTransferWriter::TransferPPtrData(SInt32& instanceID)
{
    *m_Frames.back().value = Reference(instanceID);
    // Without this mark ValueOf would take a null reference for a compound without fields and turn
    // it into an empty object.
    m_Frames.back().whole = true;
}

void JsonTransferWriter::TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags)
{
    rapidjson::Value value = Reference(instanceID);
    AddField(name, value);
}

void JsonTransferWriter::TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    *m_Frames.back().value = Reference(LazyReferenceWordToInstanceID(word, instanceIDOfObject));
    m_Frames.back().whole = true;
}

void JsonTransferWriter::TransferLazyReference(uintptr_t& word, const char* name, const char* typeName,
                                               UInt32 fieldFlags, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    rapidjson::Value value = Reference(LazyReferenceWordToInstanceID(word, instanceIDOfObject));
    AddField(name, value);
}
