#pragma once
// Screenshots the scripts ask for. A request is only recorded; the shell's
// frame presentation takes it after rendering and before the frame is shown:
// the back buffer is read (super size 0 or 1), or the cameras render n × n
// times shifted by fractions of a pixel and the tiles interleave into one
// image n times wider and higher. A writer thread converts the image to RGB
// and writes it as PNG, so the frame does not wait for the file. Requests and
// captures on the main thread.
#include "Runtime/Core/Containers/EngineString.h"

// Records a request for path (the full file path; the binding puts the file
// name in the documents folder) with the super-size factor clamped to 0..16.
// A later request before the capture replaces the earlier one.
void QueueScreenshot(const EngineString& path, int superSize);
bool IsScreenshotPending();
// Nothing without a request. Otherwise captures from the back buffer inside
// the camera manager's window rectangle, waits for the previous file and
// hands the image to the writer thread; "Failed to capture screen shot" when
// the back buffer cannot be read or the image would not fit 2^31 bytes. The
// request is gone afterwards in either case.
void TakePendingScreenshot();
// Joins the writer thread (shutdown, and tests that read the file).
void WaitForScreenshotWriter();
