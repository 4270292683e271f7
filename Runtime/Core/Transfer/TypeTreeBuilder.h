#pragma once
// The type-tree backend: runs a field list and records each field as a node
// of a TypeTree (the caller keeps the tree). See README.md for the field-list
// conventions shared by all four backends.
#include <cstdint>
#include "Runtime/Core/Transfer/TransferBase.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"
#include "Runtime/Core/Transfer/TypeTree.h"

class TypeTreeBuilder : public TransferBase<TypeTreeBuilder, TransferRole::kTypeTree>
{
public:
    // Fills root (which should be empty). objectBase/objectSize, when given,
    // let nodes whose data lies inside the object record their byte offset.
    TypeTreeBuilder(TypeTree& root, UInt32 transferFlags, const void* objectBase = nullptr, size_t objectSize = 0);


    // One field: a plain value, a string, a dynamic_array/std::vector, a
    // std::pair or a type with a member Transfer (TransferHelpers.h).
    template<class T> void Transfer(T& data, const char* name, UInt32 fieldFlags = 0);
    // The element list of an array without the enclosing "vector" node:
    // "Array" with "size" and "data".
    template<class T> void TransferSTLStyleArray(T& container, UInt32 arrayFlags = 0);

    // Opens a node under the current one (or fills the root) and makes it current.
    void BeginTransfer(const char* name, const char* typeName, const void* data, UInt32 fieldFlags);
    // Closes the current node: its byte size goes into its parent's.
    void EndTransfer();
    // Opens an array node (name, typeName) with its "size" child ("int", 4 bytes).
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeData, UInt32 fieldFlags);
    // Marks the array node variable-size and closes it.
    void EndArrayTransfer();
    void SetVersion(int version);
    // Marks alignment after the current node's last child.
    void Align();
    // The node being filled (valid between BeginTransfer and EndTransfer).
    TypeTree& GetActiveNode() { return *m_Current; }
    void SetActiveNodeByteSize(SInt32 size) { m_Current->m_ByteSize = size; }

    // An untyped byte blob: "TypelessData" array of "UInt8", then alignment.
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags = 0);
    void TransferTypelessData(UInt32 byteSize, void* data, UInt32 fieldFlags = 0);

    // Object references: "m_FileID" and "m_PathID" ("int", 4 bytes each).
    void TransferPPtrData(SInt32& instanceID);
    void TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags = 0);
    void TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction instanceIDOfObject);
    void TransferLazyReference(uintptr_t& word, const char* name, const char* typeName, UInt32 fieldFlags,
                               LazyReferenceInstanceIDFunction instanceIDOfObject);

private:
    template<class T> void TransferPlain(T& data, const char* name, UInt32 fieldFlags);

    SInt32 m_NextIndex = 0;
    TypeTree* m_Root;
    TypeTree* m_Current = nullptr;
    const UInt8* m_ObjectBase;
    size_t m_ObjectSize;
    size_t m_BytePosition = 0;
    bool m_PendingTypeless = false;
};

template<class T>
void TypeTreeBuilder::TransferPlain(T& data, const char* name, UInt32 fieldFlags)
{
    BeginTransfer(name, TransferPlainTypeName<T>::Get(), &data, fieldFlags);
    m_Current->m_ByteSize = (SInt32)sizeof(T);
    m_BytePosition += sizeof(T);
    EndTransfer();
}

template<class T>
void TypeTreeBuilder::TransferSTLStyleArray(T& container, UInt32 arrayFlags)
{
    typedef typename T::value_type Element;
    SInt32 size = (SInt32)container.size();
    BeginArrayTransfer("Array", "Array", &size, arrayFlags);
    Element element{};
    Transfer(element, "data", 0);
    EndArrayTransfer();
}

template<class T>
void TypeTreeBuilder::Transfer(T& data, const char* name, UInt32 fieldFlags)
{
    if constexpr (IsTransferPlain<T>::value)
        TransferPlain(data, name, fieldFlags);
    else if constexpr (IsTransferString<T>::value)
    {
        BeginTransfer(name, "string", &data, fieldFlags);
        SInt32 size = (SInt32)data.size();
        BeginArrayTransfer("Array", "Array", &size, kFieldFlagHidden);
        char element = 0;
        TransferPlain(element, "data", 0);
        EndArrayTransfer();
        Align();
        EndTransfer();
    }
    else if constexpr (IsTransferArray<T>::value)
    {
        BeginTransfer(name, "vector", &data, fieldFlags);
        TransferSTLStyleArray(data, 0);
        EndTransfer();
    }
    else if constexpr (IsTransferPair<T>::value)
    {
        BeginTransfer(name, "pair", &data, fieldFlags);
        Transfer(data.first, "first", 0);
        Transfer(data.second, "second", 0);
        EndTransfer();
    }
    else
    {
        BeginTransfer(name, TransferTypeString<T>::Get(), &data, fieldFlags);
        data.Transfer(*this);
        EndTransfer();
    }
}
