#pragma once
// The audio module's classes in the content builder: the manager, clip,
// source, listener, the six filters and the reverb zone, by their field lists
// (a clip may take its bytes from a sound file: the builder's "audioFile"
// key). The content builder's module list runs it (cmake/Velmo.cmake).
void RegisterAudioContentClasses();
