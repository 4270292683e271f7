#pragma once
// Engine texts. Plain engine text is the standard narrow string (UTF-8
// bytes); TempString holds short-lived texts such as reports under TempAlloc.
#include <string>
#include "Runtime/Core/Memory/STLAllocator.h"

typedef std::string EngineString;
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAlloc>> TempString;
