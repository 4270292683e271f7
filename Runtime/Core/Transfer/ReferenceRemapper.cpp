/*
 * The named transfers wrap the Data forms and add only the field's own flags for the length of the
 * call. The Data forms do the remapping and leave the reference untouched when there is no
 * functor.
 */
#include "Runtime/Core/Transfer/ReferenceRemapper.h"

ReferenceRemapper::ReferenceRemapper(UInt32 transferFlags, bool writeBack)
    : TransferBase(transferFlags), m_WriteBack(writeBack), m_FlagStack(kMemSerialization)
{
    // The bottom entry must stay, since GetCurrentFieldFlags and PushFieldFlags read the top
    // without checking for an empty stack.
    m_FlagStack.push_back(0);
}

void ReferenceRemapper::TransferPPtrData(SInt32& instanceID)
{
    if (m_Functor == nullptr)
        return;
    SInt32 remapped = m_Functor->GenerateInstanceID(instanceID, GetCurrentFieldFlags());
    if (m_WriteBack)
        instanceID = remapped;
}

void ReferenceRemapper::TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags)
{
    // With 1 on top, flags 4 make 5 for this one call. The pop below tests the same condition,
    // which keeps the stack balanced.
    if (fieldFlags != 0)
        PushFieldFlags(fieldFlags);
    TransferPPtrData(instanceID);
    if (fieldFlags != 0)
        PopFieldFlags();
}

void ReferenceRemapper::TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    if (m_Functor == nullptr)
        return;
    SInt32 instanceID = LazyReferenceWordToInstanceID(word, instanceIDOfObject);
    SInt32 remapped = m_Functor->GenerateInstanceID(instanceID, GetCurrentFieldFlags());
    // Without write back the word keeps its form, pointer or ID, although the functor has seen the
    // ID.
    if (m_WriteBack)
        word = InstanceIDToLazyReferenceWord(remapped);
}

void ReferenceRemapper::TransferLazyReference(uintptr_t& word, const char* name, const char* typeName, UInt32 fieldFlags,
                                              LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    if (fieldFlags != 0)
        PushFieldFlags(fieldFlags);
    TransferLazyReferenceData(word, instanceIDOfObject);
    if (fieldFlags != 0)
        PopFieldFlags();
}
