/*
 * Builds Jet connection strings for the master and company databases and writes each into its
 * data-link file in the application folder. A separate string with shared mode and the common
 * password serves connection tests.
 */
#include "launcher/core/DataLinks.h"

#include "base/PathJoin.h"
#include "engine/DataLinkFile.h"
#include "launcher/core/LauncherGlobals.h"
#include "launcher/core/MdlDAO.h"
#include "shared/AppFolder.h"

namespace DataLinks {

QString TestConnectionString(const QString& databasePath)
{
    return AppFolder::connectionString(
        databasePath, {{QStringLiteral("Mode"), QStringLiteral("Share Deny None")},
                       {QStringLiteral("Persist Security Info"), QStringLiteral("True")},
                       {QStringLiteral("Jet OLEDB:Database Password"), AppFolder::CommonPassword}});
}

void CreateUDLFile(const QString& ConnectionString, const QString& FileName)
{
    DataLinkFile::write(FileName, ConnectionString);
}

bool WriteCompanyDataLink(LauncherGlobals& globals, const QString& appFolder, std::int16_t companyId)
{
    // The database name is read from the master database before the path is built. An AppError
    // raised while building the path reaches the caller with no file written.
    const QString databasePath = AppFolder::companyDatabasePath(
        globals.DatabasePath, companyId, MdlDAO::GetCompanyDatabaseName(globals, companyId));
    CreateUDLFile(AppFolder::JetConnectionString(databasePath),
                  joinPath({appFolder, AppFolder::CompanyDataLinkName}));
    // True whenever the write has come back; a failure can only leave by an exception.
    return true;
}

bool WriteMasterDataLink(const QString& appFolder, const QString& masterFolder)
{
    CreateUDLFile(AppFolder::JetConnectionString(joinPath({masterFolder, AppFolder::MasterDatabaseName})),
                  joinPath({appFolder, AppFolder::MasterDataLinkName}));
    return true;
}

} // namespace DataLinks
