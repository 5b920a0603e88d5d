/*
 * Drives a serial device as a port object. Open takes an exclusive flock on the device node,
 * applies raw termios line settings and the baud rate, then starts an event thread. The thread
 * polls the descriptor and an eventfd used for wake-ups, and derives received-data, modem-line,
 * line-error and transmit-empty events. It masks them with the watched set and either calls the
 * handlers itself or posts them to a dispatcher, and in smThreadSync it waits until the handler
 * has finished. Reads and writes run synchronously on the non-blocking descriptor, with deadlines
 * taken from TComTimeouts, while state shared with the thread lives in a mutex-guarded TEventState
 * that Close stops before closing the descriptor.
 */
#include "device/core/BCPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "device/core/SerialBaud.h"
#include "platform/SerialPorts.h"

namespace {

// Indexed by the TBaudRate value: BaudRateValue turns position 12 into 115200, and any position
// from 16 on is rejected.
constexpr std::array<int, 16> kBaudRates = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,
                                            19200, 38400, 56000, 57600, 115200, 128000, 256000, 921000};

// Text for EComPort codes 1 to 15, where code i reads entry i - 1; EComPort::Message gives an
// empty string outside that range.
const char* const kMessages[15] = {
    "Попытка открыть несуществующий COM-порт",
    "Порт занят другой программой",
    "Ошибка записи в порт",
    "Ошибка чтения из порта",
    "Недопустимый параметр Async",
    "Ошибка функции PurgeComm",
    "Не удалось получить статус асинхронной операции",
    "Ошибка функции SetCommState",
    "Ошибка функции SetCommTimeouts",
    "Ошибка функции SetupComm",
    "Ошибка функции ClearCommError",
    "Ошибка функции GetCommModemStatus",
    "Ошибка функции EscapeCommFunction",
    "Нельзя менять свойство, пока порт открыт",
    "Ошибка обращения к системному реестру",
};

// The bit for the TComEvent at each position 0..7. EventsToInt ORs these bits together and
// IntToEvents tests them, so the two convert back and forth for these eight events only.
constexpr uint32_t kEventBits[8] = {0x1, 0x4, 0x100, 0x8, 0x10, 0x20, 0x80, 0x400};

// Modem-line calls that the device does not support (a pseudo-terminal has no lines).
bool Unsupported(int error) { return error == ENOTTY || error == EINVAL; }

// Function-local statics are built on first use, whatever the order of static initialisation
// across files; the slot is read and replaced only under this lock.
std::mutex& DefaultDispatcherLock() {
    static std::mutex lock;
    return lock;
}
// Empty until SetDefaultComDispatcher fills it, so DefaultComDispatcher can return null.
std::shared_ptr<IComDispatcher>& DefaultDispatcherSlot() {
    static std::shared_ptr<IComDispatcher> dispatcher;
    return dispatcher;
}

using Clock = std::chrono::steady_clock;

// Reads the total of bytes taken by Read. It takes the state lock because ReadSome bumps the total
// from another thread, and the event thread compares two such readings to see whether a handler
// consumed anything.
template <class State>
uint64_t ReadCount(State& state) {
    std::lock_guard<std::mutex> guard(state.lock);
    return state.bytesRead;
}

// Milliseconds left before the deadline, for poll. The result is 0 once the deadline has passed,
// which callers treat as a time-out, and is capped at 2^30 so the int cast cannot overflow.
// Example: 1500 ms left gives 1500; 3 ms past gives 0.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

// ---------------------------------------------------------------------------------------

int BaudRateValue(TBaudRate rate) {
    const auto index = static_cast<size_t>(rate);
    // An enum value past the table, such as a cast 16, throws rather than reading beyond it.
    if (index >= kBaudRates.size()) throw std::out_of_range("Unknown baud rate");
    return kBaudRates[index];
}

// Example: a set holding the events at positions 0 and 2 gives 0x1 | 0x100 = 0x101.
uint32_t EventsToInt(TComEvents events) {
    uint32_t mask = 0;
    for (int i = 0; i < 8; ++i)
        if (events.Contains(static_cast<TComEvent>(i))) mask |= kEventBits[i];
    return mask;
}

// Bits that match no table entry are dropped.
TComEvents IntToEvents(uint32_t mask) {
    TComEvents events;
    for (int i = 0; i < 8; ++i)
        if (mask & kEventBits[i]) events.Include(static_cast<TComEvent>(i));
    return events;
}

// The message is fixed from the code at construction; index_ keeps the code itself.
EComPort::EComPort(int index) : std::runtime_error(Message(index)), index_(index) {}

std::string EComPort::Message(int index) {
    if (index < 1 || index > 15) return std::string();
    return kMessages[index - 1];
}

// Any failure of the platform listing becomes EComPort(15). The names come back sorted, and Ports
// is replaced only when listing succeeded.
void EnumComPorts(std::vector<std::string>& Ports) {
    std::vector<std::string> listed;
    try {
        listed = zd::ListSerialPorts();
    } catch (...) {
        throw EComPort(15);
    }
    std::sort(listed.begin(), listed.end());
    Ports = std::move(listed);
}

std::shared_ptr<IComDispatcher> DefaultComDispatcher() {
    std::lock_guard<std::mutex> guard(DefaultDispatcherLock());
    return DefaultDispatcherSlot();
}

// Swaps the process-wide dispatcher and returns the old one. Ports already open keep the
// dispatcher that StartEventThread copied at Open.
std::shared_ptr<IComDispatcher> SetDefaultComDispatcher(std::shared_ptr<IComDispatcher> dispatcher) {
    std::lock_guard<std::mutex> guard(DefaultDispatcherLock());
    std::shared_ptr<IComDispatcher> previous = std::move(DefaultDispatcherSlot());
    DefaultDispatcherSlot() = std::move(dispatcher);
    return previous;
}

// --- TComTimeouts ----------------------------------------------------------------------

void TComTimeouts::Assign(const TComTimeouts& source) {
    // Copies all five values, then calls Changed once rather than once per field.
    FReadInterval = source.FReadInterval;
    FReadTotalM = source.FReadTotalM;
    FReadTotalC = source.FReadTotalC;
    FWriteTotalM = source.FWriteTotalM;
    FWriteTotalC = source.FWriteTotalC;
    Changed();
}

// Each setter ignores an unchanged value, so Changed, and through it ApplyTimeouts on the owning
// port, runs only on a real change.
#define ZD_TIMEOUT_SETTER(Name, Field)   \
    void TComTimeouts::Name(int value) { \
        if (Field == value) return;      \
        Field = value;                   \
        Changed();                       \
    }
ZD_TIMEOUT_SETTER(SetReadInterval, FReadInterval)
ZD_TIMEOUT_SETTER(SetReadTotalMultiplier, FReadTotalM)
ZD_TIMEOUT_SETTER(SetReadTotalConstant, FReadTotalC)
ZD_TIMEOUT_SETTER(SetWriteTotalMultiplier, FWriteTotalM)
ZD_TIMEOUT_SETTER(SetWriteTotalConstant, FWriteTotalC)
#undef ZD_TIMEOUT_SETTER

void TComTimeouts::Changed() {
    // FComPort is the port passed at construction (TBComPort hands itself in); without one the
    // values are only stored.
    if (FComPort) FComPort->ApplyTimeouts();
}

// --- Asynchronous records --------------------------------------------------------------

void InitAsync(PAsync& AsyncPtr) { AsyncPtr = new TAsync(); }

// Deletes the record and nulls the caller's pointer, so a second DoneAsync on the same variable
// deletes null and does nothing.
void DoneAsync(PAsync& AsyncPtr) {
    delete AsyncPtr;
    AsyncPtr = nullptr;
}

// --- Event thread state ----------------------------------------------------------------

struct TBComPort::TEventState {
    // The port's descriptor. The state does not close it; Close does that after the thread has
    // stopped.
    int fd = -1;
    // An eventfd that StopEventThread and WriteAll write to so that a blocked poll returns; the
    // destructor closes it.
    int wakeFd = -1;
    // These fields are copies of the port settings taken at Open, so the thread never reads the
    // port's own fields. Changes made later take effect only on the next Open.
    TComEvents mask;
    bool modemLines = false;
    int inBufSize = 2048;
    int settleMs = 0;
    TThreadPriority priority = tpNormal;
    TSyncMethod sync = smThreadSync;
    std::shared_ptr<IComDispatcher> dispatcher;

    // Guards every field below; cv is signalled when delivered grows or stop is set.
    std::mutex lock;
    std::condition_variable cv;
    bool stop = false;
    // WriteAll sets this after writing. The thread then checks the output queue on 20 ms ticks and
    // clears the flag, raising evTxEmpty, once the queue is empty.
    bool txPending = false;
    // Errors collected by the thread, which Deliver takes and clears when evError is delivered.
    TComErrors pendingErrors;
    uint64_t delivered = 0;  // deliveries that have finished on the handler side
    uint64_t bytesRead = 0;  // bytes taken by Read since the port opened
    // Set by StartEventThread after the thread has been created.
    std::thread::id threadId;

    // Posted tasks hold the state, so it can outlive the port, and the eventfd closes only with
    // the last reference.
    ~TEventState() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    bool Stopping() {
        std::lock_guard<std::mutex> guard(lock);
        return stop;
    }
    // Adds 1 to the eventfd counter. The result is ignored because a counter that cannot grow is
    // still nonzero, so the fd stays readable.
    void Wake() const {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
};

// --- TBComPort -------------------------------------------------------------------------

TBComPort::TBComPort() : FTimeouts(this) {}

// Exceptions are swallowed because a destructor must not throw.
TBComPort::~TBComPort() {
    try {
        Close();
    } catch (...) {
    }
}

// A name starting with '/' is used as a path as it stands; any other name, such as ttyUSB0,
// becomes /dev/ttyUSB0.
std::string TBComPort::DevicePath() const {
    if (!FPort.empty() && FPort[0] == '/') return FPort;
    return "/dev/" + FPort;
}

bool TBComPort::Open() {
    // An already open port returns true without reopening.
    if (FConnected) return FConnected;
    const std::string path = DevicePath();
    // O_NONBLOCK lets the read and write loops wait with poll and time-outs, and O_NOCTTY keeps
    // the device from becoming the process's controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // Open errors map to codes: a missing device gives 1, no permission or a busy device gives
        // 2, and anything else gives 10.
        if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR) throw EComPort(1);
        if (error == EACCES || error == EPERM || error == EBUSY) throw EComPort(2);
        throw EComPort(10);
    }
    // Not shared: a second opener of the same device finds it locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw EComPort(2);
    }
    FHandle = fd;
    FConnected = true;
    // Any failure from here on unlocks and closes the descriptor and restores the closed state
    // before rethrowing.
    try {
        ApplyBufferSizes();
        ApplyLineSettings();
        ApplyTimeouts();
        int status = 0;
        // Records whether modem-line ioctls work on this device; the event thread polls the lines
        // only when they do.
        FModemLines = ::ioctl(FHandle, TIOCMGET, &status) == 0;
        StartEventThread();
    } catch (...) {
        ::flock(FHandle, LOCK_UN);
        ::close(FHandle);
        FHandle = -1;
        FConnected = false;
        throw;
    }
    return FConnected;
}

bool TBComPort::Close() {
    // Closing a port that is already closed is a no-op that returns true.
    if (!FConnected) return true;
    try {
        // Drops DTR and RTS before closing. Errors here are ignored so that the thread still stops
        // and the descriptor is still released.
        SetDTR(false);
        SetRTS(false);
        AbortAllAsync();
    } catch (...) {
        // A device that went away still gets closed.
    }
    // The thread stops before close, so it never polls or reads a descriptor number that has been
    // freed and perhaps reused.
    StopEventThread();
    ::flock(FHandle, LOCK_UN);
    ::close(FHandle);
    FHandle = -1;
    FConnected = false;
    return true;
}

void TBComPort::StartEventThread() {
    // Each Open gets a fresh state, so deliveries still queued from an earlier session see that
    // session's stop flag rather than the new one.
    auto state = std::make_shared<TEventState>();
    state->fd = FHandle;
    state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wakeFd < 0) throw EComPort(10);
    state->mask = FEvents;
    state->modemLines = FModemLines;
    state->inBufSize = FInBufSize;
    state->settleMs = FRxSettleMs;
    state->priority = FCTPriority;
    state->sync = FSyncMethod;
    // smNone means no dispatcher, so handlers run on the event thread. Otherwise the port's own
    // dispatcher wins over the process default, and if both are null the handlers again run on the
    // event thread.
    state->dispatcher = FSyncMethod == smNone ? nullptr : (FDispatcher ? FDispatcher : DefaultComDispatcher());
    FEventState = state;
    // The lambda holds the state by shared_ptr, so the state lives as long as the thread even
    // after FEventState is cleared.
    FEventThread = std::thread([this, state] { EventLoop(state); });
    {
        std::lock_guard<std::mutex> guard(state->lock);
        // threadId is written under the lock after the thread has started, so readers must take
        // the lock.
        state->threadId = FEventThread.get_id();
    }
}

void TBComPort::StopEventThread() {
    // Moving the pointer out clears FEventState first, so WriteAll and ReadSome stop touching the
    // state while it winds down.
    std::shared_ptr<TEventState> state = std::move(FEventState);
    if (!state) return;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        // stop is set under the lock. Then both the condition variable, for a thread waiting on a
        // posted delivery, and the eventfd, for a thread blocked in poll, are woken.
        state->stop = true;
    }
    state->cv.notify_all();
    state->Wake();
    if (!FEventThread.joinable()) return;
    // A handler running on the event thread itself (no dispatcher) closes the port: the
    // thread ends by itself once the handler returns.
    if (FEventThread.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself, so it is detached instead; the loop returns once it sees
        // stop after the handler returns.
        FEventThread.detach();
        return;
    }
    FEventThread.join();
    // Deliveries still queued hold the state; the state must not hold the dispatcher.
    state->dispatcher.reset();
}

// Runs until it sees stop. Each pass polls the eventfd and, unless the line hung up or unread
// bytes are being ignored, the device. It then builds the event set, masks it with the watched
// events, delivers it, and decides whether leftover input should be waited out.
void TBComPort::EventLoop(std::shared_ptr<TEventState> state) {
    const int fd = state->fd;
    // Each TThreadPriority index picks a nice value from kNice for this thread only (by gettid); a
    // failed setpriority is ignored.
    if (state->priority != tpNormal) {
        // The thread's nice value; raising it above normal needs privileges and is
        // otherwise left as it is.
        static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -15};
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice[static_cast<int>(state->priority)]);
    }
    // Baseline for spotting changes, so the first pass reports only lines that differ from their
    // state at start.
    int lastModem = 0;
    if (state->modemLines) ::ioctl(fd, TIOCMGET, &lastModem);
    // Line errors, where the driver counts them (a real UART; not a pseudo-terminal).
    serial_icounter_struct lastCounts{};
    // A successful TIOCGICOUNT shows that the driver keeps counters; this first reading is the
    // baseline for later differences.
    const bool lineErrors = ::ioctl(fd, TIOCGICOUNT, &lastCounts) == 0;
    bool hungUp = false;
    bool rxStalled = false;  // bytes were left unread: wait for more instead of polling input
    // stalledCount is the byte count last seen while stalled, and stalledRead is the read total at
    // the stall; growth in either ends the stall.
    int stalledCount = 0;
    uint64_t stalledRead = 0;
    for (;;) {
        pollfd fds[2] = {{state->wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
        // While hung up or stalled, only the eventfd (listed first) is polled, so a readable
        // device with nothing new does not spin the loop.
        const nfds_t count = (!hungUp && !rxStalled) ? 2 : 1;
        bool txPending;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            // txPending is copied under the lock. WriteAll may set it again while this pass runs,
            // and it wakes the eventfd when it does.
            if (state->stop) return;
            txPending = state->txPending;
        }
        // Example: with none of these conditions the poll blocks until the device or the eventfd
        // is ready, while a pending write gives 20 ms ticks until the output queue drains.
        const int timeout = (state->modemLines || lineErrors || txPending || rxStalled) ? 20 : -1;
        int ready = ::poll(fds, count, timeout);
        // Any poll error other than EINTR sets hungUp, so later passes watch only the eventfd.
        if (ready < 0 && errno != EINTR) {
            // The device is gone: wait only for the stop.
            hungUp = true;
            continue;
        }
        if (state->Stopping()) return;
        // Drains the eventfd counter so the next poll blocks again.
        if (fds[0].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = ::read(state->wakeFd, &value, sizeof value);
        }

        TComEvents events;
        int waiting = 0;
        if (count == 2 && fds[1].revents) {
            // Bytes count only when FIONREAD reports more than zero; POLLIN with nothing waiting
            // is handled as a stall below.
            const bool data = (fds[1].revents & POLLIN) && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
            if (data) {
                events.Include(evRxChar);
                // Let a burst that the driver hands over in pieces (USB packets) settle.
                if (state->settleMs > 0) {
                    // Waits up to settleMs, but a write to the eventfd, from a stop or a new
                    // write, cuts the wait short.
                    pollfd wake{state->wakeFd, POLLIN, 0};
                    ::poll(&wake, 1, state->settleMs);
                    if (state->Stopping()) return;
                }
            }
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // The line is gone (a hang-up): report it once, then wait only for the stop.
                hungUp = true;
                std::lock_guard<std::mutex> guard(state->lock);
                state->pendingErrors.Include(ceIO);
                events.Include(evError);
            } else if (!data) {
                // Readable without bytes: look again shortly instead of spinning.
                rxStalled = true;
                stalledCount = 0;
            }
        }
        if (rxStalled) {
            // Announce again when more bytes came in or someone read some of them.
            if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
            // Example: stalled at 10 bytes, a later pass finds 12 waiting, so evRxChar is raised
            // and the stall ends. If 10 are still waiting and nothing was read since, nothing is
            // raised and the stall continues.
            if (waiting > 0 && (waiting > stalledCount || ReadCount(*state) != stalledRead)) events.Include(evRxChar);
            // With no bytes left, or with an announcement made, the loop leaves the stalled state
            // so the device is polled again.
            if (waiting == 0 || events.Contains(evRxChar)) rxStalled = false;
            stalledCount = waiting;
        }
        if (events.Contains(evRxChar)) {
            if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
            // evRx80Full is raised when the queue reaches 80 % of the configured input size. With
            // the default 2048, 1639 bytes trigger it (8195 >= 8192) and 1638 bytes do not (8190).
            if (waiting * 5 >= state->inBufSize * 4) events.Include(evRx80Full);
        }
        if (state->modemLines) {
            int modem = 0;
            if (::ioctl(fd, TIOCMGET, &modem) == 0) {
                // XOR with the previous reading marks each line that toggled. Ring is reported
                // only on its rising edge; the other lines are reported on both edges.
                const int changed = modem ^ lastModem;
                if (changed & TIOCM_CTS) events.Include(evCTS);
                if (changed & TIOCM_DSR) events.Include(evDSR);
                if (changed & TIOCM_CD) events.Include(evRLSD);
                if ((changed & TIOCM_RI) && (modem & TIOCM_RI)) events.Include(evRing);
                lastModem = modem;
            }
        }
        if (lineErrors && !hungUp) {
            serial_icounter_struct counts{};
            if (::ioctl(fd, TIOCGICOUNT, &counts) == 0) {
                TComErrors found;
                // Any counter that moved since the last pass adds its error, and errors from
                // several passes pile up in pendingErrors until Deliver takes them.
                if (counts.frame != lastCounts.frame) found.Include(ceFrame);
                if (counts.parity != lastCounts.parity) found.Include(ceRxParity);
                if (counts.overrun != lastCounts.overrun) found.Include(ceOverrun);
                if (counts.brk != lastCounts.brk) found.Include(ceBreak);
                if (counts.buf_overrun != lastCounts.buf_overrun) found.Include(ceRxOver);
                lastCounts = counts;
                if (!found.Empty()) {
                    std::lock_guard<std::mutex> guard(state->lock);
                    state->pendingErrors = TComErrors::FromBits(state->pendingErrors.Bits() | found.Bits());
                    events.Include(evError);
                }
            }
        }
        if (txPending) {
            int queued = 0;
            // A failed TIOCOUTQ counts as an empty queue, so evTxEmpty still fires on a device
            // without that call.
            if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0) {
                std::lock_guard<std::mutex> guard(state->lock);
                state->txPending = false;
                events.Include(evTxEmpty);
            }
        }
        // The stall baseline is taken from the current byte count and read total.
        if (events.Contains(evRxChar) && !state->mask.Contains(evRxChar)) {
            // Bytes nobody watches for: do not poll on them until more come or some are read.
            rxStalled = true;
            stalledCount = waiting;
            stalledRead = ReadCount(*state);
        }
        // Only watched events survive. For example, with only evTxEmpty watched, line errors found
        // above stay in pendingErrors without being delivered.
        events = TComEvents::FromBits(events.Bits() & state->mask.Bits());
        if (events.Empty()) continue;
        // The read total before delivery, compared afterwards to see whether the handler read
        // anything.
        const uint64_t readBefore = ReadCount(*state);

        if (!state->dispatcher) {
            try {
                Deliver(events, state);
            } catch (...) {
                // Handlers report their own failures; the event thread carries on.
            }
        } else {
            // Hand the events to the user-interface thread; wait until they are handled
            // there, or until the port is closed (a close from inside a handler, or from
            // the user-interface thread before it got to this task).
            uint64_t ticket;
            {
                std::lock_guard<std::mutex> guard(state->lock);
                // The ticket is the delivered count once this task has finished. In smThreadSync
                // the thread waits for it, so at most one task is outstanding.
                ticket = state->delivered + 1;
            }
            // The task holds the state, so it can run after the port has closed. It then skips the
            // handlers because stop is set, but still counts itself as delivered.
            state->dispatcher->Post([this, state, events] {
                bool run;
                {
                    std::lock_guard<std::mutex> guard(state->lock);
                    run = !state->stop;
                }
                if (run) {
                    try {
                        Deliver(events, state);
                    } catch (...) {
                        // Handlers report their own failures; the event thread carries on.
                    }
                }
                {
                    std::lock_guard<std::mutex> guard(state->lock);
                    ++state->delivered;
                }
                state->cv.notify_all();
            });
            // Other sync methods post the task and move on, so handlers may run while the thread
            // keeps polling.
            if (state->sync == smThreadSync) {
                std::unique_lock<std::mutex> guard(state->lock);
                // A stop also ends the wait, so a Close on the dispatcher's thread does not wait
                // forever on a task that only that thread could run.
                state->cv.wait(guard, [&] { return state->stop || state->delivered >= ticket; });
                if (state->stop) return;
            }
        }
        if (state->Stopping()) return;
        if (events.Contains(evRxChar)) {
            // Bytes that came in meanwhile are announced at once by the next poll; only
            // when the handler took nothing at all does the thread wait for more.
            int left = 0;
            // A stall starts only if bytes remain and the read total has not moved. A handler that
            // read some bytes, even if not all, lets the next poll announce the rest.
            if (::ioctl(fd, FIONREAD, &left) == 0 && left > 0 && ReadCount(*state) == readBefore) {
                rxStalled = true;
                stalledCount = left;
                stalledRead = readBefore;
            }
        }
    }
}

// Calls the handlers in a fixed order: error, received data, transmit empty, ring, CTS, DSR, RLSD,
// then 80 % full. Each is called only if assigned, and only while the port has not started
// stopping.
void TBComPort::Deliver(TComEvents events, const std::shared_ptr<TEventState>& state) {
    // A handler may close the port (and, on the event thread, the port may be gone as soon
    // as it is closed): after each handler only the shared state is looked at first.
    auto open = [&] { return !state->Stopping(); };
    if (events.Contains(evError) && open()) {
        TComErrors errors;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            // Taken and cleared in one locked step, so errors found in the meantime wait for the
            // next evError.
            errors = state->pendingErrors;
            state->pendingErrors = TComErrors();
        }
        // Parity errors are dropped when no parity is set; if nothing then remains, OnError is not
        // called.
        if (FParity == paNone) errors.Exclude(ceRxParity);
        if (!errors.Empty() && OnError) OnError(*this, errors);
    }
    if (events.Contains(evRxChar) && open()) {
        // The count is read at delivery rather than when the event was raised, so it includes
        // bytes that arrived in between. A count of zero, because someone already read them, skips
        // OnRxChar.
        int count = InBufCount();
        if (count > 0 && OnRxChar) OnRxChar(*this, count);
    }
    if (events.Contains(evTxEmpty) && open() && OnTxEmpty) OnTxEmpty(*this);
    if (events.Contains(evRing) && open() && OnRing) OnRing(*this);
    // Line states are read at delivery time, so a line that toggled twice may be reported with an
    // unchanged value.
    if (events.Contains(evCTS) && open() && OnCTSChange) OnCTSChange(*this, Signals().Contains(csCTS));
    if (events.Contains(evDSR) && open() && OnDSRChange) OnDSRChange(*this, Signals().Contains(csDSR));
    if (events.Contains(evRLSD) && open() && OnRLSDChange) OnRLSDChange(*this, Signals().Contains(csRLSD));
    if (events.Contains(evRx80Full) && open() && OnRx80Full) OnRx80Full(*this);
}

// --- Reads and writes ------------------------------------------------------------------

int TBComPort::WriteAll(const uint8_t* data, int count) {
    // Error code 3 covers both a closed port and a failed write.
    if (FHandle < 0) throw EComPort(3);
    if (count <= 0) return 0;
    // The deadline is WriteTotalMultiplier per byte plus WriteTotalConstant, with negatives taken
    // as 0, and a limit of 0 waits without end. Example: multiplier 2, constant 100 and 50 bytes
    // give 200 ms.
    const long long limit = static_cast<long long>(std::max(FTimeouts.WriteTotalMultiplier(), 0)) * count +
                            std::max(FTimeouts.WriteTotalConstant(), 0);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
    int written = 0;
    while (written < count) {
        ssize_t n = ::write(FHandle, data + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) throw EComPort(3);
        // On EAGAIN the loop waits for room until the deadline; when time runs out, the partial
        // count is returned instead of an error.
        int wait = limit > 0 ? RemainingMs(deadline) : -1;
        if (wait == 0) break;  // time-out: the bytes written so far
        pollfd p{FHandle, POLLOUT, 0};
        int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) throw EComPort(3);
        // A hang-up or error on the descriptor while waiting ends the write with an exception,
        // even if some bytes already went out.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) throw EComPort(3);
    }
    // Tells the event thread to watch for the output queue draining, so it can raise evTxEmpty.
    if (written > 0 && FEventState) {
        {
            std::lock_guard<std::mutex> guard(FEventState->lock);
            FEventState->txPending = true;
        }
        FEventState->Wake();
    }
    return written;
}

int TBComPort::ReadSome(uint8_t* data, int count) {
    if (FHandle < 0) throw EComPort(4);
    if (count <= 0) return 0;
    const int interval = FTimeouts.ReadInterval();
    // The deadline covers the whole read. Example: multiplier 10, constant 50 and 8 bytes give 130
    // ms.
    const long long total = static_cast<long long>(std::max(FTimeouts.ReadTotalMultiplier(), 0)) * count +
                            std::max(FTimeouts.ReadTotalConstant(), 0);
    // "Interval none, no totals": return at once with whatever is waiting.
    const bool immediate = interval < 0 && total == 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
    int got = 0;
    while (got < count) {
        ssize_t n = ::read(FHandle, data + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            if (FEventState) {
                std::lock_guard<std::mutex> guard(FEventState->lock);
                FEventState->bytesRead += static_cast<uint64_t>(n);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of file or EIO means the line hung up. The call returns the bytes already read, or 0
        // in immediate mode, and otherwise raises code 4.
        if (n == 0 || (n < 0 && errno == EIO)) {
            if (got > 0 || immediate) break;  // hung up: what was read, or nothing
            throw EComPort(4);
        }
        if (errno != EAGAIN) throw EComPort(4);
        if (immediate) break;
        int wait = -1;
        // With no totals and no immediate mode, the wait before the first byte has no end.
        if (total > 0) {
            wait = RemainingMs(deadline);
            if (wait == 0) break;
        }
        // Once some bytes have arrived, a positive interval bounds each wait, and a silence of
        // that length ends the read early.
        if (interval > 0 && got > 0) wait = wait < 0 ? interval : std::min(wait, interval);
        pollfd p{FHandle, POLLIN, 0};
        int ready = ::poll(&p, 1, wait);
        // Example: interval 20, total 0, and 3 of 10 bytes read, so poll waits 20 ms; if nothing
        // more comes, 3 is returned.
        if (ready == 0 && interval > 0 && got > 0) break;
        if (ready < 0 && errno != EINTR) throw EComPort(4);
    }
    return got;
}

// Runs the operation through a temporary async record, which is freed on both the normal and the
// exception path.
int TBComPort::Write(const void* Buffer, int Count) {
    PAsync async = nullptr;
    InitAsync(async);
    try {
        WriteAsync(Buffer, Count, async);
        int result = WaitForAsync(async);
        DoneAsync(async);
        return result;
    } catch (...) {
        DoneAsync(async);
        throw;
    }
}

// The bytes are copied into the record and the write runs to its end here; the record only reports
// the result.
int TBComPort::WriteAsync(const void* Buffer, int Count, PAsync AsyncPtr) {
    CheckAsync(AsyncPtr);
    AsyncPtr->Kind = okWrite;
    AsyncPtr->Data.assign(static_cast<const uint8_t*>(Buffer),
                          static_cast<const uint8_t*>(Buffer) + std::max(Count, 0));
    AsyncPtr->Size = static_cast<int>(AsyncPtr->Data.size());
    AsyncPtr->Started = true;
    AsyncPtr->Transferred = WriteAll(AsyncPtr->Data.data(), AsyncPtr->Size);
    return AsyncPtr->Transferred;
}

int TBComPort::WriteStr(const std::string& Str) { return Write(Str.data(), static_cast<int>(Str.size())); }

// An empty string returns 0 without touching or checking the record.
int TBComPort::WriteStrAsync(const std::string& Str, PAsync AsyncPtr) {
    if (Str.empty()) return 0;
    return WriteAsync(Str.data(), static_cast<int>(Str.size()), AsyncPtr);
}

int TBComPort::Read(void* Buffer, int Count) {
    PAsync async = nullptr;
    InitAsync(async);
    try {
        ReadAsync(Buffer, Count, async);
        int result = WaitForAsync(async);
        DoneAsync(async);
        return result;
    } catch (...) {
        DoneAsync(async);
        throw;
    }
}

// Reads straight into the caller's buffer; for reads, Data stays empty and Size stays 0.
int TBComPort::ReadAsync(void* Buffer, int Count, PAsync AsyncPtr) {
    CheckAsync(AsyncPtr);
    AsyncPtr->Kind = okRead;
    AsyncPtr->Data.clear();
    AsyncPtr->Size = 0;
    AsyncPtr->Started = true;
    AsyncPtr->Transferred = ReadSome(static_cast<uint8_t*>(Buffer), Count);
    return AsyncPtr->Transferred;
}

int TBComPort::ReadStr(std::string& Str, int Count) {
    // Str is sized to Count first and then cut to the bytes actually read; a negative Count gives
    // an empty string.
    Str.assign(static_cast<size_t>(std::max(Count, 0)), '\0');
    int got = Read(Str.data(), Count);
    Str.resize(static_cast<size_t>(std::max(got, 0)));
    return got;
}

int TBComPort::ReadStrAsync(std::string& Str, int Count, PAsync AsyncPtr) {
    // Unlike ReadStr, a Count of zero or less returns 0 at once and leaves Str as it was.
    if (Count <= 0) return 0;
    Str.assign(static_cast<size_t>(Count), '\0');
    int got = ReadAsync(Str.data(), Count, AsyncPtr);
    Str.resize(static_cast<size_t>(std::max(got, 0)));
    return got;
}

// Operations finish inside the call that started them, so waiting only returns the stored count,
// and IsAsyncCompleted always returns true.
int TBComPort::WaitForAsync(PAsync AsyncPtr) {
    CheckAsync(AsyncPtr);
    return AsyncPtr->Transferred;
}

bool TBComPort::IsAsyncCompleted(PAsync AsyncPtr) {
    CheckAsync(AsyncPtr);
    return true;
}

void TBComPort::CheckAsync(PAsync AsyncPtr) const {
    if (!AsyncPtr) throw EComPort(5);
}

void TBComPort::AbortAllAsync() {
    // Operations run to their end when started: nothing is pending.
    if (FHandle < 0) throw EComPort(6);
}

void TBComPort::ClearBuffer(bool Input, bool Output) {
    if (FHandle < 0) throw EComPort(6);
    // Flushes input, output or both; with neither flag set, nothing is done.
    int which = -1;
    if (Input && Output) which = TCIOFLUSH;
    else if (Input) which = TCIFLUSH;
    else if (Output) which = TCOFLUSH;
    if (which >= 0 && ::tcflush(FHandle, which) != 0) throw EComPort(6);
}

int TBComPort::InBufCount() {
    int count = 0;
    // Code 11 is raised both for a closed port and for a failed FIONREAD, whereas OutBufCount
    // returns 0 on a device without TIOCOUTQ.
    if (FHandle < 0 || ::ioctl(FHandle, FIONREAD, &count) != 0) throw EComPort(11);
    return count;
}

int TBComPort::OutBufCount() {
    if (FHandle < 0) throw EComPort(11);
    int count = 0;
    if (::ioctl(FHandle, TIOCOUTQ, &count) != 0) {
        if (Unsupported(errno)) return 0;
        throw EComPort(11);
    }
    return count;
}

TComSignals TBComPort::Signals() {
    if (FHandle < 0) throw EComPort(12);
    int status = 0;
    if (::ioctl(FHandle, TIOCMGET, &status) != 0) {
        // A device without modem lines reports no signals rather than failing.
        if (Unsupported(errno)) return TComSignals();
        throw EComPort(12);
    }
    TComSignals signals;
    if (status & TIOCM_CTS) signals.Include(csCTS);
    if (status & TIOCM_DSR) signals.Include(csDSR);
    if (status & TIOCM_RI) signals.Include(csRing);
    if (status & TIOCM_CD) signals.Include(csRLSD);
    return signals;
}

void TBComPort::SetDTR(bool State) {
    if (FHandle < 0) throw EComPort(13);
    int bit = TIOCM_DTR;
    // Sets or clears the single line bit. A device without the lines is ignored, and other
    // failures raise code 13.
    if (::ioctl(FHandle, State ? TIOCMBIS : TIOCMBIC, &bit) != 0 && !Unsupported(errno)) throw EComPort(13);
}

void TBComPort::SetRTS(bool State) {
    if (FHandle < 0) throw EComPort(13);
    int bit = TIOCM_RTS;
    if (::ioctl(FHandle, State ? TIOCMBIS : TIOCMBIC, &bit) != 0 && !Unsupported(errno)) throw EComPort(13);
}

void TBComPort::BeginUpdate() { FUpdate = false; }

// EndUpdate returns at once while FUpdate is already true; otherwise it sets FUpdate and
// re-applies all three groups of settings.
void TBComPort::EndUpdate() {
    if (FUpdate) return;
    FUpdate = true;
    ApplyBufferSizes();
    ApplyLineSettings();
    ApplyTimeouts();
}

// --- Applying settings -----------------------------------------------------------------

void TBComPort::ApplyBufferSizes() {
    // Only checks that the descriptor is still valid; the buffer sizes themselves are not passed
    // to the kernel.
    if (!ApplyNow()) return;
    // The kernel's queues have fixed sizes; the values are kept for the 80 % mark.
    if (::fcntl(FHandle, F_GETFD) < 0) throw EComPort(10);
}

void TBComPort::ApplyLineSettings() {
    if (!ApplyNow()) return;
    // Starts from the current settings, makes them raw, then rebuilds size, parity, stop bits and
    // flow control from the properties.
    termios tio{};
    if (::tcgetattr(FHandle, &tio) != 0) throw EComPort(8);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
    // kSizes is indexed by the TByteSize value. CLOCAL ignores the carrier line and CREAD enables
    // the receiver.
    tio.c_cflag |= kSizes[static_cast<int>(FByteSize)] | CLOCAL | CREAD;
    switch (FParity) {
        case paNone: break;
        case paOdd: tio.c_cflag |= PARENB | PARODD; break;
        case paEven: tio.c_cflag |= PARENB; break;
        // Mark and space parity use CMSPAR: with PARODD the parity bit is always 1, and without it
        // always 0.
        case paMark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case paSpace: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    if (FParity != paNone) tio.c_iflag |= INPCK;
    // Any setting other than sb1 sets two stop bits.
    if (FStopBits != sb1) tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN and VTIME of 0 make read return at once; ReadSome does its waiting with poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VSTART] = 17;
    tio.c_cc[VSTOP] = 19;
    if (::tcsetattr(FHandle, TCSANOW, &tio) != 0) throw EComPort(8);
    // The numeric rate goes to SetCustomBaud after the other settings, and its failure raises code
    // 8 just as tcsetattr's does.
    if (!zd_serial::SetCustomBaud(FHandle, BaudRateValue(FBaudRate))) throw EComPort(8);
}

void TBComPort::ApplyTimeouts() {
    // Nothing is pushed to the device, since ReadSome and WriteAll read the time-outs on each
    // call; this only checks the descriptor.
    if (!ApplyNow()) return;
    // Reads and writes take the time-outs from the properties when they run.
    if (::fcntl(FHandle, F_GETFD) < 0) throw EComPort(9);
}

int TBComPort::CurrentBaud() const {
    // Returns 0 when the port is closed or when the driver gives no rate.
    if (FHandle < 0) return 0;
    int rate = zd_serial::GetOutputBaud(FHandle);
    return rate < 0 ? 0 : rate;
}

// --- Properties ------------------------------------------------------------------------

void TBComPort::SetBaudRate(TBaudRate value) {
    // Each line-setting setter re-applies the whole termios set, but only when the value changed.
    if (value == FBaudRate) return;
    FBaudRate = value;
    ApplyLineSettings();
}

void TBComPort::SetByteSize(TByteSize value) {
    if (value == FByteSize) return;
    FByteSize = value;
    ApplyLineSettings();
}

void TBComPort::SetParity(TParity value) {
    if (value == FParity) return;
    FParity = value;
    ApplyLineSettings();
}

void TBComPort::SetStopBits(TStopBits value) {
    if (value == FStopBits) return;
    FStopBits = value;
    ApplyLineSettings();
}

void TBComPort::SetInBufSize(int value) {
    if (value == FInBufSize) return;
    // Odd positive sizes are rounded down to even, so 1025 becomes 1024.
    FInBufSize = (value > 0 && value % 2 == 1) ? value - 1 : value;
    ApplyBufferSizes();
}

void TBComPort::SetOutBufSize(int value) {
    if (value == FOutBufSize) return;
    FOutBufSize = (value > 0 && value % 2 == 1) ? value - 1 : value;
    ApplyBufferSizes();
}

void TBComPort::SetPort(const std::string& value) {
    // Port, sync method and priority are read only at Open, so changing them while open raises
    // code 14.
    if (FConnected) throw EComPort(14);
    FPort = value;
}

void TBComPort::SetSyncMethod(TSyncMethod value) {
    if (value == FSyncMethod) return;
    if (FConnected) throw EComPort(14);
    FSyncMethod = value;
}

void TBComPort::SetCTPriority(TThreadPriority value) {
    if (value == FCTPriority) return;
    if (FConnected) throw EComPort(14);
    FCTPriority = value;
}

// The value is only stored; the event thread keeps the mask it copied at Open until the port is
// reopened.
void TBComPort::SetEvents(TComEvents value) { FEvents = value; }

void TBComPort::SetTimeouts(const TComTimeouts& value) { FTimeouts.Assign(value); }

// Clamped to 0..1000 ms, so 5000 becomes 1000; the value is also copied only at Open.
void TBComPort::SetRxSettleMs(int ms) { FRxSettleMs = std::max(0, std::min(ms, 1000)); }

// Takes effect at the next Open; a null dispatcher there falls back to the process default.
void TBComPort::SetDispatcher(std::shared_ptr<IComDispatcher> dispatcher) { FDispatcher = std::move(dispatcher); }
