/*
 * Copies, moves, compares, searches and dumps trees whose nodes own their children and point back
 * to their father. Copying runs through CopyFrom, which happens again for each descendant as the
 * child lists are copied. Copying and moving both end in AdoptChildren, because children reached
 * from a new address would otherwise keep a stale father pointer. Assignment replaces a node's
 * content but not its place, so its own father stays.
 */
#include "Runtime/Core/Transfer/TypeTree.h"
#include <cstring>
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

TypeTree::TypeTree(const TypeTree& other)
{
    CopyFrom(other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        // CopyFrom also takes the source's father, which would tie this node to the source's
        // surroundings, so its own father is put back.
        TypeTree* father = m_Father;
        CopyFrom(other);
        m_Father = father;
    }
    return *this;
}

TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Children(std::move(other.m_Children)), m_Father(other.m_Father), m_Type(std::move(other.m_Type)),
      m_Name(std::move(other.m_Name)), m_ByteSize(other.m_ByteSize), m_Index(other.m_Index),
      m_IsArray(other.m_IsArray), m_Version(other.m_Version), m_MetaFlag(other.m_MetaFlag),
      m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    // The list hands over its nodes without moving them in memory, so only the direct children
    // need a new father; deeper nodes still point at fathers that stayed put.
    AdoptChildren();
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this != &other)
    {
        m_Children = std::move(other.m_Children);
        m_Type = std::move(other.m_Type);
        m_Name = std::move(other.m_Name);
        m_ByteSize = other.m_ByteSize;
        m_Index = other.m_Index;
        m_IsArray = other.m_IsArray;
        m_Version = other.m_Version;
        m_MetaFlag = other.m_MetaFlag;
        m_ByteOffset = other.m_ByteOffset;
        m_DirectPtr = other.m_DirectPtr;
        AdoptChildren();
    }
    return *this;
}

void TypeTree::CopyFrom(const TypeTree& other)
{
    m_Children = other.m_Children; // each child copies its own children
    m_Father = other.m_Father;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    AdoptChildren();
}

void TypeTree::AdoptChildren()
{
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

void TypeTree::Clear()
{
    TypeTree* father = m_Father;
    *this = TypeTree();
    m_Father = father;
}

bool TypeTree::IsEqual(const TypeTree& other) const
{
    if (m_ByteSize != other.m_ByteSize || m_Version != other.m_Version || m_Type != other.m_Type || m_Name != other.m_Name)
        return false;
    // Alignment changes where the next field starts in the stream; the other flags may differ
    // between equal trees.
    if ((m_MetaFlag & kFieldFlagAlignAfter) != (other.m_MetaFlag & kFieldFlagAlignAfter))
        return false;
    // The loop below tests only a's end, so equal counts are what keep b in range.
    if (m_Children.size() != other.m_Children.size())
        return false;
    TypeTreeList::const_iterator a = m_Children.begin(), b = other.m_Children.begin();
    for (; a != m_Children.end(); ++a, ++b)
        if (!a->IsEqual(*b))
            return false;
    return true;
}

TypeTree* TypeTree::FindByPath(TypeTree& tree, const char* path)
{
    if (path == nullptr)
        return nullptr;
    TypeTree* node = &tree;
    const char* name = path;
    for (;;)
    {
        const char* dot = std::strchr(name, '.');
        // The length must match as well, so "m_Pos" does not find "m_Position". An empty path
        // looks for a child with an empty name and does not return the tree itself.
        size_t length = dot != nullptr ? (size_t)(dot - name) : std::strlen(name);
        TypeTree* found = nullptr;
        for (TypeTree& child : node->m_Children)
            if (child.m_Name.size() == length && child.m_Name.compare(0, length, name, length) == 0)
            {
                found = &child;
                break;
            }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        name = dot + 1;
    }
}

const TypeTree* TypeTree::FindByPath(const TypeTree& tree, const char* path)
{
    // The other overload only reads the nodes, so dropping const here changes nothing.
    return FindByPath(const_cast<TypeTree&>(tree), path);
}

static void AppendDebugString(const TypeTree& node, int depth, EngineString& out)
{
    out.append((size_t)depth * 2, ' ');
    out += FormatString("%s %s size %d index %d array %d version %d flags 0x%x\n", node.m_Type.c_str(), node.m_Name.c_str(),
                        (int)node.m_ByteSize, (int)node.m_Index, (int)node.m_IsArray, (int)node.m_Version, (unsigned)node.m_MetaFlag);
    for (const TypeTree& child : node.m_Children)
        AppendDebugString(child, depth + 1, out);
}

EngineString TypeTree::DebugString() const
{
    EngineString out;
    AppendDebugString(*this, 0, out);
    return out;
}
