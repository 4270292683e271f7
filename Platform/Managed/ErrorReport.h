#pragma once

// Errors of the runtime (bad arguments to an invoke, a class declared twice, ...). The runtime sits beneath the
// engine and cannot use its log, so errors go to a handler the engine installs; without one they go to stderr.
namespace managed {

using ErrorHandler = void (*)(const char* message);

// Installs the handler (nullptr restores stderr). Set it at start-up, before other threads use the runtime.
void SetErrorHandler(ErrorHandler handler);

// Formats the message printf-style and hands it to the handler.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace managed
