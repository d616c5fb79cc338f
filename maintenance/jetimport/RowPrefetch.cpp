/*
 * Reads the listed Jet tables in order on its own thread, into parts of rows that the caller's
 * thread takes one at a time. One mutex guards the queue, its byte count and the finished,
 * stopping and failure flags, and one condition variable wakes either side. The reader waits while
 * 32 parts or 8 MiB are queued, and the caller waits while none is.
 */
#include "maintenance/jetimport/RowPrefetch.h"

#include "maintenance/jetimport/JetDatabase.h"

#include <utility>

namespace JetImport {

namespace {

constexpr qsizetype BatchRows = 256;
// At most this much is read ahead of the caller: enough to keep the reading busy while the new file is
// keyed, little enough that a table of large pictures does not fill the memory.
constexpr size_t PartsAhead = 32;
// hand checks this before adding a part, so the queue can pass it by one part; likewise a batch
// can pass BatchBytes by one row.
constexpr qint64 BytesAhead = 8 * 1024 * 1024;
constexpr qint64 BatchBytes = 1024 * 1024; // a batch ends early at this size: a table of pictures

// About what a row read holds in memory.
qint64 sizeOf(const QVector<QVariant>& values)
{
    // Each value counts its QVariant, plus two bytes per character for text or the length for
    // bytes: a 10-character string adds 20.
    qint64 bytes = qint64(sizeof(QVariant)) * values.size();
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QString)
            bytes += static_cast<const QString*>(value.constData())->size() * qint64(sizeof(QChar));
        else if (value.typeId() == QMetaType::QByteArray)
            bytes += static_cast<const QByteArray*>(value.constData())->size();
    }
    return bytes;
}

} // namespace

RowPrefetch::RowPrefetch(JetDatabase& jet, QStringList tables)
    : m_jet(jet), m_tables(std::move(tables)), m_thread([this] { read(); })
{}

RowPrefetch::~RowPrefetch()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that hand's wait cannot miss it, and hand then returns false.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void RowPrefetch::read()
{
    try {
        for (const QString& name : m_tables) {
            if (!readTable(name))
                return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Kept with m_finished so that takePart raises it only after every part queued before
            // it has been taken.
            m_failure = std::current_exception();
            m_finished = true;
        }
        m_changed.notify_all();
    }
}

bool RowPrefetch::readTable(const QString& name)
{
    const auto reader = m_jet.openTable(name);
    auto table = std::make_shared<const JetTable>(reader->table());
    QVector<QVariant> values;
    bool more = true;
    while (more) {
        Part part;
        part.table = std::exchange(table, nullptr);
        part.rows.reserve(BatchRows);
        // Once next returns false, more stays false and ends both loops; an empty table still
        // yields one empty part, marked last, carrying its description.
        while (part.rows.size() < BatchRows && part.bytes < BatchBytes && (more = reader->next(values))) {
            part.bytes += sizeOf(values);
            part.rows.append(std::move(values));
        }
        part.last = !more;
        if (!hand(std::move(part)))
            return false;
    }
    return true;
}

bool RowPrefetch::hand(Part part)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(
        lock, [this] { return m_stopping || (m_ready.size() < PartsAhead && m_bytesAhead < BytesAhead); });
    if (m_stopping)
        return false;
    m_bytesAhead += part.bytes;
    m_ready.push_back(std::move(part));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool RowPrefetch::takePart()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_finished; });
    if (m_ready.empty()) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return false;
    }
    Part part = std::move(m_ready.front());
    m_ready.pop_front();
    m_bytesAhead -= part.bytes;
    lock.unlock();
    m_changed.notify_all();
    // Later parts carry no table, so the current one stays.
    if (part.table)
        m_table = std::move(part.table);
    m_current = std::move(part.rows);
    m_next = 0;
    m_tableEnded = part.last;
    return true;
}

const JetTable* RowPrefetch::nextTable()
{
    // Drains the rest of the current table; on the first call m_tableEnded starts true, so nothing
    // is drained.
    QVector<QVariant> passedOver;
    while (next(passedOver)) {
    }
    if (!takePart())
        return nullptr;
    return m_table.get();
}

bool RowPrefetch::next(QVector<QVariant>& values)
{
    while (m_next >= m_current.size()) {
        // m_tableEnded keeps next from taking the following table's first part as more rows.
        if (m_tableEnded || !takePart())
            return false;
    }
    values = std::move(m_current[m_next++]);
    return true;
}

} // namespace JetImport
