#include "maintenance/jetimport/ConcurrentCheck.h"

#include "engine/Sqlite.h"
#include "maintenance/jetimport/DatabaseComparison.h"
#include "maintenance/jetimport/KeyedConnection.h"
#include "maintenance/jetimport/TableCheck.h"

namespace JetImport {

namespace {

// Batches handed over and not yet checked, at most; the writer waits beyond that.
constexpr size_t BatchesAhead = 4;

// One read transaction around the lookups of a batch, so that they do not lock and unlock the file row
// by row; ended before the next batch, so that the next one sees what the writer has committed since.
class ReadTransaction
{
public:
    ReadTransaction(sqlite3* db, const QString& path) : m_db(db), m_path(path)
    {
        Sqlite::exec(m_db, QStringLiteral("BEGIN"), m_path);
    }
    ~ReadTransaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void end()
    {
        Sqlite::exec(m_db, QStringLiteral("COMMIT"), m_path);
        m_open = false;
    }

private:
    sqlite3* m_db;
    const QString& m_path;
    bool m_open = true;
};

} // namespace

ConcurrentCheck::ConcurrentCheck(const QString& path, const QByteArray& key)
    : m_path(path), m_key(key), m_thread([this] { run(); })
{}

ConcurrentCheck::~ConcurrentCheck()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ConcurrentCheck::beginTable(const JetTable& table)
{
    Task task;
    task.kind = Task::Kind::Table;
    task.table = std::make_shared<const JetTable>(table);
    hand(std::move(task));
}

void ConcurrentCheck::addRows(qint64 firstRow, Rows rows)
{
    Task task;
    task.kind = Task::Kind::Rows;
    task.number = firstRow;
    task.rows = std::move(rows);
    hand(std::move(task));
}

void ConcurrentCheck::endTable(qint64 rowsRead)
{
    Task task;
    task.kind = Task::Kind::TableEnd;
    task.number = rowsRead;
    hand(std::move(task));
}

void ConcurrentCheck::finish(qsizetype tablesRead)
{
    Task task;
    task.kind = Task::Kind::Finish;
    task.number = tablesRead;
    hand(std::move(task));
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_finished; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void ConcurrentCheck::hand(Task task)
{
    const bool rows = task.kind == Task::Kind::Rows;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only rows take room; a table's beginning and end are handed over at once, so that the writer does
    // not wait while the check opens its connection or sets up a table.
    m_changed.wait(lock, [this, rows] { return m_finished || !rows || m_rowBatches < BatchesAhead; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    m_rowBatches += rows ? 1 : 0;
    m_tasks.push_back(std::move(task));
    lock.unlock();
    m_changed.notify_all();
}

void ConcurrentCheck::run()
{
    try {
        const Sqlite::Database db = openKeyed(m_path, SQLITE_OPEN_READONLY, m_key);
        std::shared_ptr<const JetTable> table;
        std::unique_ptr<TableCheck> check; // made once the table's first rows are committed
        const auto checkOfTable = [&] {
            if (!check)
                check = std::make_unique<TableCheck>(db.get(), m_path, *table);
            return check.get();
        };
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_stopping)
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                m_rowBatches -= task.kind == Task::Kind::Rows ? 1 : 0;
            }
            m_changed.notify_all();
            ReadTransaction read(db.get(), m_path);
            switch (task.kind) {
            case Task::Kind::Table:
                check.reset();
                table = task.table;
                break;
            case Task::Kind::Rows: {
                TableCheck* rows = checkOfTable();
                for (qsizetype i = 0; i < task.rows.size(); ++i)
                    rows->compareRow(task.number + i, task.rows[i]);
                rows->pause();
                break;
            }
            case Task::Kind::TableEnd:
                checkOfTable()->compareCount(task.number);
                break;
            case Task::Kind::Finish:
                check.reset();
                compareTableList(db.get(), m_path, static_cast<qsizetype>(task.number));
                break;
            }
            read.end();
            if (task.kind == Task::Kind::Finish) {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_finished = true;
                }
                m_changed.notify_all();
                return;
            }
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failure = std::current_exception();
            m_finished = true;
        }
        m_changed.notify_all();
    }
}

} // namespace JetImport
