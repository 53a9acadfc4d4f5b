/*
 * Builds the list of view descriptions the schema is made from. Each view's select list is written
 * as typed columns read from source expressions, followed by the FROM part of its query. The short
 * helpers turn a source into a column named after the column it reads, while As gives an
 * expression its name and OnPostgres gives the PostgreSQL query its own expression. DescribeViews
 * appends every view and then checks each one for missing or repeated column names, so a bad
 * description throws RecordError before any DDL is built from it.
 */
#include "SchemaViews.h"

#include "RecordError.h"

#include <QSet>

namespace {

// A view column read from a source: a column name ("g.GradeCode") names the view's column
// too; any other expression is named with As.
ViewColumnDef Column(const QString& source, FieldType type) {
    // The name comes from ColumnReadBy: "g.GradeCode" gives "GradeCode", while an expression such
    // as "COUNT(k.ContainerId)" gives an empty name, which CheckColumnNames rejects unless As
    // renames the column.
    return {ViewColumnDef::ColumnReadBy(source), type, source};
}
ViewColumnDef Int(const QString& source) {
    return Column(source, FieldType::Int);
}
ViewColumnDef Dbl(const QString& source) {
    return Column(source, FieldType::Double);
}
ViewColumnDef Txt(const QString& source) {
    return Column(source, FieldType::Text);
}
ViewColumnDef Day(const QString& source) {
    return Column(source, FieldType::Date);
}

// The case barcode of a label: format 1 (fixed, 30 characters) when every field fits it,
// otherwise format 3 (company|grade|year|case|net|lot). Both are read back by CaseBarcode.
// Format 3 carries at most 20 characters of the lot and no "|" inside a field, so the lot
// is cut there and a "|" in it becomes a blank.
QString BarcodeExpression(SqlEngine engine) {
    // The fixed format holds 13 + 3 + 2 + 6 + 6 = 30 characters, and each bound keeps a field
    // within its slot: a year of 2000 to 2099 leaves two digits, and the net weight in hundredths
    // must lie in 1..999999. Example: company ABC, grade XYZ, year 2024, case 42 and net 12.5 give
    // ABC padded to 13, then XYZ, 24, 000042 and 001250.
    const QString fits = QStringLiteral(
        "length(g.PrizedCompanyCode) BETWEEN 1 AND 13 AND length(g.PrizedGradeCode) = 3 "
        "AND g.GrowingYear BETWEEN 2000 AND 2099 AND c.ContainerNumber BETWEEN 1 AND 999999 "
        "AND round(c.NetWeight * 100) BETWEEN 1 AND 999999");
    // SQLite builds the fixed form with printf, where %-13s pads the company code on the right to
    // 13 characters and the zero-flagged fields pad numbers with zeros. The fallback writes the
    // net weight with two decimals.
    if (engine == SqlEngine::Sqlite) {
        return QStringLiteral(
                   "CASE WHEN %1 THEN printf('%-13s%s%02d%06d%06d', g.PrizedCompanyCode, "
                   "g.PrizedGradeCode, g.GrowingYear - 2000, c.ContainerNumber, "
                   "CAST(round(c.NetWeight * 100) AS INTEGER)) "
                   "ELSE g.PrizedCompanyCode || '|' || g.PrizedGradeCode || '|' || g.GrowingYear "
                   "|| '|' || c.ContainerNumber || '|' || printf('%.2f', c.NetWeight) || '|' || "
                   "substr(replace(coalesce(c.LotPo, ''), '|', ' '), 1, 20) END")
            .arg(fits);
    }
    // PostgreSQL builds the same strings with rpad and lpad, and each value is cast to text before
    // || joins it. to_char with FM drops leading blanks and keeps two decimals, so 12.5 becomes
    // 12.50, as printf gives on SQLite.
    return QStringLiteral(
               "CASE WHEN %1 THEN rpad(g.PrizedCompanyCode::text, 13, ' ') || "
               "g.PrizedGradeCode::text || lpad((g.GrowingYear - 2000)::text, 2, '0') || "
               "lpad(c.ContainerNumber::text, 6, '0') || "
               "lpad(round(c.NetWeight * 100)::bigint::text, 6, '0') "
               "ELSE g.PrizedCompanyCode::text || '|' || g.PrizedGradeCode::text || '|' || "
               "g.GrowingYear::text || '|' || c.ContainerNumber::text || '|' || "
               "to_char(c.NetWeight, 'FM9999999990.00') || '|' || "
               "substr(replace(coalesce(c.LotPo::text, ''), '|', ' '), 1, 20) END")
        .arg(fits);
}

// Throws RecordError for a column with an empty name, quoting at most 64 characters of its source
// so that a long expression such as the barcode stays short in the message. It also throws for a
// name used twice in one view.
void CheckColumnNames(const ViewDef& view) {
    QSet<QString> names;
    for (const ViewColumnDef& column : view.columns) {
        if (column.name.isEmpty()) {
            throw RecordError(QStringLiteral("A Column Of The View %1 Has No Name (%2)")
                                  .arg(view.name, column.source.left(64)));
        }
        // Names are compared in lower case, so CropYear and cropyear count as a repeat.
        if (names.contains(column.name.toLower())) {
            throw RecordError(
                QStringLiteral("The View %1 Names %2 Twice").arg(view.name, column.name));
        }
        names.insert(column.name.toLower());
    }
}

}  // namespace

// Views given no fifth value keep the default sinceVersion of 1.
QVector<ViewDef> DescribeViews() {
    QVector<ViewDef> v;
    // The sources are unqualified and read productionrun directly, and ColumnReadBy names each
    // view column after the column it reads.
    v.append(
        {"vrunlist",
         {Int("ProductionRunId"), Txt("CustomerCode"), Txt("RunGradeCode"), Txt("PackGradeCode"),
          Day("RunDate"), Int("RunSequence"), Int("ShiftNumber"), Txt("PrizingStatus")},
         "FROM productionrun"});
    v.append({"vgradecaselist",
              {Int("gc.GradeCaseId"), Int("gc.GradeId"), Int("gc.ContainerProfileId"),
               Txt("gc.DefaultFlag"), Dbl("p.GrossWeight"), Dbl("p.TareWeight"), Dbl("p.NetWeight"),
               Int("p.WeightUomId"), Txt("u.UomCode"), Txt("p.DeletedFlag")},
              "FROM gradecase gc JOIN containerprofile p ON p.ContainerProfileId = "
              "gc.ContainerProfileId LEFT JOIN unitofmeasure u ON u.UomId = p.WeightUomId"});
    // Only profiles whose DeletedFlag is 'N' are listed here, unlike vgradecaselist, which shows
    // each profile's DeletedFlag and keeps deleted profiles.
    v.append({"vcontainerprofilelist",
              {Int("p.ContainerProfileId"), Dbl("p.GrossWeight"), Dbl("p.TareWeight"),
               Dbl("p.NetWeight"), Int("p.WeightUomId"), Txt("u.UomCode"), Txt("p.DeletedFlag")},
              "FROM containerprofile p "
              "LEFT JOIN unitofmeasure u ON u.UomId = p.WeightUomId WHERE p.DeletedFlag = 'N'"});
    v.append({"vgradelist",
              {Int("g.GradeId"), Txt("g.GradeCode"), Int("g.GradeTypeId"), Txt("t.GradeTypeCode"),
               Txt("g.GradeDescription").As("Description"), Int("g.CompanyId"),
               Txt("c.CompanyCode"), Int("g.GrowingYear"), Int("g.LocationId"),
               Txt("l.LocationCode"), Txt("g.ActiveFlag").As("GradeActiveFlag"),
               Txt("g.DeletedFlag"), Txt("g.PrizedCompanyCode"), Txt("g.PrizedGradeCode")},
              "FROM grade g "
              "LEFT JOIN gradetype t ON t.GradeTypeId = g.GradeTypeId "
              "LEFT JOIN company c ON c.CompanyId = g.CompanyId "
              "LEFT JOIN location l ON l.LocationId = g.LocationId"});
    // The shown grade code falls back to the grade's own code when the stage's code is empty.
    // Every join is LEFT, so a stage row appears even without its grade, profile or run, with
    // those columns null. At version 7 this view is dropped and created anew by that version's
    // migration.
    v.append({"vprizedheaderstage",
              {Int("s.PrizedHeaderStageId"),
               Int("s.PrizedHeaderId"),
               Int("s.ProductionRunId"),
               Int("s.GradeId"),
               Int("s.ContainerProfileId"),
               Int("s.Copies"),
               Txt("s.IncludeFlag"),
               Txt("CASE WHEN s.ShownGradeCode = '' THEN g.GradeCode ELSE s.ShownGradeCode END")
                   .As("ShownGradeCode"),
               Txt("g.GradeCode"),
               Int("g.GradeTypeId"),
               Txt("t.GradeTypeCode"),
               Txt("g.GradeDescription"),
               Txt("c.CompanyCode"),
               Int("g.GrowingYear").As("CropYear"),
               Dbl("p.GrossWeight"),
               Dbl("p.TareWeight"),
               Dbl("p.NetWeight"),
               Txt("u.UomCode").As("WeightUomCode"),
               Txt("r.PrizingStatus"),
               Int("s.StageSequence")},
              "FROM prizedheaderstage s "
              "LEFT JOIN grade g ON g.GradeId = s.GradeId "
              "LEFT JOIN gradetype t ON t.GradeTypeId = g.GradeTypeId "
              "LEFT JOIN company c ON c.CompanyId = g.CompanyId "
              "LEFT JOIN containerprofile p ON p.ContainerProfileId = s.ContainerProfileId "
              "LEFT JOIN unitofmeasure u ON u.UomId = p.WeightUomId "
              "LEFT JOIN productionrun r ON r.ProductionRunId = s.ProductionRunId",
              7});  // version 7: StageSequence, the grade's place in its run
    // The deleted filter sits in the ON clause, so a stage with no live cases still yields one
    // row: MIN and MAX are null and become 0, and COUNT of the null ContainerId is 0. With the
    // filter in a WHERE clause, such stages would disappear.
    v.append({"vstagecasesummary",
              {Int("s.PrizedHeaderStageId"),
               Int("COALESCE(MIN(k.ContainerNumber), 0)").As("FirstRunCase"),
               Int("COALESCE(MAX(k.ContainerNumber), 0)").As("LastRunCase"),
               Int("COUNT(k.ContainerId)").As("CaseCount")},
              "FROM prizedheaderstage s LEFT JOIN container k ON "
              "k.PrizedHeaderStageId = s.PrizedHeaderStageId AND k.DeletedFlag = 'N' "
              "GROUP BY s.PrizedHeaderStageId"});
    // The inner join leaves out headers whose grade row is missing, and the header's PrizingState
    // is published under the name PrizingStatus.
    v.append({"vprizinggradestatus",
              {Int("h.PrizedHeaderId"), Int("h.ProductionRunId"), Int("h.GradeId"),
               Txt("g.PrizedGradeCode"), Txt("g.PrizedCompanyCode"), Int("g.GrowingYear"),
               Int("h.PrizingState").As("PrizingStatus")},
              "FROM prizedheader h JOIN grade g ON g.GradeId = h.GradeId"});
    // City and ProvinceState each appear twice, once under a PlaceText name and once under their
    // own. CheckColumnNames allows this because the names differ.
    v.append({"vlocation",
              {Int("l.LocationId"), Txt("l.LocationCode"), Txt("l.LocationName"),
               Int("l.LocationTypeId"), Txt("t.Description").As("LocationTypeDescription"),
               Int("l.CompanyId"), Txt("c.CompanyName"), Txt("l.Address").As("PlaceText1"),
               Txt("l.City").As("PlaceText2"), Txt("l.ProvinceState").As("PlaceText3"),
               Txt("l.City"), Txt("l.ProvinceState"), Txt("l.PostalCodezip"), Txt("l.DeletedFlag")},
              "FROM location l "
              "LEFT JOIN locationtype t ON t.LocationTypeId = l.LocationTypeId "
              "LEFT JOIN company c ON c.CompanyId = l.CompanyId"});
    // Only non-deleted containers with a matching grade row appear. The barcode column carries a
    // different expression per engine, and Source picks the right one when the query is built.
    v.append({"vprizedcaselabel",
              {Int("c.ContainerId"),
               Int("c.ContainerNumber"),
               Int("c.GradeId"),
               Txt("g.GradeCode"),
               Txt("g.GradeDescription"),
               Txt("g.PrizedGradeCode"),
               Txt("g.PrizedCompanyCode"),
               Int("g.GrowingYear").As("CropYear"),
               Txt("m.CompanyCode"),
               Txt("m.CompanyName"),
               Dbl("c.GrossWeight"),
               Dbl("c.TareWeight"),
               Dbl("c.NetWeight"),
               Dbl("c.AdjustedNetWeight"),
               Txt("u.UomCode").As("WeightUom"),
               Day("c.DatePacked"),
               Txt("s.StationCode"),
               Txt("g.JtiBatchNo"),
               Txt("c.LotPo"),
               Txt("c.ContainerStatus"),
               Int("c.Copies"),
               Txt(BarcodeExpression(SqlEngine::Sqlite))
                   .OnPostgres(BarcodeExpression(SqlEngine::Postgres))
                   .As("CaseBarcode")},
              "FROM container c "
              "JOIN grade g ON g.GradeId = c.GradeId "
              "LEFT JOIN company m ON m.CompanyId = g.CompanyId "
              "LEFT JOIN containerprofile p ON p.ContainerProfileId = c.ContainerProfileId "
              "LEFT JOIN unitofmeasure u ON u.UomId = p.WeightUomId "
              "LEFT JOIN station s ON s.StationID = c.StationId WHERE c.DeletedFlag = 'N'"});
    // Unlike vprizedheaderstage, grade and run are inner joins here, so a stage lacking either one
    // is left out.
    v.append(
        {"vprizinggrade",
         {Int("s.ProductionRunId"), Int("s.PrizedHeaderStageId"), Int("s.GradeId"),
          Txt("g.GradeCode"), Txt("g.PrizedGradeCode"), Txt("g.PrizedCompanyCode"),
          Day("r.RunDate").As("ProductionDate"), Txt("r.RunGradeCode").As("ProductionGradeCode"),
          Int("g.GrowingYear").As("CropYear"), Dbl("p.GrossWeight"), Dbl("p.TareWeight"),
          Dbl("p.NetWeight"), Txt("u.UomCode").As("PrizedUOM"), Int("r.ShiftNumber"),
          Txt("c.CompanyCode"), Txt("t.Category"), Txt("t.GradeTypeCode"), Txt("s.IncludeFlag")},
         "FROM prizedheaderstage s "
         "JOIN grade g ON g.GradeId = s.GradeId "
         "JOIN productionrun r ON r.ProductionRunId = s.ProductionRunId "
         "LEFT JOIN gradetype t ON t.GradeTypeId = g.GradeTypeId "
         "LEFT JOIN company c ON c.CompanyId = g.CompanyId "
         "LEFT JOIN containerprofile p ON p.ContainerProfileId = s.ContainerProfileId "
         "LEFT JOIN unitofmeasure u ON u.UomId = p.WeightUomId"});
    // The check runs after every view is described, so DescribeViews either returns views whose
    // column names are all present and distinct or throws.
    for (const ViewDef& view : v) {
        CheckColumnNames(view);
    }
    return v;
}
