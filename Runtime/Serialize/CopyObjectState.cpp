/*
 * Moves an object's fields through a byte array using the binary stream writer and reader.
 * CopyObjectState chains the two directions with the same transfer flags, after checking that both
 * objects have the same layout, because the bytes are read back by the destination's own field
 * list.
 */
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"

void WriteObjectToArray(Object& object, dynamic_array<UInt8>& bytes, UInt32 transferFlags)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(transferFlags, sink, -2);
    object.TransferWrite(writer);
    // Taken before Finish, then compared with the array's final size, so that a stream that ends
    // up shorter or longer than what was transferred is reported.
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
    // The reader stops at the array's end and marks the overrun instead of
    // moving past it, so the mark counts as reading past the end.
    bool pastEnd = reader.GetCachedReader().IsPastEnd();
    // The overrun mark is read before End closes the reading; either sign of reading too far leads
    // to the same report.
    size_t end = reader.End();
    if (pastEnd || end > bytes.size())
        ErrorStringObject("Error while reading serialized data.", &object);
}

void CopyObjectState(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorStringObject("Source and Destination Types do not match", &destination);
        return;
    }
    // For these objects an equal class ID does not prove equal fields, so the layouts themselves
    // are compared, generated with the same flag as the copy.
    if (source.HasPerInstanceTypeTree())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kTransferCloningOption);
        GenerateTypeTree(destination, destinationTree, kTransferCloningOption);
        if (!sourceTree.IsEqual(destinationTree))
        {
            ErrorStringObject("Source and Destination Types do not match", &destination);
            return;
        }
    }
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToArray(source, bytes, kTransferCloningOption);
    ReadObjectFromArray(destination, bytes, kTransferCloningOption);
    // Runs after all fields are in place, so the destination can rebuild what it derives from
    // them.
    destination.PostLoad(4);
}
