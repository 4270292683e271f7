#pragma once
// One node of a type tree: the description of a field (type, name, byte size,
// flags) with its children in field order. A tree owns its children; copying
// a tree copies every node and sets the copies' father pointers.
#include <list>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class TypeTree
{
public:
    typedef std::list<TypeTree, stl_allocator<TypeTree, kMemTypeTree>> TypeTreeList;

    TypeTree() = default;
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    // Moving keeps the children's nodes; their father pointers are fixed up.
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(TypeTree&& other) noexcept;

    // Back to a default node without children (father kept).
    void Clear();

    // Equal when byte size, type, name and version are equal, the field flags
    // agree in kFieldFlagAlignAfter and the children are equal pairwise in
    // order. Index, array flag and byte offset are not compared.
    bool IsEqual(const TypeTree& other) const;

    // path: field names joined by '.', each matched exactly against the
    // children of the node reached so far. The last name's node, or null.
    static const TypeTree* FindByPath(const TypeTree& tree, const char* path);
    static TypeTree* FindByPath(TypeTree& tree, const char* path);

    // Readable dump (one node a line, indented), for tests and reports.
    EngineString DebugString() const;

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    EngineString m_Type;       // "int", "Vector3f", "PPtr<Transform>", ...
    EngineString m_Name;       // the field name, "m_LocalPosition"
    SInt32 m_ByteSize = -1;    // bytes in the stream, -1 for variable size
    SInt32 m_Index = -1;       // running number in the tree, -1 for none
    SInt32 m_IsArray = 0;      // 1 for an array node
    SInt32 m_Version = 1;      // layout version of the type
    UInt32 m_MetaFlag = 0;     // field flags (TransferFlags.h)
    SInt32 m_ByteOffset = -1;  // offset inside the described object, -1 when outside
    void* m_DirectPtr = nullptr; // address of the field's data while building

private:
    void CopyFrom(const TypeTree& other);
    void AdoptChildren();
};
