#pragma once

#include <QString>
#include <QStringList>

// The prizing status of a run, as the board, the print screen and Run Planning read it.
namespace RunStatus {

inline const QString Missing = QStringLiteral("MI");   // a grade lacks what printing needs
inline const QString Pending = QStringLiteral("UN");   // not yet released by the office
inline const QString Released = QStringLiteral("RL");  // released to prizing
inline const QString Prizing = QStringLiteral("PR");   // prizing now
inline const QString Done = QStringLiteral("CL");      // done

// The statuses the office chooses from, in their order (MISSING! is never chosen: a
// pending run is stored so while something is missing).
QStringList Chosen();

}  // namespace RunStatus

// The caption of a status code ("MI" MISSING!, "UN" Pending, "RL" Released, "PR" Prizing
// Now, "CL" Done!). Codes compare exactly; any other code has no caption (empty text).
QString RunStatusCaption(const QString& statusCode);
