// Compiled into tests only when they are built with ThreadSanitizer.
//
// Debian's Qt is not built for ThreadSanitizer: it sees the C library calls
// Qt makes, never the locks and semaphores of Qt's own that order them. So
// every hand-over between threads that goes through Qt reads as a race.
// This file tells the sanitizer of those our code relies on, each where Qt
// makes it: a QMutex taken and released, a job handed to a pool thread, an
// event posted to another thread and delivered there with the arguments of
// a queued call, a call handed over by invokeMethod, a thread's start and
// finish, the count of storage that QByteArray and QString share. Each is
// told as Qt orders it, and no more: the sanitizer must still see a race of
// ours that Qt would not order either, or would order only by the timing
// of its own locks. What cannot be told (Qt's functions
// without a name in Debian's build) is listed in tests/README.md.
//
// A QMutex: these definitions take the place of Qt's for the code of the
// test program (QMutexLocker calls them), call Qt's own, and tell the
// sanitizer what happened.
//
// Qt's thread pool hands a runnable to one of its threads under a lock of
// its own, which the sanitizer cannot see either: everything the caller
// wrote before starting the job would read as a race in the job. Runnables
// made with QRunnable::create are wrapped so that the hand-over is told.
#include <QMutex>
#include <QRunnable>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadStorage>
#include <QVariant>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <link.h>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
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

// Each job is told on its own: a release where the runnable is made, an
// acquire where it starts. The job's first instrumented read is of the
// runnable's own storage (made by Qt, out of sight), so the acquire cannot
// be on anything read from it; it is on the address of the job inside the
// runnable, which the job knows without reading anything.
namespace {
using QtCreate = QRunnable* (*)(std::function<void()>);

QtCreate qtCreate()
{
    static const auto own = qtOwn<QtCreate>("_ZN9QRunnable6createESt8functionIFvvEE");
    return own;
}

// Stored in the runnable itself: a raw pointer keeps it small and trivially
// copyable, so Qt's std::function holds it in place.
struct Job
{
    std::function<void()>* run;

    void operator()() const
    {
        __tsan_acquire(const_cast<Job*>(this));
        const std::unique_ptr<std::function<void()>> owned(run);
        (*owned)();
    }
};
static_assert(std::is_trivially_copyable<Job>::value, "kept in place by std::function");

// Where in a runnable Qt keeps the job, found once by running one that
// says where it is.
std::ptrdiff_t jobOffset()
{
    static const std::ptrdiff_t offset = [] {
        struct Where
        {
            const void** seen;
            void operator()() const { *seen = this; }
        };
        const void* seen = nullptr;
        QRunnable* probe = qtCreate()(Where{&seen});
        probe->run();
        const std::ptrdiff_t at = static_cast<const char*>(seen) - reinterpret_cast<const char*>(probe);
        delete probe;
        return at;
    }();
    return offset;
}
} // namespace

QRunnable* QRunnable::create(std::function<void()> functionToRun)
{
    const std::ptrdiff_t offset = jobOffset();
    QRunnable* runnable = qtCreate()(Job{new std::function<void()>(std::move(functionToRun))});
    __tsan_release(reinterpret_cast<char*>(runnable) + offset);
    return runnable;
}

// ---------------------------------------------------------------------------
// Events. Qt posts an event under a lock of the receiving thread's event
// list and wakes that thread's GLib context; the receiving thread takes the
// same lock before it delivers what was posted. The sanitizer sees neither
// the lock nor, inside Qt, the call that wakes the context: what the posting
// thread made (a queued call's copied arguments, the event itself) and the
// receiving thread destroys reads as a race.
//
// What Qt promises is that an event is delivered after it was posted. Its
// lock orders a delivery after more: after every post to that thread made
// while the event still waited, by whichever thread, as the timing fell.
// Code cannot rely on that, and a thread that wrote after its post and then
// posted again (or woke the receiving thread) would hide its race behind
// it. So each post of ours is told on its own event and nothing else:
//
// A signal of ours, a call by invokeMethod and a deleteLater() of ours are
// told where Qt makes the event: every block allocated meanwhile is released
// as it is made (the event and a call's copied arguments among them, each
// made before the event is posted), and an event of ours given to postEvent
// is released as it is given. A thread that is awake already may deliver
// the event before Qt wakes it, so nothing later could tell it. Every event
// acquires its own block as it is delivered, and a call its copied arguments
// too: it is ordered after what came before its own post, and not after a
// later post of the same thread. The sanitizer drops what is told on a block
// when the block is freed, so an event made outside a post of ours (sent
// directly, a timer's, input) acquires nothing.
//
// A post Qt makes by itself (a signal of Qt's own, a thread's finished(), a
// call that a timer of no interval hands over) makes its event out of reach.
// Qt reaches GLib through its import table, so the wake-up below takes the
// place of GLib's for all of Qt: a wake-up that Qt makes inside postEvent,
// outside a post of ours, is released on the receiving thread's context, and
// each event of the kinds Qt only ever posts acquires it before it is
// delivered. That is told wider than Qt's promise: an event of those kinds
// is ordered after what a thread did before a later post Qt made by itself
// to the same thread (which Qt's lock does order while the event waits).
// A wake-up that posts nothing (wakeUp(), quit()) hands nothing to an event:
// it is told only to the thread's end, which closes the descriptor the
// wake-up writes to.
namespace {
using GMainContextPtr = void*;

GMainContextPtr threadContext()
{
    using Get = GMainContextPtr (*)();
    static const auto threadDefault = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "g_main_context_get_thread_default"));
    static const auto processDefault = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    GMainContextPtr context = threadDefault ? threadDefault() : nullptr;
    return context ? context : (processDefault ? processDefault() : nullptr);
}

// The two kinds of event that Qt only ever posts.
bool isPostedKind(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MetaCall || type == QEvent::DeferredDelete;
}

// Neither what this thread reads and writes nor what it synchronises with
// is seen by the sanitizer while one of these lives.
class Unseen
{
public:
    Unseen()
    {
        __tsan_ignore_thread_begin();
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    }
    ~Unseen()
    {
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
        __tsan_ignore_thread_end();
    }
    Unseen(const Unseen&) = delete;
    Unseen& operator=(const Unseen&) = delete;
};

// Qt 5.15's QMetaCallEvent, declared as Qt declares it (the compiler lays it
// out the same way); only read for an event whose class is exactly that one.
class AbstractMetaCallMirror : public QEvent
{
public:
    virtual void placeMetaCall(QObject* object) = 0;
    int signalId;
    const QObject* sender;
    void* semaphore;
};

class MetaCallMirror : public AbstractMetaCallMirror
{
public:
    struct Data
    {
        void* slotObject;
        void** args;
        void* callFunction;
        int argCount; // the return value's slot included
        ushort methodOffset;
        ushort methodRelative;
    } d;
};

bool isExactlyMetaCall(const QEvent* event)
{
    static void* const metaCallVtable = dlsym(RTLD_DEFAULT, "_ZTV14QMetaCallEvent");
    return metaCallVtable && *reinterpret_cast<void* const*>(event) == static_cast<char*>(metaCallVtable) + 16;
}

// What a queued call carries, read from Qt's event as Qt reads it.
struct QueuedCall
{
    bool blocking = false; // its arguments are the waiting caller's own
    MetaCallMirror::Data fields{};
};

QueuedCall queuedCall(const QEvent* event)
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const auto* call = static_cast<const MetaCallMirror*>(event);
    QueuedCall read;
    read.blocking = call->semaphore != nullptr;
    read.fields = call->d;
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return read;
}

// Set on a thread while Qt carries out a post of ours: an emit, an
// invokeMethod, a postEvent or a deleteLater().
thread_local bool t_handingOver = false;

// Runs a post of ours with what it allocates told as it is made.
template <class Post>
void handOver(Post post)
{
    // A slot called directly may post in turn: the outer post ends the watch.
    const bool outer = !t_handingOver;
    t_handingOver = true;
    post();
    if (outer)
        t_handingOver = false;
}

// Set on a thread while the kept copies below change: the free hook leaves
// the thread's own list alone while it is rebuilt.
thread_local bool t_keeping = false;

// A queued call's arguments are copies that share their text with the
// sender's own, under one count kept by Qt. The receiving thread lets go of
// its copy inside Qt, unseen; when the sender lets go last and frees the
// text, what the slot read of it reads as a race, and so does the free when
// the receiver is last. So the receiving thread keeps one more copy of each
// text argument, taken and dropped by this file's code where the sanitizer
// sees the count: the last to let go of the text is then always seen. The
// copies are taken unseen, before the slot runs: a count taken there would
// order the slot after a let-go of the sender's that followed its emit,
// and Qt takes the receiver's count before the call is posted. They are
// dropped, seen, as Qt frees the call's event, right after Qt let go of
// its own copies: the receiving thread lets go where Qt has it let go, and
// is ordered after no let-go of the sender's that Qt would not order it
// after. A slot that runs an event loop sees deliveries of its own before
// its event is freed: each delivery keeps its copies on its own.
class KeptArguments
{
public:
    void keep(const QEvent* event, const MetaCallMirror::Data& fields)
    {
        const int* types = fields.args ? reinterpret_cast<const int*>(fields.args + fields.argCount) : nullptr;
        const Unseen unseen;
        Kept kept;
        kept.event = event;
        for (int i = 1; types && i < fields.argCount; ++i) {
            const void* argument = fields.args[i];
            switch (types[i]) {
            case QMetaType::QString:
                kept.strings << *static_cast<const QString*>(argument);
                break;
            case QMetaType::QByteArray:
                kept.bytes << *static_cast<const QByteArray*>(argument);
                break;
            case QMetaType::QStringList:
                kept.lists << *static_cast<const QStringList*>(argument);
                break;
            default:
                break;
            }
        }
        if (kept.strings.isEmpty() && kept.bytes.isEmpty() && kept.lists.isEmpty())
            return;
        t_keeping = true;
        m_kept.push_back(std::move(kept));
        t_keeping = false;
    }

    // Called for every block this thread frees.
    void freed(const volatile void* block)
    {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
            if (it->event != block)
                continue;
            t_keeping = true;
            {
                const Kept dropped = std::move(*it);
                m_kept.erase(std::next(it).base());
            }
            t_keeping = false;
            return;
        }
    }

private:
    struct Kept
    {
        const volatile void* event = nullptr;
        QList<QString> strings;
        QList<QByteArray> bytes;
        QList<QStringList> lists;
    };
    std::vector<Kept> m_kept; // deliveries under way, the innermost last
};

// Made on a thread's first kept argument and never destroyed: the free hook
// may still run while the thread's own objects are destroyed at its end.
thread_local KeptArguments* t_kept = nullptr;

void madeWhileHandingOver(const volatile void* block, std::size_t)
{
    if (t_handingOver)
        __tsan_release(const_cast<void*>(block));
}

// The storage of a QByteArray or QString whose count is told (at the end of
// this file) while Qt's own function runs.
thread_local const volatile void* t_countedStorage = nullptr;

void freedByThisThread(const volatile void* block)
{
    if (block == t_countedStorage)
        __tsan_acquire(const_cast<void*>(block));
    if (t_kept && !t_keeping)
        t_kept->freed(block);
}

// Without both hooks the sanitizer installs neither, and every queued call
// would be told only by its thread's wake-up: a race-free program would
// report where a thread that is awake takes a call in early.
int installAllocationHooks()
{
    const int installed = __sanitizer_install_malloc_and_free_hooks(madeWhileHandingOver, freedByThisThread);
    if (!installed) {
        std::fputs("TsanQtMutex.cpp: ThreadSanitizer refused the allocation hooks that tell a queued call's "
                   "hand-over; its reports would not be ours to read\n",
                   stderr);
        std::abort();
    }
    return installed;
}

const int g_allocationsHooked = installAllocationHooks();

// A queued call made by an emit or an invokeMethod of ours: the copies of
// its arguments were released as they were made.
void acquireArguments(const QueuedCall& call)
{
    if (call.blocking || !call.fields.args)
        return;
    __tsan_acquire(call.fields.args);
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    for (int i = 1; i < call.fields.argCount; ++i)
        __tsan_acquire(call.fields.args[i]);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}

bool beforeDelivery(void** data)
{
    const auto* event = static_cast<const QEvent*>(data[1]);
    // A post of ours released its event; any other has nothing told on its
    // block.
    if (event)
        __tsan_acquire(const_cast<QEvent*>(event));
    // The event is Qt's, handed over by what is told here: its type is read
    // as Qt reads it, unseen.
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const bool posted = event && isPostedKind(event);
    const bool metaCall = posted && isExactlyMetaCall(event);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    if (!posted)
        return false;
    if (GMainContextPtr context = threadContext())
        __tsan_acquire(context);
    if (metaCall) {
        const QueuedCall call = queuedCall(event);
        acquireArguments(call);
        // A blocking call's arguments are the caller's, never copied: Qt
        // lets go of nothing here.
        if (!call.blocking) {
            if (!t_kept)
                t_kept = new KeptArguments;
            t_kept->keep(event, call.fields);
        }
    }
    return false; // deliver as usual
}

const bool g_deliveryHooked = QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);

// Told on every wake-up of a context, for the thread's end alone.
void* woken(GMainContextPtr context)
{
    return static_cast<char*>(context) + 2;
}

// Whether a wake-up returns into QCoreApplication::postEvent: the one Qt
// makes as it posts an event. The dispatcher's wakeUp() (and interrupt(),
// which is wakeUp()) ends in a jump to GLib's, so the wake-up returns
// straight to whoever called wakeUp(). Nothing is walked: a thread awake
// already takes an event in from the moment Qt unlocks its list, and the
// release must follow that unlock as closely as it can.
bool returnsIntoPostEvent(const void* returnAddress)
{
    struct Range
    {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
    };
    static const Range postEvent = [] {
        Range range;
        void* const own = dlsym(RTLD_NEXT, "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
        Dl_info info{};
        ElfW(Sym)* symbol = nullptr;
        if (own && dladdr1(own, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) && symbol) {
            range.begin = reinterpret_cast<std::uintptr_t>(own);
            range.end = range.begin + symbol->st_size;
        }
        if (range.begin == range.end) {
            std::fputs("TsanQtMutex.cpp: QCoreApplication::postEvent not found in Qt; a post Qt makes by "
                       "itself could not be told\n",
                       stderr);
            std::abort();
        }
        return range;
    }();
    const auto at = reinterpret_cast<std::uintptr_t>(returnAddress);
    return at > postEvent.begin && at <= postEvent.end;
}

// Told on the moment the thread of a context has made its event dispatcher:
// a thread that wakes the context has read Qt's pointer to that dispatcher,
// which Qt stores with a release once it is made.
void* dispatcherMade(GMainContextPtr context)
{
    return static_cast<char*>(context) + 1;
}
} // namespace

// What moc makes of an emit of ours calls this.
void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** argv)
{
    using Own = void (*)(QObject*, const QMetaObject*, int, void**);
    static const auto own = qtOwn<Own>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    handOver([&] { own(sender, meta, localSignalIndex, argv); });
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static const auto own =
        qtOwn<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    // Made by the caller: what it did before is the event's.
    if (event)
        __tsan_release(event);
    handOver([&] { own(receiver, event, priority); });
}

void QObject::deleteLater()
{
    static const auto own = qtOwn<void (*)(QObject*)>("_ZN7QObject11deleteLaterEv");
    handOver([&] { own(this); });
}

// The wake-up itself writes to the context's descriptor, which the thread
// closes on its way out: told again once written (see the thread's end).
extern "C" void g_main_context_wakeup(GMainContextPtr context)
{
    static const auto own = reinterpret_cast<void (*)(GMainContextPtr)>(dlsym(RTLD_NEXT, "g_main_context_wakeup"));
    if (context) {
        __tsan_acquire(dispatcherMade(context));
        // A post of ours was told on its own event.
        if (!t_handingOver && returnsIntoPostEvent(__builtin_return_address(0)))
            __tsan_release(context);
        __tsan_release(woken(context));
    }
    own(context);
    if (context)
        __tsan_release(woken(context));
}

// Qt's event dispatcher makes the thread's context its own here, once the
// context and its descriptor exist.
extern "C" void g_main_context_push_thread_default(GMainContextPtr context)
{
    static const auto own =
        reinterpret_cast<void (*)(GMainContextPtr)>(dlsym(RTLD_NEXT, "g_main_context_push_thread_default"));
    own(context);
    if (context)
        __tsan_release(dispatcherMade(context));
}

// ---------------------------------------------------------------------------
// A call handed to another thread with QMetaObject::invokeMethod. Its slot
// object is counted by the caller and by the event; whichever lets go last
// destroys it, in either thread, ordered by the count that Qt keeps out of
// the sanitizer's sight. A blocking call's caller waits on a semaphore that
// the receiving thread releases once it let go; the sanitizer does not see
// that either, so what the call wrote into the caller's stack (a result
// captured by reference) reads as a race with the caller's later use of it.
// The slot object is wrapped: the call is told to whichever destroys it, and
// a blocking call's end to the caller when Qt returns. The way there is told
// before Qt posts the call and taken as it is called: the event's wake-up
// comes only after the event is in the list, and a receiving thread already
// awake may have taken it and read the wrapper before that.
namespace {
class TellsHandBack : public QtPrivate::QSlotObjectBase
{
public:
    TellsHandBack(QtPrivate::QSlotObjectBase* wrapped, const void* caller)
        : QSlotObjectBase(&impl), m_wrapped(wrapped), m_caller(caller)
    {
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* me = static_cast<TellsHandBack*>(self);
        switch (which) {
        case Destroy: {
            __tsan_acquire(me);
            const void* caller = me->m_caller;
            me->m_wrapped->destroyIfLastRef();
            delete me;
            if (caller)
                __tsan_release(const_cast<void*>(caller));
            break;
        }
        case Call: {
            __tsan_acquire(me);
            const void* caller = me->m_caller;
            me->m_wrapped->call(receiver, args);
            __tsan_release(me);
            if (caller)
                __tsan_release(const_cast<void*>(caller));
            break;
        }
        case Compare:
            *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_wrapped;
    // Where a blocking call's caller waits; null for any other call.
    const void* m_caller;
};
} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret)
{
    using Own = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto own = qtOwn<Own>("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const bool blocking = type == Qt::BlockingQueuedConnection;
    char caller;
    auto* told = new TellsHandBack(slot, blocking ? &caller : nullptr);
    __tsan_release(told);
    // The event Qt makes for the call is told as an emit's is (above).
    bool called = false;
    handOver([&] { called = own(object, told, type, ret); });
    if (blocking)
        __tsan_acquire(&caller);
    return called;
}

// ---------------------------------------------------------------------------
// A thread's start and finish.
//
// Qt's start() orders the new thread after what came before it (the
// sanitizer sees the thread created) and nothing the new thread does before
// what follows start(). Once it runs, the thread makes its event dispatcher
// and stores it for others to see, with a release that a thread posting to
// it acquires as it reads it to wake it: that is told by the context's
// wake-up above.
//
// An event posted to a thread that has no event dispatcher yet wakes
// nothing, and start() returns before the thread has made one. So start()
// here returns only once the new thread emits started() (its dispatcher is
// stored by then), and every later post to it goes by the wake-up. That
// wait is kept out of the sanitizer's sight: told, it would order what the
// thread's own started() slots did before everything after start().
//
// quit() and exit() set the thread to leave its event loop under the
// thread's lock, which the thread takes as its loop starts and again as it
// returns: what came before them is told to the thread's finish, from a
// finished() slot that the first start() connects (called after the slots
// connected before it, and before the objects deleted later as finished()
// returns). A wake-up, quit()'s among them, tells nothing to the events the
// thread takes in.
//
// QThread::wait() returns at once, without touching anything the sanitizer
// sees, when the thread has finished already; so does isFinished().
// Everything the thread did, to the objects it deleted on its way out (a
// deleteLater() connected to finished()), is told at the thread's end: the
// thread keeps a value in a QThreadStorage, which Qt destroys after those
// deletions and before it marks the thread finished.
namespace {
void* quitAsked(const QThread* thread)
{
    return const_cast<char*>(reinterpret_cast<const char*>(thread)) + 1;
}

class TellsEnd
{
public:
    explicit TellsEnd(QThread* thread) : m_thread(thread) {}
    ~TellsEnd()
    {
        // quit() wakes the thread under the thread's lock, which the thread
        // takes before it ends: the wake-up's write comes before the thread
        // closes its context's descriptor.
        if (GMainContextPtr context = threadContext())
            __tsan_acquire(woken(context));
        __tsan_release(m_thread);
    }
    TellsEnd(const TellsEnd&) = delete;
    TellsEnd& operator=(const TellsEnd&) = delete;

private:
    QThread* m_thread;
};

QThreadStorage<TellsEnd*>& ends()
{
    static QThreadStorage<TellsEnd*> storage;
    return storage;
}

// The threads that start() below waits for, until they emit started().
struct Starting
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<const QThread*> threads;

    static Starting& all()
    {
        static Starting starting;
        return starting;
    }

    // Whether the thread was waited for; it no longer is.
    bool remove(const QThread* thread)
    {
        const auto at = std::find(threads.begin(), threads.end(), thread);
        if (at == threads.end())
            return false;
        threads.erase(at);
        return true;
    }
};

// On the new thread, as it emits started().
void startedUp()
{
    QThread* thread = QThread::currentThread();
    const Unseen unseen;
    Starting& starting = Starting::all();
    {
        const std::lock_guard<std::mutex> lock(starting.mutex);
        if (!starting.remove(thread))
            return;
    }
    // Made unseen as well: a first call's static set-up would otherwise
    // order every later thread after this one.
    if (!ends().hasLocalData())
        ends().setLocalData(new TellsEnd(thread));
    starting.changed.notify_all();
}
} // namespace

void QThread::start(Priority priority)
{
    static const auto own = qtOwn<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    if (isRunning()) {
        own(this, priority);
        return;
    }
    {
        const Unseen unseen;
        Starting& starting = Starting::all();
        const std::lock_guard<std::mutex> lock(starting.mutex);
        starting.threads.push_back(this);
    }
    // Connected last, so called after the thread's own started() slots; it
    // reads nothing of its own, so Qt's call of it hands over nothing.
    const QMetaObject::Connection told = connect(this, &QThread::started, this, [] { startedUp(); },
                                                 Qt::DirectConnection);
    // Called in each finish of the thread; connected once, as the slot shares
    // nothing with its starter (a count the two changed would order the
    // starter after the thread).
    static const char* const quitTold = "_q_tsanQuitTold";
    if (!property(quitTold).isValid()) {
        setProperty(quitTold, true);
        connect(this, &QThread::finished, this, [this] { __tsan_acquire(quitAsked(this)); }, Qt::DirectConnection);
    }
    own(this, priority);
    // Qt marks a thread running before it creates it and clears the mark
    // when that fails; a thread that started and ended already is finished.
    // Asked of Qt's own isFinished(): the one here would order the starter
    // after all that a thread which ended already did, and start() does not.
    static const auto finished = qtOwn<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    const bool created = isRunning() || finished(this);
    {
        const Unseen unseen;
        Starting& starting = Starting::all();
        std::unique_lock<std::mutex> lock(starting.mutex);
        if (created)
            starting.changed.wait(lock, [&] {
                return std::find(starting.threads.begin(), starting.threads.end(), this) == starting.threads.end();
            });
        else
            starting.remove(this);
    }
    disconnect(told);
}

void QThread::exit(int returnCode)
{
    static const auto own = qtOwn<void (*)(QThread*, int)>("_ZN7QThread4exitEi");
    __tsan_release(quitAsked(this));
    own(this, returnCode);
}

void QThread::quit()
{
    static const auto own = qtOwn<void (*)(QThread*)>("_ZN7QThread4quitEv");
    __tsan_release(quitAsked(this));
    own(this);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto own = qtOwn<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = own(this, deadline);
    if (finished)
        __tsan_acquire(this);
    return finished;
}

bool QThread::wait(unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool finished = own(this, time);
    if (finished)
        __tsan_acquire(this);
    return finished;
}

bool QThread::isFinished() const
{
    static const auto own = qtOwn<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    const bool finished = own(this);
    if (finished)
        __tsan_acquire(const_cast<QThread*>(this));
    return finished;
}

// ---------------------------------------------------------------------------
// Implicit sharing. A QByteArray or QString copied to another thread shares
// its storage under a count that each side changes atomically; Qt's own
// code, out of the sanitizer's sight, then frees, grows or writes the
// storage once the count says it is no longer shared. Where our code calls
// one of those functions, the count is told as Qt reads it: an acquire of
// what the others did before they let go, and, only while the storage is
// still shared (Qt then lets go of it, a change of the count), a release of
// what this thread did. Qt reads shared storage as it lets go of it (a copy
// made to grow it), so the release is made after Qt's function: the thread
// keeps one more count of the storage meanwhile, let go of where the
// sanitizer sees it (and frees the storage, should it be the last). Storage
// this thread holds alone changes no count:
// a release there would order two threads that use one string without a
// lock. Storage Qt shares statically (the empty array) is left alone: it is
// never freed, and telling it would order every thread that ever held an
// empty array.
//
// Another holder may let go between that acquire and Qt's own let-go, which
// then frees the storage: the free hook acquires the count once more as Qt
// frees it (the count is the storage's first member).
namespace {
template <class Data>
class ToldCount
{
public:
    explicit ToldCount(Data* data)
    {
        if (!data || data->ref.isStatic())
            return;
        __tsan_acquire(&data->ref);
        if (data->ref.isShared() && data->ref.ref())
            m_kept = data;
        static_assert(offsetof(QArrayData, ref) == 0, "the count is where the storage starts");
        t_countedStorage = data;
    }
    ~ToldCount()
    {
        t_countedStorage = nullptr;
        if (m_kept && !m_kept->ref.deref())
            Data::deallocate(m_kept);
    }
    ToldCount(const ToldCount&) = delete;
    ToldCount& operator=(const ToldCount&) = delete;

private:
    Data* m_kept = nullptr;
};

template <class Data>
ToldCount<Data> toldCount(Data* data)
{
    return ToldCount<Data>(data);
}
} // namespace

void QByteArray::clear()
{
    static const auto own = qtOwn<void (*)(QByteArray*)>("_ZN10QByteArray5clearEv");
    const auto told = toldCount(data_ptr());
    own(this);
}

QByteArray& QByteArray::append(const QByteArray& other)
{
    static const auto own = qtOwn<QByteArray& (*)(QByteArray*, const QByteArray&)>("_ZN10QByteArray6appendERKS_");
    const auto told = toldCount(data_ptr());
    return own(this, other);
}

void QByteArray::reallocData(uint alloc, Data::AllocationOptions options)
{
    static const auto own = qtOwn<void (*)(QByteArray*, uint, Data::AllocationOptions)>(
        "_ZN10QByteArray11reallocDataEj6QFlagsIN10QArrayData16AllocationOptionEE");
    const auto told = toldCount(data_ptr());
    own(this, alloc, options);
}

void QByteArray::resize(int size)
{
    static const auto own = qtOwn<void (*)(QByteArray*, int)>("_ZN10QByteArray6resizeEi");
    const auto told = toldCount(data_ptr());
    own(this, size);
}

QByteArray& QByteArray::operator=(const QByteArray& other) noexcept
{
    static const auto own = qtOwn<QByteArray& (*)(QByteArray*, const QByteArray&)>("_ZN10QByteArrayaSERKS_");
    const auto told = toldCount(data_ptr());
    return own(this, other);
}

QString& QString::append(const QString& other)
{
    static const auto own = qtOwn<QString& (*)(QString*, const QString&)>("_ZN7QString6appendERKS_");
    const auto told = toldCount(data_ptr());
    return own(this, other);
}

void QString::reallocData(uint alloc, bool grow)
{
    static const auto own = qtOwn<void (*)(QString*, uint, bool)>("_ZN7QString11reallocDataEjb");
    const auto told = toldCount(data_ptr());
    own(this, alloc, grow);
}

void QString::resize(int size)
{
    static const auto own = qtOwn<void (*)(QString*, int)>("_ZN7QString6resizeEi");
    const auto told = toldCount(data_ptr());
    own(this, size);
}

QString& QString::operator=(const QString& other) noexcept
{
    static const auto own = qtOwn<QString& (*)(QString*, const QString&)>("_ZN7QStringaSERKS_");
    const auto told = toldCount(data_ptr());
    return own(this, other);
}
