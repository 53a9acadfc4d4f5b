#include "PlantDataTestSupport.h"

#include "DemoPlant.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The label folder and data source of the shipped templates: the package's formats, and a
// server's data source as docs/install.md sets one up.
const DemoPlant::Options kTemplateOptions{QStringLiteral("/usr/share/tolvane/labels"),
                                          QStringLiteral("plant"), QString()};

class PlantRoundTrip : public EngineTest {
protected:
    QTemporaryDir m_folder;
};

// Export, import into an empty database, export again: the same bytes. The demo plant's
// export is what the package ships as the templates of a plant's files.
TEST_P(PlantRoundTrip, TheDemoPlantComesBackByteForByteAndIsTheShippedTemplates) {
    DemoPlant::Fill(db->Admin(), kTemplateOptions);
    const PlantFiles first = ExportAll(db->Admin(), m_folder.filePath(QStringLiteral("first")));
    ASSERT_EQ(first.size(), 10);

    TestDatabase empty(GetParam());
    const QVector<PlantData::KindSummary> summaries =
        ImportInTransaction(empty.Admin(), KindFiles(m_folder.filePath(QStringLiteral("first"))));
    for (const PlantData::KindSummary& summary : summaries) {
        EXPECT_EQ(summary.updated + summary.unchanged, 0) << summary.kind.toStdString();
    }
    const PlantFiles second = ExportAll(empty.Admin(), m_folder.filePath(QStringLiteral("second")));
    for (auto file = first.cbegin(); file != first.cend(); ++file) {
        EXPECT_EQ(second.value(file.key()), file.value()) << file.key().toStdString();
    }

    const PlantFiles shipped =
        ReadFiles(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/plant-data"));
    EXPECT_EQ(shipped.keys(), first.keys());
    for (auto file = first.cbegin(); file != first.cend(); ++file) {
        EXPECT_EQ(shipped.value(file.key()), file.value()) << file.key().toStdString();
    }
}

// Texts a spreadsheet would mangle come back as they were: quotes, separators, line ends
// in free text, letters of any script, blanks around a name.
TEST_P(PlantRoundTrip, HostileTextsComeBackByteForByte) {
    ImportFiles(
        db->Admin(), m_folder.filePath(QStringLiteral("in")),
        {{"companies.csv", Lines({"Code,Name", "\"O'N,\"\"Q\"\"\",\" Ränder & Söhne; 100% _x_ \"",
                                  "K_L,\"Kessler \"\"Lund\"\"\""})},
         {"units.csv", Lines({"Code,Description", "KG,Kilogramm ÄÖÜ"})}});
    const PlantFiles first = ExportAll(db->Admin(), m_folder.filePath(QStringLiteral("first")));
    EXPECT_TRUE(first.value("companies.csv")
                    .contains("\"O'N,\"\"Q\"\"\",\" Ränder & Söhne; 100% _x_ \",N,N,N,N\r\n"));

    TestDatabase empty(GetParam());
    ImportInTransaction(empty.Admin(), KindFiles(m_folder.filePath(QStringLiteral("first"))));
    EXPECT_EQ(ExportAll(empty.Admin(), m_folder.filePath(QStringLiteral("second"))), first);
}

INSTANTIATE_ON_BOTH_ENGINES(PlantRoundTrip);

}  // namespace
