// The stream backends' reference transfers, kept apart from the rest of the
// backends: they are the only users of the reference translation.
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"

void BinaryStreamReader::TransferPPtrData(SInt32& instanceID)
{
    SInt32 first = 0, second = 0;
    m_Cache.Read(first);
    m_Cache.Read(second);
    instanceID = ConvertsReferences() ? LocalIdentifierToInstanceID(first, second) : first;
}

void BinaryStreamReader::TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    SInt32 instanceID = 0;
    TransferPPtrData(instanceID);
    word = InstanceIDToLazyReferenceWord(instanceID);
}

void BinaryStreamWriter::TransferPPtrData(SInt32& instanceID)
{
    SInt32 first = instanceID, second = 0;
    if (ConvertsReferences())
        InstanceIDToLocalIdentifier(instanceID, first, second);
    m_Cache.Write(first);
    m_Cache.Write(second);
}

void BinaryStreamWriter::TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    SInt32 instanceID = LazyReferenceWordToInstanceID(word, instanceIDOfObject);
    TransferPPtrData(instanceID);
}
