#pragma once
// Declares the player's object classes (before RegisterAllClasses).
void DeclarePlayerClasses();
