#pragma once

#include "RunValues.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Fills a RunValues from stored row texts while they are still being read.
// Stepping through the statement has to stay on the thread that owns the
// database; taking the numbers out of a day of 300 channels costs half as
// much again, so the reading thread only copies each row's bytes into a
// batch and worker threads read finished batches into the rows' places,
// with the same parser as RunValues::appendUtf8 and so the same numbers.
// The workers never touch the database; they live from the constructor to
// finish() or the destructor, whichever comes first, and either reads every
// row handed over first. With no worker (one core) every row is read at
// once on the calling thread.
class RunValuesReader
{
public:
    // rows must outlive the reader and be changed only through it meanwhile.
    explicit RunValuesReader(RunValues& rows, int workers = defaultWorkers());
    ~RunValuesReader();
    RunValuesReader(const RunValuesReader&) = delete;
    RunValuesReader& operator=(const RunValuesReader&) = delete;

    // One worker fewer than the cores this process may run on (the caller's
    // thread is busy reading), at most three: more gain nothing while one
    // statement feeds them.
    static int defaultWorkers();

    // As RunValues::reserve.
    void reserve(int rows, int valuesPerRow);
    // A row as its stored text: UTF-8 bytes (copied; the caller may reuse
    // them at once) or UTF-16.
    void appendUtf8(const QDateTime& time, const char* text, int size);
    void append(const QDateTime& time, const QString& text);
    // Every row handed over is in its place and the workers have ended. A
    // worker's failure (out of memory) is thrown here, as the row's own
    // read would have thrown it, and the rows it left unread hold 0. The
    // destructor does the same but throws nothing.
    void finish();

private:
    struct Row
    {
        int begin;
        int size;
        double* out;
    };
    struct Batch
    {
        std::vector<char> bytes;
        std::vector<Row> rows;
    };

    double* roomFor(const QDateTime& time, int width);
    Batch& filling();
    void submit();
    void drain();
    void stop();
    void work();

    RunValues& m_rows;
    std::vector<std::thread> m_threads;
    std::unique_ptr<Batch> m_filling;
    std::mutex m_mutex;
    std::condition_variable m_work;  // a batch queued, or stopping
    std::condition_variable m_read;  // a batch read
    std::deque<std::unique_ptr<Batch>> m_queue;   // full, waiting for a worker
    std::vector<std::unique_ptr<Batch>> m_spare;  // read, to be filled again
    int m_reading = 0;                            // batches a worker holds
    int m_made = 0;                               // batches in all
    bool m_stopping = false;
    std::exception_ptr m_error;
};
