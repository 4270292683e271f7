#pragma once
// Flags of the transfer layer. Transfer flags travel with a backend for one
// whole transfer; field flags go with each field and end up in type trees.
#include "Runtime/Core/Misc/BaseTypes.h"

enum TransferFlags : UInt32
{
    kNoTransferFlags = 0,
    // References are (file ID, path ID) pairs of a serialized file, translated
    // from and to instance IDs (ReferenceTranslation.h).
    kTransferSerializedFile = 0x1,
    // Type trees: nodes whose field flags hold kFieldFlagNoIndex get index -1.
    kTransferTypeTreeNoIndex = 0x20,
    // Hierarchy references (a transform's children and father) are left out.
    kTransferSkipReferences = 0x40,
    // Set on every read from a serialized file.
    kTransferReadFromSerializedFile = 0x100,
    // The stream's byte order is swapped; this system writes and reads only
    // unswapped streams.
    kTransferSwapByteOrder = 0x200,
    // Copy between live objects (cloning): references that tie an object into
    // its hierarchy (a component's m_GameObject, ...) are left out.
    TransferCloningOption = 0x4000,
    kTransferCloningOption = TransferCloningOption,
    // The object is being read on the loading thread.
    kTransferLoadingThread = 0x800000,
    // The stream comes from a built-in resource file.
    kTransferBuiltinResource = 0x1000000,
};

enum FieldFlags : UInt32
{
    kNoFieldFlags = 0,
    // Internal field not shown as a field of its own (the pair of a reference,
    // the array of a string).
    kFieldFlagHidden = 0x1,
    // A reference the reference collector (CollectReferencedObjects) follows.
    kFieldFlagCollectReference = 0x40,
    // The node gets no index when the builder's flags hold kTransferTypeTreeNoIndex.
    kFieldFlagNoIndex = 0x1000,
    // The stream aligns to 4 after this field.
    kFieldFlagAlignAfter = 0x4000,
    // Some descendant of this node aligns; not inherited by children.
    kFieldFlagDescendantAligns = 0x8000,
};
