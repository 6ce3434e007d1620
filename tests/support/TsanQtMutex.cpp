// Compiled into tests only when they are built with ThreadSanitizer.
//
// Debian's Qt is not built for ThreadSanitizer, so it cannot see a QMutex
// being taken and released and reports every access guarded by one as a
// race. These definitions take the place of Qt's for the code of the test
// program (QMutexLocker calls them), call Qt's own, and tell the sanitizer
// what happened.
//
// Qt's thread pool hands a runnable to one of its threads under a lock of
// its own, which the sanitizer cannot see either: everything the caller
// wrote before starting the job would read as a race in the job. Runnables
// made with QRunnable::create are wrapped so that the hand-over is told.
#include <QMutex>
#include <QRunnable>

#include <functional>
#include <memory>
#include <utility>

#include <dlfcn.h>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}

namespace {
template <class F>
F qtOwn(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}
} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    own(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    own(this);
}

// The job's first instrumented reads (the runnable's own storage, made by
// Qt) come before anything a per-job token could be read from: one address
// for all hand-overs, released after each runnable is made and acquired
// before each one runs.
namespace {
char g_handover;
}

QRunnable* QRunnable::create(std::function<void()> functionToRun)
{
    static const auto own = qtOwn<QRunnable* (*)(std::function<void()>)>("_ZN9QRunnable6createESt8functionIFvvEE");
    // A raw pointer keeps the wrapper small and trivially copyable, so it is
    // stored in the runnable itself and nothing is read before the acquire.
    auto* run = new std::function<void()>(std::move(functionToRun));
    QRunnable* runnable = own([run] {
        __tsan_acquire(&g_handover);
        const std::unique_ptr<std::function<void()>> owned(run);
        (*owned)();
    });
    __tsan_release(&g_handover);
    return runnable;
}
