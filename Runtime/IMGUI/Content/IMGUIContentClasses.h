#pragma once
// The IMGUI module's classes in the content builder: the screen elements and
// the camera's GUI layer, by their field lists. The content builder's module
// list runs it (cmake/Velmo.cmake).
void RegisterIMGUIContentClasses();
