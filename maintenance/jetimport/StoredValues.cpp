/*
 * Decides how each Jet column's values are kept in the engine's database and checks that what the
 * database returns matches what was read. storedValue turns the exact decimal text of Currency and
 * Decimal columns into doubles before they are written. Both sameValue overloads sort the column
 * into the same Kept category. They compare whole numbers, reals, bytes and text by type and
 * content. Decimals are compared by formatting the stored number back to the column's decimals and
 * comparing that text with the text read. The statement overload reads straight from the current
 * row and hands only decimals on to the QVariant overload.
 */
#include "maintenance/jetimport/StoredValues.h"

#include "maintenance/jetimport/JetValues.h"

#include <QAnyStringView>

#include <cmath>
#include <cstring>

namespace JetImport {

namespace {

int decimalsOf(const JetColumn& column)
{
    // Currency is always compared with four decimals, whatever the column's scale says; Decimal
    // uses its scale.
    return column.kind == ColumnKind::Currency ? 4 : column.scale;
}

// How the engine keeps a column's values, and so how a value read is compared with what it returns.
enum class Kept
{
    Whole,
    Real,
    Bytes,
    Decimal, // exact decimal text read, kept as a number
    Text,
};

// The default sends every kind not listed here, such as text and dates, to exact text comparison.
Kept keptAs(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::YesNo:
    case ColumnKind::Byte:
    case ColumnKind::Integer:
    case ColumnKind::Long:
    case ColumnKind::Counter:
        return Kept::Whole;
    case ColumnKind::Single:
    case ColumnKind::Double:
        return Kept::Real;
    case ColumnKind::Binary:
    case ColumnKind::OleObject:
        return Kept::Bytes;
    case ColumnKind::Currency:
    case ColumnKind::Decimal:
        return Kept::Decimal;
    default:
        return Kept::Text;
    }
}

bool sameReal(double a, double b)
{
    // NaN never equals itself, so two NaNs count as the same value; otherwise a NaN read would
    // always show as a difference.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// A whole number the database returns, with the column's decimals.
QString wholeText(qlonglong value, int decimals)
{
    // A decimal stored as an integer gets the column's zeros back: 12 with 2 decimals gives
    // "12.00", and 12 with 0 decimals gives "12".
    return QString::number(value) +
           (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
}

} // namespace

bool keptAsNumberFromText(const JetColumn& column)
{
    return keptAs(column.kind) == Kept::Decimal;
}

QVariant storedValue(const JetColumn& column, const QVariant& value)
{
    // Null stays invalid and is not turned into 0; for example "12.50" is stored as 12.5.
    if (value.isValid() && keptAsNumberFromText(column))
        return QVariant(value.toString().toDouble());
    return value;
}

bool sameValue(const JetColumn& column, const QVariant& read, const Sqlite::Statement& row, int index)
{
    sqlite3_stmt* statement = row.get();
    const int type = sqlite3_column_type(statement, index);
    // When either side is Null, the values match only if both are Null.
    if (!read.isValid() || type == SQLITE_NULL)
        return read.isValid() == (type != SQLITE_NULL);
    switch (keptAs(column.kind)) {
    case Kept::Whole:
        return type == SQLITE_INTEGER && sqlite3_column_int64(statement, index) == read.toLongLong();
    case Kept::Real:
        return type == SQLITE_FLOAT && sameReal(read.toDouble(), sqlite3_column_double(statement, index));
    case Kept::Bytes: {
        if (type != SQLITE_BLOB)
            return false;
        const QByteArray bytes = read.toByteArray();
        const void* stored = sqlite3_column_blob(statement, index);
        const int size = sqlite3_column_bytes(statement, index);
        // A zero-length blob may come back as a null pointer, so memcmp runs only when there are
        // bytes to compare.
        return bytes.size() == size &&
               (size == 0 || std::memcmp(bytes.constData(), stored, size_t(size)) == 0);
    }
    case Kept::Decimal:
        // Decimals need the stored number formatted into text, so the value is fetched as a
        // QVariant and compared there.
        return sameValue(column, read, row.column(index));
    case Kept::Text: {
        if (type != SQLITE_TEXT)
            return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        // The byte count is taken after sqlite3_column_text so that it measures the UTF-8 text,
        // which is compared without building a QString.
        const QUtf8StringView stored(text, sqlite3_column_bytes(statement, index));
        return QAnyStringView::equal(read.toString(), stored);
    }
    }
    return false;
}

bool sameValue(const JetColumn& column, const QVariant& read, const QVariant& stored)
{
    if (!read.isValid() || !stored.isValid())
        return read.isValid() == stored.isValid();
    const int storedType = stored.typeId();
    switch (keptAs(column.kind)) {
    case Kept::Whole:
        return storedType == QMetaType::LongLong && stored.toLongLong() == read.toLongLong();
    case Kept::Real:
        return storedType == QMetaType::Double && sameReal(read.toDouble(), stored.toDouble());
    case Kept::Bytes:
        return storedType == QMetaType::QByteArray && stored.toByteArray() == read.toByteArray();
    case Kept::Decimal: {
        const int decimals = decimalsOf(column);
        // SQLite may return a decimal column's whole number as an integer rather than a double, so
        // both types are accepted.
        if (storedType == QMetaType::LongLong)
            return wholeText(stored.toLongLong(), decimals) == read.toString();
        return storedType == QMetaType::Double &&
               JetValues::fixedText(stored.toDouble(), decimals) == read.toString();
    }
    case Kept::Text:
        return storedType == QMetaType::QString && stored.toString() == read.toString();
    }
    return false;
}

} // namespace JetImport
