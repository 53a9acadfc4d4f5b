#pragma once

// The system beep, with a counter that tests read.
namespace Platform {
void Beep();
int beepCount();  // beeps since start
}  // namespace Platform
