#pragma once

#include <functional>

// The platform seams (message boxes, modal screens, the file dialog, the printer list,
// today's date, the operating-system user, the beep, the busy pointer, the process log,
// ...) each keep a test value in process-wide state. Each seam registers, from its own
// source file, how it is put back to what a freshly started program has, so a test
// fixture puts every seam back with one call and no list of them is kept by hand.
//
// A seam registers once, at static initialisation, with a registrar in its source file:
//
//   const SeamRegistry::Registrar kReset([] { State() = {}; });
//
// A seam whose source file a program does not link is not registered there, and has no
// state to put back either.
namespace SeamRegistry {

// Adds a seam's reset; resets run in the order they were registered.
void Register(std::function<void()> reset);

// Puts every registered seam back.
void ResetAll();

// Registers `reset` when it is constructed (a static object in the seam's source file).
class Registrar {
public:
    explicit Registrar(std::function<void()> reset) { Register(std::move(reset)); }
};

}  // namespace SeamRegistry
