#pragma once
// The 2D polygon collider's fit to a sprite: the program hands 2D physics the
// outline of the sprite drawn by a game object's sprite renderer (the mesh
// module may not include 2D physics, nor 2D physics the mesh module).
class GameObject;
class Polygon2D;

// The outline of gameObject's sprite renderer's sprite (detail 0.25, alpha
// cut-off 200, holes kept) into out; true with at least one path.
bool GetSpriteColliderOutline(GameObject& gameObject, Polygon2D& out);

// Installs GetSpriteColliderOutline as 2D physics' sprite outline function
// (main thread, at start-up; installing again changes nothing).
void InstallSpriteColliderOutline();
