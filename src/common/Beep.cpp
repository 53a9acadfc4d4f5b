/*
 * Sounds the system beep and counts each call; the seam registry's reset sets the count back to
 * zero.
 */
#include "Beep.h"

#include "SeamRegistry.h"

#include <QApplication>

namespace {
int& Beeps() {
    static int beeps = 0;
    return beeps;
}

const SeamRegistry::Registrar kReset([] { Beeps() = 0; });
}  // namespace

namespace Platform {

void Beep() {
    ++Beeps();
    QApplication::beep();
}

int beepCount() {
    return Beeps();
}

}  // namespace Platform
