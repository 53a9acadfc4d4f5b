#pragma once

#include "FormServices.h"
#include "ModalRunner.h"

class QWidget;

// Opens a screen the way every opener does: its parameters go into entry 0 of the screen
// parameter table, the screen is made (its load reads them) and run modally, and what the
// screen left in entry 0 (its answer) comes back. The screen is gone when this returns.
//
//   ScreenParms parms;
//   parms.Id1 = stageId;
//   const ScreenParms answer = OpenModalScreen<frmPrintParms>(parms, this);
template <class Screen>
ScreenParms OpenModalScreen(const ScreenParms& parms, QWidget* parent) {
    PutScreenParms(parms, 0);
    {
        Screen screen(parent);
        ModalRunner::Exec(screen);
    }
    ScreenParms answer;
    GetScreenParms(answer, 0);
    return answer;
}
