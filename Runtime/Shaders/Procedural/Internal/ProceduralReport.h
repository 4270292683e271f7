#pragma once
// The procedural Parts' messages: to the log with error number 0 and no
// source file, with the object they concern (may be null) as context.
class Object;

void ReportProceduralError(const char* message, const Object* context = nullptr);
void ReportProceduralWarning(const char* message, const Object* context = nullptr);
