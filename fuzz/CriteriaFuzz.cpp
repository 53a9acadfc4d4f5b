// The criteria guard over any text. A text it accepts is compiled by SQLite as the
// record library runs it (SELECT ... WHERE <criteria>) with an authorizer that refuses
// everything but reading: an accepted criteria that writes, changes a setting, attaches a
// file or calls a function outside the known list is a finding. Each text also goes
// through SqlText, whose literal the guard must always accept.
#include "FuzzSupport.h"

#include "Criteria.h"
#include "RecordError.h"

#include <QStringList>

#include <sqlite3.h>

namespace {

sqlite3* g_db = nullptr;
QString g_refused;

// The guard's own known functions, and the functions SQLite calls for the LIKE and GLOB
// operators.
bool AllowedFunction(const QString& name) {
    return IsKnownCriteriaFunction(name) ||
           name.compare(QStringLiteral("like"), Qt::CaseInsensitive) == 0 ||
           name.compare(QStringLiteral("glob"), Qt::CaseInsensitive) == 0;
}

int Authorize(void*, int action, const char* a, const char* b, const char*, const char*) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            if (AllowedFunction(QString::fromUtf8(b))) {
                return SQLITE_OK;
            }
            break;
        default:
            break;
    }
    g_refused = QStringLiteral("action %1 (%2, %3)")
                    .arg(action)
                    .arg(QString::fromUtf8(a ? a : ""), QString::fromUtf8(b ? b : ""));
    return SQLITE_DENY;
}

void UserDefString(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_text(context, "", 0, SQLITE_STATIC);
}

void OpenDatabase() {
    sqlite3_open(":memory:", &g_db);
    sqlite3_exec(g_db,
                 "CREATE TABLE company (CompanyId INTEGER PRIMARY KEY, CompanyCode TEXT, "
                 "CompanyName TEXT, DeletedFlag TEXT, SortSequence INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_create_function(g_db, "udfuserdefstring", -1, SQLITE_UTF8, nullptr, UserDefString,
                            nullptr, nullptr);
    sqlite3_set_authorizer(g_db, Authorize, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_db) {
        OpenDatabase();
    }
    const QString text = Fuzz::Text(data, size);

    const QString literal = QStringLiteral("CompanyCode = ") + SqlText(text);
    if (!text.contains(QChar(u'\0'))) {
        try {
            CheckCriteria(literal);
        } catch (const RecordError& e) {
            Fuzz::Fail("the guard refuses a SqlText literal", literal + u'\n' + e.message());
        }
    }
    try {
        CheckQueryText(text);
    } catch (const RecordError&) {
    }

    try {
        CheckCriteria(text);
    } catch (const RecordError&) {
        return 0;
    }
    (void)AdaptCriteria(text, SqlEngine::Postgres);
    const QString sql =
        QStringLiteral("SELECT * FROM company WHERE ") + AdaptCriteria(text, SqlEngine::Sqlite);
    g_refused.clear();
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_prepare_v2(g_db, utf8.constData(), static_cast<int>(utf8.size()), &statement, nullptr);
    sqlite3_finalize(statement);
    Fuzz::Check(g_refused.isEmpty(), "an accepted criteria does more than read",
                text + u'\n' + g_refused);
    return 0;
}
