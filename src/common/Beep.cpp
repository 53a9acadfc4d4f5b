#include "Beep.h"

#include <QApplication>

namespace {
int& Beeps() {
    static int beeps = 0;
    return beeps;
}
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
