/*
 * Records a run over a field list as type-tree nodes. BeginTransfer opens a node under m_Current,
 * EndTransfer closes it and adds its byte size to the father's, and the array, blob and reference
 * methods are built from these two. Each begin needs its matching end, since m_Current carries the
 * position from call to call.
 */
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTree& root, UInt32 transferFlags, const void* objectBase, size_t objectSize)
    : TransferBase(transferFlags), m_Root(&root), m_ObjectBase(static_cast<const UInt8*>(objectBase)), m_ObjectSize(objectSize)
{
}

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* data, UInt32 fieldFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        node = m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = fieldFlags;
    }
    else
    {
        m_Current->m_Children.emplace_back();
        node = &m_Current->m_Children.back();
        node->m_Father = m_Current;
        // Flags pass down from father to child: 0x40 under a father with 0x1 gives 0x41. The
        // descendant-aligns bit describes a node's own subtree, so it is masked out.
        node->m_MetaFlag = (fieldFlags | m_Current->m_MetaFlag) & ~(UInt32)kFieldFlagDescendantAligns;
        node->m_IsArray = 0;
    }
    node->m_Type = typeName != nullptr ? typeName : "";
    node->m_Name = name != nullptr ? name : "";
    node->m_ByteSize = 0;
    if ((node->m_MetaFlag & kFieldFlagNoIndex) && (m_Flags & kTransferTypeTreeNoIndex))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;
    if (data != nullptr && m_ObjectBase != nullptr)
    {
        // Data outside the object, such as a local holding an array's size, gets no offset. In an
        // object of 64 bytes, data 16 bytes past the base gets 16.
        const UInt8* address = static_cast<const UInt8*>(data);
        if (address >= m_ObjectBase && (size_t)(address - m_ObjectBase) < m_ObjectSize)
            node->m_ByteOffset = (SInt32)(address - m_ObjectBase);
    }
    node->m_DirectPtr = const_cast<void*>(data);
    m_Current = node;
}

void TypeTreeBuilder::EndTransfer()
{
    if (m_Current == nullptr)
        return;
    TypeTree* child = m_Current;
    TypeTree* parent = child->m_Father;
    m_Current = parent;
    if (parent == nullptr)
        return;
    // Variable size spreads upwards: three floats sum to 12, but one string among them makes the
    // father -1, and later children leave it so.
    if (child->m_ByteSize == -1 || parent->m_ByteSize == -1)
        parent->m_ByteSize = -1;
    else
        parent->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kFieldFlagDescendantAligns)
        parent->m_MetaFlag |= kFieldFlagDescendantAligns;
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeData, UInt32 fieldFlags)
{
    BeginTransfer(name, typeName, nullptr, fieldFlags);
    m_Current->m_IsArray = 1;
    BeginTransfer("size", "int", sizeData, 0);
    m_Current->m_ByteSize = 4;
    m_BytePosition += 4;
    EndTransfer();
}

void TypeTreeBuilder::EndArrayTransfer()
{
    if (m_Current == nullptr)
        return;
    // The sum so far covers the count and one sample element, 4 + 4 for ints, which says nothing
    // about the real length.
    m_Current->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void TypeTreeBuilder::Align()
{
    m_BytePosition = (m_BytePosition + 3) & ~(size_t)3;
    // The mark goes on the last closed child, so Align has to come after that field's EndTransfer
    // and before its father's. Padding is not added to any node's byte size.
    if (m_Current != nullptr && !m_Current->m_Children.empty())
    {
        m_Current->m_Children.back().m_MetaFlag |= kFieldFlagAlignAfter;
        m_Current->m_MetaFlag |= kFieldFlagDescendantAligns;
    }
}

void TypeTreeBuilder::TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags)
{
    BeginArrayTransfer(name, "TypelessData", byteSize, fieldFlags);
    UInt8 element = 0;
    TransferPlain(element, "data", 0);
    EndArrayTransfer();
    Align();
    m_PendingTypeless = true;
}

void TypeTreeBuilder::TransferTypelessData(UInt32 byteSize, void* data, UInt32 fieldFlags)
{
    m_PendingTypeless = false;
}

void TypeTreeBuilder::TransferPPtrData(SInt32& instanceID)
{
    SInt32 fileID = 0, pathID = 0;
    TransferPlain(fileID, "m_FileID", kFieldFlagHidden);
    TransferPlain(pathID, "m_PathID", kFieldFlagHidden);
}

void TypeTreeBuilder::TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags)
{
    BeginTransfer(name, typeName, &instanceID, fieldFlags);
    TransferPPtrData(instanceID);
    EndTransfer();
}

void TypeTreeBuilder::TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    // A lazy word is described like a plain reference and is neither read nor resolved.
    SInt32 instanceID = 0;
    TransferPPtrData(instanceID);
}

void TypeTreeBuilder::TransferLazyReference(uintptr_t& word, const char* name, const char* typeName, UInt32 fieldFlags,
                                            LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    BeginTransfer(name, typeName, &word, fieldFlags);
    TransferLazyReferenceData(word, instanceIDOfObject);
    EndTransfer();
}
