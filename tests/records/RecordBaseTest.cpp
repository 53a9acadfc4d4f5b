/*
 * Exercises the shared behaviour of record classes on both engines, using Company, Station, User
 * and CaseScanLog as subjects. Each test builds records through AddNew, setters and Save, and then
 * reads them back through a fresh LoadWhere or a direct scalar query. This lets it check what
 * reached the database, not just what the object holds. The behaviours covered are: empty sets,
 * round trips, storing null texts, column-by-column saves, keys given in advance, navigation and
 * paging, deleting and clearing, converting text with validation, and password hashing.
 */
#include "CaseScanLog.h"
#include "Company.h"
#include "Database.h"
#include "EngineTest.h"
#include "PrizedHeader.h"
#include "RecordError.h"
#include "Station.h"
#include "User.h"

namespace {

class RecordBaseTest : public EngineTest {};

TEST_P(RecordBaseTest, EmptySetReadsEmptyValuesAndRefusesWrites) {
    Company company;
    // A criteria that matches nothing leaves an empty set. Getters then return 0 or a null text,
    // and any setter or Save throws.
    EXPECT_FALSE(company.LoadWhere(QStringLiteral("CompanyId = -1")));
    EXPECT_TRUE(company.EndOfSet());
    EXPECT_EQ(company.RecordCount(), 0);
    EXPECT_EQ(company.CompanyId(), 0);
    EXPECT_EQ(company.CompanyCode(), QString());
    EXPECT_THROW(company.SetCompanyCode(QStringLiteral("X")), RecordError);
    EXPECT_THROW(company.Save(), RecordError);
}

TEST_P(RecordBaseTest, AddNewSaveLoadRoundTrip) {
    Company company;
    company.AddNew();
    EXPECT_EQ(company.DeletedFlag(), QStringLiteral("N"));  // the column's default
    company.SetCompanyCode(QStringLiteral("RBH"));
    // The name holds quotes, a percent sign, underscores, a semicolon and comment dashes, and the
    // reload below must return it unchanged.
    company.SetCompanyName(QStringLiteral("O'Brien's \"Best\" 100% _leaf_; --"));
    EXPECT_TRUE(company.IsChanged());
    company.Save();
    EXPECT_FALSE(company.IsChanged());
    const int id = company.CompanyId();
    EXPECT_GT(id, 0);

    Company again;
    // The lower-case 'rbh' still finds RBH, so this comparison ignores letter case.
    ASSERT_TRUE(again.LoadWhere(QStringLiteral("companycode = 'rbh'")));
    EXPECT_EQ(again.CompanyId(), id);
    EXPECT_EQ(again.CompanyName(), QStringLiteral("O'Brien's \"Best\" 100% _leaf_; --"));
}

// A text that is empty because nothing was there (a decoder that read nothing, a cleared
// field) is stored as an empty text, on a new row and on an existing one.
TEST_P(RecordBaseTest, NullTextsAreSavedAsEmptyTexts) {
    PrizedHeader decoder;
    CaseScanLog log;
    log.AddNew();
    log.SetScannedText(QStringLiteral("|"));
    // Both the decoder's results, from a lone separator and from a null input, are saved as they
    // are.
    log.SetScannedCompanyCode(decoder.DecodeCompanyCode(QStringLiteral("|")));
    log.SetScannedGradeCode(decoder.DecodeGradeCode(QString()));
    log.SetResultText(QString());
    ASSERT_NO_THROW(log.Save());

    Company company;
    company.AddNew();
    company.SetCompanyCode(QStringLiteral("N1"));
    company.SetCompanyName(QStringLiteral("Named"));
    company.Save();
    // Clearing a column on a row that is already stored is saved too, both through its setter and
    // through SetValue by column name.
    company.SetCompanyName(QString());
    ASSERT_NO_THROW(company.Save());
    company.SetValue(QStringLiteral("CompanyCode"), QString());
    ASSERT_NO_THROW(company.Save());
    Company again;
    ASSERT_TRUE(again.LoadWhere(QStringLiteral("CompanyId = %1").arg(company.CompanyId())));
    EXPECT_EQ(again.CompanyName(), QString());
    EXPECT_EQ(again.CompanyCode(), QString());
}

TEST_P(RecordBaseTest, SaveWritesOnlyChangedColumnsAndAcceptChangesKeepsThem) {
    Company company;
    company.AddNew();
    company.SetCompanyCode(QStringLiteral("A1"));
    company.Save();
    company.SetValue(QStringLiteral("companyname"), QStringLiteral("Alpha"));
    // AcceptChanges clears IsChanged, but the following Save still writes the accepted column, as
    // the reload shows.
    company.AcceptChanges();
    EXPECT_FALSE(company.IsChanged());
    company.Save();  // the accepted change is still written
    Company again;
    again.LoadWhere(QStringLiteral("CompanyCode = 'A1'"));
    EXPECT_EQ(again.CompanyName(), QStringLiteral("Alpha"));
}

// Each save writes the columns changed since the last one and no others, so what another
// station changed meanwhile in the other columns stays.
TEST_P(RecordBaseTest, SavesOfDifferentColumnsLeaveTheOthersToAnotherStation) {
    Company mine;
    mine.AddNew();
    mine.SetCompanyCode(QStringLiteral("K1"));
    mine.Save();
    // Another station's write, done with plain SQL, sets CompanyName and CustomerFlag without this
    // record knowing.
    db->Exec(QStringLiteral("UPDATE company SET CompanyName = 'Theirs', CustomerFlag = 'Y'"));
    mine.SetCorporateFlag(QStringLiteral("Y"));
    // The three saves each write only what changed since the previous one: CorporateFlag, then
    // SupplierFlag with the code, then CorporateFlag again. None of them touches the name or
    // CustomerFlag.
    mine.Save();
    mine.SetSupplierFlag(QStringLiteral("Y"));
    mine.SetCompanyCode(QStringLiteral("K2"));
    mine.Save();
    mine.SetCorporateFlag(QStringLiteral("N"));
    mine.Save();

    Company again;
    ASSERT_TRUE(again.LoadWhere(QStringLiteral("CompanyId = %1").arg(mine.CompanyId())));
    EXPECT_EQ(again.CompanyCode(), QStringLiteral("K2"));
    EXPECT_EQ(again.CompanyName(), QStringLiteral("Theirs"));
    EXPECT_EQ(again.CorporateFlag(), QStringLiteral("N"));
    EXPECT_EQ(again.CustomerFlag(), QStringLiteral("Y"));
    EXPECT_EQ(again.SupplierFlag(), QStringLiteral("Y"));
}

// A new record given its key keeps it; the database's next key comes after it.
TEST_P(RecordBaseTest, ANewRecordKeepsAGivenKey) {
    Company given;
    given.AddNew();
    // The key is set before the first Save, and the insert keeps it.
    given.SetCompanyId(40);
    given.SetCompanyCode(QStringLiteral("G40"));
    given.Save();
    EXPECT_EQ(given.CompanyId(), 40);
    Company next;
    next.AddNew();
    next.SetCompanyCode(QStringLiteral("N"));
    next.Save();
    EXPECT_GT(next.CompanyId(), 40);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CompanyCode FROM company WHERE CompanyId = 40"))
                  .toString(),
              QStringLiteral("G40"));
}

TEST_P(RecordBaseTest, MoveNextWalksTheOrderedSetToTheEnd) {
    // Codes are inserted out of order so that only the ORDER BY can produce A, B, C.
    for (const char* code : {"C", "A", "B"}) {
        Company company;
        company.AddNew();
        company.SetCompanyCode(QString::fromLatin1(code));
        company.Save();
    }
    Company list;
    list.LoadWhere(QStringLiteral("CompanyId > 0 ORDER BY CompanyCode"));
    QStringList codes;
    for (; !list.EndOfSet(); list.MoveNext()) {
        list.ReadCurrent(true);
        codes << list.CompanyCode();
    }
    EXPECT_EQ(codes, (QStringList{"A", "B", "C"}));
    // A MoveNext past the end is harmless and stays at end-of-set.
    list.MoveNext();  // past the end stays at the end
    EXPECT_TRUE(list.EndOfSet());
    list.MoveFirst();
    EXPECT_EQ(list.CompanyCode(), QStringLiteral("A"));
    // The criteria is an ORDER BY alone. Descending order gives C, B, A, and the results (2 rows,
    // first B) fit a limit of 2 after skipping 1.
    list.LoadWhere(QStringLiteral("ORDER BY CompanyCode DESC"), 2, 1);
    EXPECT_EQ(list.RecordCount(), 2);
    EXPECT_EQ(list.CompanyCode(), QStringLiteral("B"));
}

TEST_P(RecordBaseTest, DeleteAndClear) {
    Company company;
    company.AddNew();
    company.SetCompanyCode(QStringLiteral("GONE"));
    company.Save();
    // After Delete, the record sits at end-of-set and the row is gone from the table.
    company.Delete();
    EXPECT_TRUE(company.EndOfSet());
    EXPECT_FALSE(Company().LoadWhere(QStringLiteral("CompanyCode = 'GONE'")));
    company.AddNew();
    company.SetCompanyCode(QStringLiteral("X"));
    // Clear empties an unsaved new record back to default values.
    company.Clear();
    EXPECT_EQ(company.CompanyId(), 0);
    EXPECT_EQ(company.CompanyCode(), QString());
}

TEST_P(RecordBaseTest, SetValueConvertsTextAndValidateReportsWhatIsNoNumber) {
    Station station;
    station.AddNew();
    // Surrounding blanks are trimmed before the text becomes a number.
    station.SetValue(QStringLiteral("ScannerBaudRate"), QStringLiteral(" 19200 "));
    EXPECT_EQ(station.ScannerBaudRate(), 19200);
    EXPECT_TRUE(station.Validate());
    // The column name is matched without regard to case. A text that is not a number reads back as
    // 0, and Validate then fails, quoting the rejected text.
    station.SetValue(QStringLiteral("SCANNERBAUDRATE"), QStringLiteral("fast"));
    EXPECT_EQ(station.ScannerBaudRate(), 0);
    EXPECT_FALSE(station.Validate(QStringLiteral("\r\n")));
    EXPECT_TRUE(station.ValidationMessage().contains(QStringLiteral("fast")));
    // An invalid record refuses to save, and an unknown column name throws at once.
    EXPECT_THROW(station.Save(), RecordError);
    EXPECT_THROW(station.SetValue(QStringLiteral("NoSuchColumn"), QStringLiteral("1")),
                 RecordError);
}

TEST_P(RecordBaseTest, UserPasswordIsKeptOnlyAsAHash) {
    User user;
    user.AddNew();
    // The apostrophe checks that quoting holds. The criteria below doubles it and uses upper case.
    user.SetUserName(QStringLiteral("op'1"));
    user.SetValue(QStringLiteral("Password"), QStringLiteral("secret 1"));
    user.Save();
    User again;
    ASSERT_TRUE(again.LoadWhere(QStringLiteral("UserName = 'OP''1'")));
    EXPECT_FALSE(again.Password().contains(QStringLiteral("secret")));
    // The stored password is an argon2id hash, and PasswordEquals compares by letter case, so
    // "Secret 1" does not match.
    EXPECT_TRUE(again.Password().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(again.PasswordEquals(QStringLiteral("secret 1")));
    EXPECT_FALSE(again.PasswordEquals(QStringLiteral("Secret 1")));
    const QString stored = db->Scalar(QStringLiteral("SELECT Password FROM users")).toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
}

INSTANTIATE_ON_BOTH_ENGINES(RecordBaseTest);

}  // namespace
