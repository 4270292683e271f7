// libFuzzer target: any bytes through the content builder's description reader. It either refuses the text with
// at least one message, or accepts it with none: then every object has a class, a positive identifier no other
// object has and fields that are an object or absent, and every external a path. A crash, a sanitizer report or
// a broken promise is a fault. Nothing is built: the classes and fields are the builder's later work.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>
#include "Tools/ContentBuilder/Internal/ContentDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ContentDescription description;
    std::vector<EngineString> errors;
    // The bytes as they are, with no terminating zero: the reader is given the length.
    const bool ok = ParseContentDescription(reinterpret_cast<const char*>(data), size, description, errors);
    if (ok != errors.empty())
        abort();
    if (!ok)
        return 0;
    std::set<SInt32> identifiers;
    for (const ContentObjectDescription& object : description.objects)
    {
        if (object.localIdentifier < 1 || !identifiers.insert(object.localIdentifier).second)
            abort();
        if (object.className.empty() && object.classID < 0)
            abort();
        if (object.fields != nullptr && !object.fields->IsObject())
            abort();
        if (DescribeContentObject(object).empty())
            abort();
    }
    for (const SerializedExternalReference& external : description.externals)
        if (external.path.empty())
            abort();
    return 0;
}
