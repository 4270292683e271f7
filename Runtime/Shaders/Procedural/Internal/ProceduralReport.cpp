/*
 * Forwards both kinds of message to ReportMessage; the two functions differ only in the log mode
 * they pass.
 */
#include "Runtime/Shaders/Procedural/Internal/ProceduralReport.h"
#include "Runtime/Core/Log/Log.h"

void ReportProceduralError(const char* message, const Object* context)
{
    ReportMessage(message, 0, "", 0, kLogModeError, context, 0);
}

void ReportProceduralWarning(const char* message, const Object* context)
{
    ReportMessage(message, 0, "", 0, kLogModeWarning, context, 0);
}
