#include "RunValuesReader.h"

#include "ThreadBudget.h"

#include <algorithm>
#include <system_error>

namespace {

// A batch is handed over once it holds this much text: a few hundred rows
// of a large run, so the hand-over costs nothing beside reading them.
constexpr size_t kBatchBytes = 256 * 1024;

// The ","s of a row, in byte-wide counters that the compiler vectorises:
// a day of 300 channels is counted in a fifth of the time std::count takes.
int commas(const char* text, int size)
{
    int total = 0;
    while (size > 0) {
        const int run = std::min(size, 255);
        unsigned char count = 0;
        for (int i = 0; i < run; ++i)
            count += text[i] == ',' ? 1 : 0;
        total += count;
        text += run;
        size -= run;
    }
    return total;
}

}

RunValuesReader::RunValuesReader(RunValues& rows, int workers)
    : m_rows(rows)
{
    for (int i = 0; i < workers; ++i) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers, or none: the rows are read all the same
        }
    }
}

RunValuesReader::~RunValuesReader()
{
    // Every row handed over is read, as by finish(): the block is not
    // zeroed, so a row left in a batch would hold whatever memory was there.
    submit();
    stop();
}

int RunValuesReader::defaultWorkers()
{
    return ThreadBudget::helpers(ThreadBudget::kUncounted, 1, 3);
}

void RunValuesReader::reserve(int rows, int valuesPerRow)
{
    // The block may move: no worker may be writing into it.
    submit();
    drain();
    m_rows.reserve(rows, valuesPerRow);
}

double* RunValuesReader::roomFor(const QDateTime& time, int width)
{
    if (qint64(m_rows.valueCount()) + width > m_rows.valueCapacity()) {
        submit();
        drain();
    }
    return m_rows.appendRow(time, width);
}

void RunValuesReader::appendUtf8(const QDateTime& time, const char* text, int size)
{
    if (m_threads.empty()) {
        m_rows.appendUtf8(time, text, size);
        return;
    }
    const int width = 1 + commas(text, size);
    double* out = roomFor(time, width);
    Batch& batch = filling();
    batch.rows.push_back({int(batch.bytes.size()), size, out});
    batch.bytes.insert(batch.bytes.end(), text, text + size);
    if (batch.bytes.size() >= kBatchBytes)
        submit();
}

void RunValuesReader::append(const QDateTime& time, const QString& text)
{
    // Rare (a value text SQLite does not hold as text): read here, into the
    // row's own room, which no worker writes.
    const int width = 1 + int(text.count(QLatin1Char(',')));
    RunValues::readText(text.constData(), text.size(), roomFor(time, width));
}

RunValuesReader::Batch& RunValuesReader::filling()
{
    if (!m_filling) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A few batches per worker keep them busy and the text held small.
        const int most = 2 * int(m_threads.size()) + 2;
        m_read.wait(lock, [&] { return !m_spare.empty() || m_made < most; });
        if (!m_spare.empty()) {
            m_filling = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            lock.unlock();
            m_filling = std::make_unique<Batch>();
            m_filling->bytes.reserve(kBatchBytes + kBatchBytes / 8);
            ++m_made;
        }
    }
    return *m_filling;
}

void RunValuesReader::submit()
{
    if (!m_filling || m_filling->rows.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(m_filling));
    }
    m_work.notify_one();
}

void RunValuesReader::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_read.wait(lock, [&] { return m_queue.empty() && m_reading == 0; });
}

void RunValuesReader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void RunValuesReader::finish()
{
    submit();
    stop();
    if (m_error)
        std::rethrow_exception(m_error);
}

void RunValuesReader::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty())
            return;  // stopping, and every batch read
        std::unique_ptr<Batch> batch = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_reading;
        lock.unlock();
        size_t r = 0;
        try {
            for (; r < batch->rows.size(); ++r) {
                const Row& row = batch->rows[r];
                RunValues::readUtf8(batch->bytes.data() + row.begin, row.size, row.out);
            }
        } catch (...) {
            // The rows left unread hold 0, not what the memory held before.
            for (; r < batch->rows.size(); ++r) {
                const Row& row = batch->rows[r];
                std::fill_n(row.out, 1 + commas(batch->bytes.data() + row.begin, row.size), 0.0);
            }
            lock.lock();
            if (!m_error)
                m_error = std::current_exception();
            lock.unlock();
        }
        batch->rows.clear();
        batch->bytes.clear();
        lock.lock();
        --m_reading;
        m_spare.push_back(std::move(batch));
        // Only the reading thread waits for a batch read.
        m_read.notify_one();
    }
}
