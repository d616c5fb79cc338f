#pragma once

#include "engine/Sqlite.h"
#include "maintenance/jetimport/JetSchema.h"

#include <QVariant>

// How a value read from a Jet file is kept in the engine's database, and whether what the database
// returns is that value.
namespace JetImport {

// Currency and Decimal arrive as exact decimal text and are kept as numbers, as the engine keeps every
// number; everything else is kept as read.
QVariant storedValue(const JetColumn& column, const QVariant& value);
// Whether the column's values are such decimal text, kept as the number value.toString().toDouble().
bool keptAsNumberFromText(const JetColumn& column);

// Whether the value the database returns is the one read from the Jet file: numbers with the column's
// decimals exactly, text and bytes exactly, the same kind of value, Null for Null.
bool sameValue(const JetColumn& column, const QVariant& read, const QVariant& stored);

// sameValue for the value in column `index` of the row `row` stands on, read where the database holds
// it: text is compared in the database's encoding and bytes where they lie, so that checking a row
// makes no copies of its values.
bool sameValue(const JetColumn& column, const QVariant& read, const Sqlite::Statement& row, int index);

} // namespace JetImport
