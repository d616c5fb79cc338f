#pragma once

#include "maintenance/jetimport/JetSchema.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace JetImport {

// The check of a new database while it is being written: a thread of its own, with a connection of its
// own to the file, reads back every row the writer has committed and compares it value by value with
// the row the writer read from the Jet file. It reads what is in the file, not what the writer holds:
// its connection keeps its own pages, and they are dropped whenever the file has changed. The file must
// be in WAL mode, so that reading and writing do not wait for each other.
//
// The writer hands over, in order: a table, then its rows once they are committed (a few batches at a
// time at most: handing more waits until the check catches up, so memory stays flat), then the end of
// the table with the number of rows read, and at last the number of tables. A difference found is
// raised by the next call of the writer.
class ConcurrentCheck
{
public:
    using Rows = QVector<QVector<QVariant>>;

    // key: as openKeyed takes it.
    ConcurrentCheck(const QString& path, const QByteArray& key);
    // Stops the check (after the batch it is at) and waits for its thread.
    ~ConcurrentCheck();
    ConcurrentCheck(const ConcurrentCheck&) = delete;
    ConcurrentCheck& operator=(const ConcurrentCheck&) = delete;

    void beginTable(const JetTable& table);
    // Rows numbered from firstRow on in read order, all of them committed to the file.
    void addRows(qint64 firstRow, Rows rows);
    void endTable(qint64 rowsRead);
    // Waits until everything handed over is checked and the file holds tablesRead tables; raises the
    // first difference found.
    void finish(qsizetype tablesRead);

private:
    struct Task
    {
        enum class Kind
        {
            Table,
            Rows,
            TableEnd,
            Finish
        };
        Kind kind = Kind::Table;
        std::shared_ptr<const JetTable> table;
        qint64 number = 0; // the first row, the rows read or the tables read
        Rows rows;
    };
    void hand(Task task);
    void run();

    QString m_path;
    QByteArray m_key;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    size_t m_rowBatches = 0; // the Rows tasks among m_tasks
    bool m_stopping = false;
    bool m_finished = false; // the thread has checked everything handed over, or has failed
    std::exception_ptr m_failure;
    std::thread m_thread; // last: started once everything above is made
};

} // namespace JetImport
