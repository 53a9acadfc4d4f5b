#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

// production-settings.csv: the plant's one row of production settings (its name, the label
// dispatcher's data source, the folder of the label formats, the season's date). It has no
// key: the file holds at most one row, which updates the stored row or makes it.
class ProductionSettingsKind : public PlantKind {
public:
    enum Column { PlantName, LabelDataSource, LabelFolder, SeasonDate };

    ProductionSettingsKind();

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

    // The folder of the label formats as it is after this import (empty when the database
    // has no production settings). A grade's format file inside it is written by its name.
    QString LabelFolderAfterImport() const;
    // False when this import's row of settings could not be read: the folder is not known.
    bool LabelFolderKnown() const;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("production settings"); }

private:
    QString m_importedFolder;
    bool m_imported = false;
    TableWriter m_writer;
};
