#pragma once

// The system beep, with a counter that tests read.
namespace Platform {
void Beep();
int beepCount();  // beeps since the start, or since the seams were last reset
}  // namespace Platform
