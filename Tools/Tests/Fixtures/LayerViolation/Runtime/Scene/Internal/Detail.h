#pragma once
// A private header of Runtime/Scene.
