#pragma once
// The frame tick's display-link intervals (screen refreshes per tick).

// At creation: the engine's target with 0 or less taken as 30 and above 60 as
// 60, then the integer part of 60 / fps (-1 -> 2, 60 -> 1, 45 -> 1, 20 -> 3).
int ClampTargetFrameRate(int framesPerSecond);
int DisplayLinkIntervalAtCreation(int framesPerSecond);
// A later change by the scripts: 1 below 1, else the integer part of 60 / fps,
// at least 1 (0, 120, 59 -> 1; 30, 25 -> 2; 31 -> 1).
int DisplayLinkIntervalForChange(int framesPerSecond);
