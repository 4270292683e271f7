#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace
{
// The object's type tree with the given flags, byte offsets inside the object.
void BuildTypeTree(Object& object, TypeTree& tree, UInt32 transferFlags)
{
    tree.Clear();
    const ClassInfo* info = FindClassInfo(object.GetClassID());
    TypeTreeBuilder builder(tree, transferFlags, &object, info != nullptr ? static_cast<size_t>(info->instanceSize) : 0);
    object.TransferTypeTree(builder);
}
}

void WriteObjectToArray(Object& object, dynamic_array<UInt8>& bytes, UInt32 transferFlags)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(transferFlags, sink, -2);
    object.TransferWrite(writer);
    size_t written = writer.GetCachedWriter().GetPosition();
    bool finished = writer.Finish();
    if (!finished || written != bytes.size())
        ErrorStringObject("Error while writing serialized data.", &object);
}

void ReadObjectFromArray(Object& object, const dynamic_array<UInt8>& bytes, UInt32 transferFlags)
{
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(transferFlags, source, 0, bytes.size());
    object.TransferRead(reader);
    size_t end = reader.End();
    if (end > bytes.size())
        ErrorStringObject("Error while reading serialized data.", &object);
}

void CopyObjectState(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorStringObject("Source and Destination Types do not match", &destination);
        return;
    }
    if (source.HasPerInstanceTypeTree())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        BuildTypeTree(source, sourceTree, kTransferCloningOption);
        BuildTypeTree(destination, destinationTree, kTransferCloningOption);
        if (!sourceTree.IsEqual(destinationTree))
        {
            ErrorStringObject("Source and Destination Types do not match", &destination);
            return;
        }
    }
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToArray(source, bytes, kTransferCloningOption);
    ReadObjectFromArray(destination, bytes, kTransferCloningOption);
    destination.PostLoad(4);
}
