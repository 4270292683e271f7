#pragma once
// The engine's version: scripts read it, downloads send it, the start prints
// it with the build's revision.

inline constexpr const char* kVelmoVersion = "4.5.4p2";
inline constexpr const char* kVelmoRevision = "d6bc257b4cfa";
