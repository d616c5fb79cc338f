#pragma once

#include "maintenance/jetimport/JetSchema.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace JetImport {

class JetDatabase;

// The tables of a Jet database read ahead, one after the other, on a thread of their own while the
// caller writes or checks the rows before them, so that reading and writing run side by side where there
// are two cores: across the tables too, and while the caller is still getting ready (opening and keying
// the new file). What is held ahead is bounded (a number of batches and a number of bytes), so memory
// stays flat however many rows the tables have. While it lives, nothing else may use the database.
class RowPrefetch
{
public:
    RowPrefetch(JetDatabase& jet, QStringList tables);
    // Stops the reading (after the row it is at) and waits for its thread.
    ~RowPrefetch();
    RowPrefetch(const RowPrefetch&) = delete;
    RowPrefetch& operator=(const RowPrefetch&) = delete;

    // The next table's description, rows of the table before it not taken being passed over; null after
    // the last table. Valid until the next call.
    const JetTable* nextTable();
    // As JetTableReader::next, for the table nextTable gave last. A failure of the reading is raised
    // here or by nextTable, in the caller's thread, once the rows read before it have been handed out.
    bool next(QVector<QVariant>& values);

private:
    using Batch = QVector<QVector<QVariant>>;
    struct Part
    {
        std::shared_ptr<const JetTable> table; // set on a table's first part only
        Batch rows;
        bool last = false; // no rows of the table follow
        qint64 bytes = 0;
    };
    void read();
    // Both false once the caller has gone.
    bool readTable(const QString& name);
    bool hand(Part part);
    // Waits for the next part and makes it current; false when the reading has ended.
    bool takePart();

    JetDatabase& m_jet;
    const QStringList m_tables;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Part> m_ready;
    qint64 m_bytesAhead = 0;
    bool m_finished = false; // the reading thread has handed over its last part (or its failure)
    bool m_stopping = false;
    std::exception_ptr m_failure;

    std::shared_ptr<const JetTable> m_table; // the caller's
    Batch m_current;
    qsizetype m_next = 0;
    bool m_tableEnded = true;
    std::thread m_thread; // last: started once everything above is made
};

} // namespace JetImport
