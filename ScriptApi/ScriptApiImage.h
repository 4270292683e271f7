#pragma once

// The managed engine API image: image "VelmoEngine" (assembly file "VelmoEngine.dll"), namespace "VelmoEngine".

namespace VelmoEngine {

inline constexpr const char* kEngineApiImageName = "VelmoEngine";
inline constexpr const char* kEngineApiAssemblyFileName = "VelmoEngine.dll";
inline constexpr const char* kEngineApiNamespace = "VelmoEngine";

// Declares every class of the engine API in its image. Call once at start-up before the engine assembly is
// loaded; later calls do nothing. Thread-safe.
void RegisterEngineApiImage();

} // namespace VelmoEngine
