/*
 * Builds the paths and connection strings of an application folder from its fixed names, joining
 * pieces with joinPath and quoting values through ConnectionString::quoteValue. Only
 * companyDatabasePath checks its input: it throws an AppError for a database name that is not a
 * plain file name before joining anything, and printable keeps that error's text free of control
 * characters. Every connection string passes through connectionString, which appends settings in
 * the order given.
 */
#include "shared/AppFolder.h"

#include "base/AppError.h"
#include "base/PathJoin.h"
#include "engine/ConnectionString.h"

namespace AppFolder {

namespace {

bool isControl(QChar c)
{
    // Besides the control category, the Unicode line and paragraph separators count, since they
    // break a line in a message too.
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

// The name as a message can show it: a control character would garble the box, so it shows as "?".
QString printable(QString name)
{
    // The string is taken by value, so writing through the reference changes only this copy:
    // "a\tb" comes back as "a?b".
    for (QChar& c : name) {
        if (isControl(c))
            c = QLatin1Char('?');
    }
    return name;
}

} // namespace

QString MasterDataLinkReference(const QString& appFolder)
{
    return QStringLiteral("FILE NAME=") + joinPath({appFolder, MasterDataLinkName});
}

QString connectionString(const QString& databasePath, std::initializer_list<ConnectionSetting> settings)
{
    QString text = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                   ConnectionString::quoteValue(databasePath);
    // Each setting adds ";key=value"; only the value is quoted, the key goes in as written.
    for (const ConnectionSetting& setting : settings)
        text +=
            QLatin1Char(';') + setting.key + QLatin1Char('=') + ConnectionString::quoteValue(setting.value);
    return text;
}

QString JetConnectionString(const QString& databasePath)
{
    return connectionString(databasePath, {{QStringLiteral("Persist Security Info"), QStringLiteral("False")},
                                           {QStringLiteral("Jet OLEDB:Database Password"), CommonPassword},
                                           {QStringLiteral("Jet OLEDB:Engine Type"), QStringLiteral("5")}});
}

QString companyDataFolder(const QString& databasePath)
{
    return joinPath({databasePath, CompanyDataFolderName});
}

QString templateDatabasePath(const QString& databasePath)
{
    return joinPath({databasePath, CompanyDataFolderName, TemplateDatabaseName});
}

QString companyFolder(const QString& databasePath, std::int16_t companyId)
{
    return joinPath({databasePath, CompanyDataFolderName, QString::number(companyId)});
}

bool isPlainFileName(const QString& databaseName)
{
    // "." and ".." are refused because, joined under the company folder, they would name that
    // folder or CompanyData rather than a file.
    if (databaseName.isEmpty() || databaseName == QLatin1String(".") || databaseName == QLatin1String(".."))
        return false;
    for (const QChar c : databaseName) {
        // Both separator styles are refused, so no name can add a path level whichever separator
        // it is written with.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || isControl(c))
            return false;
    }
    return true;
}

QString companyDatabasePath(const QString& databasePath, std::int16_t companyId, const QString& databaseName)
{
    if (!isPlainFileName(databaseName)) {
        // An empty name gets its own sentence; any other bad name is shown through printable, e.g.
        // company 7 with "../x" reads: The database name "../x" of the company 7 is not a plain
        // file name.
        const QString why = databaseName.isEmpty()
                                ? QStringLiteral("The company %1 has no database name.").arg(companyId)
                                : QStringLiteral("The database name \"%1\" of the company %2 is not a plain "
                                                 "file name.")
                                      .arg(printable(databaseName))
                                      .arg(companyId);
        throw AppError(ErrorNumber::BadFileNameOrNumber,
                       why + QStringLiteral(" A company's database must be a file in its own folder %1; "
                                            "correct the name in the company's edit dialog.")
                                 .arg(companyFolder(databasePath, companyId)));
    }
    return joinPath({companyFolder(databasePath, companyId), databaseName});
}

QString defaultDatabaseName(std::int16_t companyId)
{
    // Company 12 gives "12.mdb"; a negative id keeps its sign, so -3 gives "-3.mdb".
    return QString::number(companyId) + QStringLiteral(".mdb");
}

} // namespace AppFolder
