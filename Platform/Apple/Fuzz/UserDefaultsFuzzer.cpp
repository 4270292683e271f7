// libFuzzer target: the user defaults' file reader, and the information
// file's, on any bytes. Whatever the typed reader accepts must write and read
// back equal. A crash, a sanitizer report or a failed round trip is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "Platform/Apple/PropertyValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    apple::PropertyValue plain;
    std::string error;
    apple::ReadPlainPropertyList(text, size, plain, error);

    apple::PropertyValue domain;
    if (!apple::ReadTypedPropertyList(text, size, domain, error))
        return 0;
    std::string written;
    if (!apple::WriteTypedPropertyList(domain, written, error))
        abort();
    apple::PropertyValue back;
    if (!apple::ReadTypedPropertyList(written.data(), written.size(), back, error) || !(back == domain))
        abort();
    return 0;
}
