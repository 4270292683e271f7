// libFuzzer target: the JSON reader on any bytes, as UTF-8 and as the managed
// text the same bytes make. Whatever it reads must be a tree of the kinds it
// promises, no deeper than its limit; a crash or a sanitizer report is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Plugins/JsonReader.h"

using managed::Ref;

namespace {

// Walks the tree without recursion; aborts on a node of another kind or one too deep.
void CheckJsonTree(const Ref<managed::Object>& root)
{
    std::vector<std::pair<Ref<managed::Object>, int>> pending{{root, 0}};
    while (!pending.empty())
    {
        auto [node, depth] = std::move(pending.back());
        pending.pop_back();
        if (!node || managed::Is<managed::String>(node) || managed::Unbox<int64_t>(node) ||
            managed::Unbox<double>(node) || managed::Unbox<bool>(node))
            continue;
        if (depth >= plugins::JsonReader::kMaxDepth)
            abort();
        if (Ref<managed::Hashtable> table = managed::As<managed::Hashtable>(node))
        {
            for (const auto& entry : *table)
            {
                if (!managed::Is<managed::String>(entry.key))
                    abort();
                pending.emplace_back(entry.value, depth + 1);
            }
        }
        else if (Ref<managed::ArrayList> list = managed::As<managed::ArrayList>(node))
        {
            for (const Ref<managed::Object>& item : *list)
                pending.emplace_back(item, depth + 1);
        }
        else
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    Ref<managed::Object> tree = plugins::JsonReader::Parse(text, &error);
    CheckJsonTree(tree);
    // A value other than null read without an error text, and never both.
    if (tree && !error.empty())
        abort();

    Ref<managed::String> managedText = managed::String::FromUtf8(text);
    CheckJsonTree(plugins::JsonReader::Parse(managedText, &error));
    return 0;
}
