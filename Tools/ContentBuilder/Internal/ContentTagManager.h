#pragma once
// The tag manager's user tags and layers in content descriptions (ContentTagManager.cpp).

// Gives the builder the TagManager class's text form (with the engine classes).
void RegisterContentTagManagerClass();
