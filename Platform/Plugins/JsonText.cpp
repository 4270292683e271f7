/*
 * Builds JSON text by hand: JsonQuote escapes one string, and JsonStringArray joins strings quoted
 * that way with commas.
 */
#include "Platform/Plugins/JsonText.h"

#include <cstdio>

namespace plugins {

std::string JsonQuote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                // Six characters and the terminating zero need seven bytes, so eight are enough.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            }
            else
                out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string JsonStringArray(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (i > 0)
            out.push_back(',');
        out += JsonQuote(texts[i]);
    }
    out.push_back(']');
    return out;
}

} // namespace plugins
