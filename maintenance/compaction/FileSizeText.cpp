/*
 * Formats byte counts for the compaction page's size labels. SizeText picks the largest of bytes,
 * Kb, Mb or Gb (powers of 1024) that the count reaches. From Kb up it prints two decimals in the
 * user's separator.
 */
#include "maintenance/compaction/ComprimirAccess2000.h"

#include "maintenance/compaction/Compaction.h"

#include <QFileInfo>
#include <QLocale>

namespace ComprimirAccess2000 {

namespace {

// "0.00" in the user's decimal separator, without a thousands separator ("1024.00").
QString twoDecimals(double value)
{
    // QString::number always writes a point, so the locale's separator replaces it: 1536 bytes
    // gives "1.50", or "1,50" under a comma locale.
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

QString TempDatabase(const Module& module)
{
    return Compaction::temporaryPath(module.toolFolder);
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 Kb = 1024;
    constexpr qint64 Mb = 1024 * Kb;
    constexpr qint64 Gb = 1024 * Mb;
    if (bytes < Kb)
        return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes < Mb)
        return twoDecimals(double(bytes) / double(Kb)) + QStringLiteral(" Kb");
    if (bytes < Gb)
        return twoDecimals(double(bytes) / double(Mb)) + QStringLiteral(" Mb");
    // Nothing goes past Gb: 5 × 1024⁴ bytes gives "5120.00 Gb".
    return twoDecimals(double(bytes) / double(Gb)) + QStringLiteral(" Gb");
}

QString FileSizeText(const QString& path)
{
    const QFileInfo info(path);
    // A missing path or a folder counts as 0 and shows "0 bytes".
    return SizeText(info.isFile() ? info.size() : 0);
}

} // namespace ComprimirAccess2000
