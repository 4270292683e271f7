#pragma once
// The four transfer backends, for the files that instantiate field lists.
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
