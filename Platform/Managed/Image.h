#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace managed {

class Class;

// A compiled-in "assembly": a named set of classes. Each managed library registers its image with an explicit
// call (its Register...Image function) rather than from a static registrar, which the linker would drop from a
// static library nobody references. Images and their classes live until the process ends.
class Image
{
public:
    // The image registered under name, made on the first call. Safe from any thread.
    static Image& Register(std::string_view name);
    // The image registered under name, or null.
    static Image* Find(std::string_view name);

    const std::string& GetName() const { return m_Name; }

    // The class declared as namespace.name (empty namespace for none), or null.
    Class* FindClass(std::string_view nameSpace, std::string_view name) const;
    size_t GetClassCount() const;
    Class* GetClass(size_t index) const;

    // Adds an empty class; used by ClassBuilder. Null, with an error, when the name is taken.
    Class* CreateClass(std::string_view nameSpace, std::string_view name);

    explicit Image(std::string_view name) : m_Name(name) {}
    ~Image();

private:
    std::string m_Name;
    mutable std::mutex m_Mutex;
    std::vector<std::unique_ptr<Class>> m_Classes;
};

} // namespace managed
