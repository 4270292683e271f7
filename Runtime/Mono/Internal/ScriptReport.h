#pragma once
// A bridge report without file and line: the console shows the context object.
#include <string>
#include "Runtime/Core/Log/Log.h"

class Object;

inline void ReportScriptMessage(const std::string& message, SInt32 mode, const Object* context)
{
    ReportMessage(message.c_str(), 0, "", 0, mode, context, 0);
}
