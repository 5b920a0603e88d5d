#pragma once
// TBComPort: the serial port of the hardware random-number generator, on Linux termios.
//
// A port is opened by device path ("/dev/ttyUSB0"; a bare name is looked up under /dev),
// exclusively (an advisory lock, so a second opener sees the port as busy), in raw mode.
// While it is open an event thread waits for line events (bytes received, transmit queue
// empty, modem-line changes, hang-up) and hands each batch of events to the dispatcher,
// which runs the handlers on the user-interface thread while the event thread waits for
// them. Every failure is raised as EComPort with one of fifteen fixed messages.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bytes.h"

enum TBaudRate {
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000,
    br921600
};
enum TByteSize { bs5, bs6, bs7, bs8 };
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopBits { sb1, sb1_5, sb2 };
enum TSyncMethod { smThreadSync, smWindowSync, smNone };
enum TOperationKind { okWrite, okRead };
enum TComEvent { evRxChar, evTxEmpty, evRing, evCTS, evDSR, evRLSD, evError, evRx80Full };
enum TComSignal { csCTS, csDSR, csRing, csRLSD };
enum TComError { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A set over an enumeration: bit n stands for the member of ordinal n.
template <typename E>
class TSetOf {
public:
    constexpr TSetOf() = default;
    constexpr TSetOf(std::initializer_list<E> members) {
        for (E m : members) bits_ |= Bit(m);
    }
    static constexpr TSetOf FromBits(uint32_t bits) {
        TSetOf s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Contains(E m) const { return (bits_ & Bit(m)) != 0; }
    constexpr void Include(E m) { bits_ |= Bit(m); }
    constexpr void Exclude(E m) { bits_ &= ~Bit(m); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint32_t Bits() const { return bits_; }
    constexpr bool operator==(const TSetOf& other) const { return bits_ == other.bits_; }

private:
    static constexpr uint32_t Bit(E m) { return 1u << static_cast<unsigned>(m); }
    uint32_t bits_ = 0;
};

using TComEvents = TSetOf<TComEvent>;
using TComSignals = TSetOf<TComSignal>;
using TComErrors = TSetOf<TComError>;

inline constexpr TComEvents kAllComEvents{evRxChar, evTxEmpty, evRing, evCTS, evDSR, evRLSD, evError, evRx80Full};

// Rate in baud of each TBaudRate (the last member programs 921000).
int BaudRateValue(TBaudRate rate);

// The event mask bits of the serial interface: EV_RXCHAR 0x1, EV_TXEMPTY 0x4, EV_CTS
// 0x8, EV_DSR 0x10, EV_RLSD 0x20, EV_ERR 0x80, EV_RING 0x100, EV_RX80FULL 0x400.
uint32_t EventsToInt(TComEvents events);
TComEvents IntToEvents(uint32_t mask);

// Raised by every failing port operation; Index() is the message number 1..15.
class EComPort : public std::runtime_error {
public:
    explicit EComPort(int index);
    int Index() const { return index_; }
    // The fixed message of index 1..15 (empty for any other index).
    static std::string Message(int index);

private:
    int index_;
};

// Fills ports with the machine's serial ports (sorted), replacing its contents. A failure
// of the listing raises message 15 and leaves ports unchanged.
void EnumComPorts(std::vector<std::string>& Ports);

class TBComPort;

// Time-outs of reads and writes in milliseconds; a negative value stands for "none"
// (0xFFFFFFFF of the serial interface). Each change is applied to the owning port.
class TComTimeouts {
public:
    explicit TComTimeouts(TBComPort* owner) : FComPort(owner) {}
    void Assign(const TComTimeouts& source);

    int ReadInterval() const { return FReadInterval; }
    int ReadTotalMultiplier() const { return FReadTotalM; }
    int ReadTotalConstant() const { return FReadTotalC; }
    int WriteTotalMultiplier() const { return FWriteTotalM; }
    int WriteTotalConstant() const { return FWriteTotalC; }
    void SetReadInterval(int value);
    void SetReadTotalMultiplier(int value);
    void SetReadTotalConstant(int value);
    void SetWriteTotalMultiplier(int value);
    void SetWriteTotalConstant(int value);

private:
    void Changed();
    TBComPort* FComPort;
    int FReadInterval = -1;
    int FReadTotalM = 0;
    int FReadTotalC = 0;
    int FWriteTotalM = 100;
    int FWriteTotalC = 1000;
};

// One asynchronous operation. On this platform an operation runs to its end when it is
// started (bounded by the port's time-outs), so it is always complete afterwards.
struct TAsync {
    TOperationKind Kind = okRead;
    TBytes Data;  // copy of the data of a write
    int Size = 0;
    int Transferred = 0;
    bool Started = false;
};
using PAsync = TAsync*;
void InitAsync(PAsync& AsyncPtr);
void DoneAsync(PAsync& AsyncPtr);

// Runs the port's event deliveries on the user-interface thread. Post must not block:
// it queues the task; the port's event thread itself waits until the task has run (or
// until the port is closed, so that a close from any thread cannot deadlock).
class IComDispatcher {
public:
    virtual ~IComDispatcher() = default;
    virtual void Post(std::function<void()> task) = 0;
};
// The dispatcher of ports that have none of their own (null: deliveries run on the
// event thread itself).
std::shared_ptr<IComDispatcher> DefaultComDispatcher();
std::shared_ptr<IComDispatcher> SetDefaultComDispatcher(std::shared_ptr<IComDispatcher> dispatcher);

class TBComPort {
public:
    using TNotifyEvent = std::function<void(TBComPort& Sender)>;
    using TComSignalEvent = std::function<void(TBComPort& Sender, bool State)>;
    using TComErrorEvent = std::function<void(TBComPort& Sender, TComErrors Errors)>;
    using TRxCharEvent = std::function<void(TBComPort& Sender, int Count)>;

    TBComPort();
    ~TBComPort();
    TBComPort(const TBComPort&) = delete;
    TBComPort& operator=(const TBComPort&) = delete;

    bool Open();
    bool Close();
    bool Connected() const { return FConnected; }

    int Write(const void* Buffer, int Count);
    int WriteAsync(const void* Buffer, int Count, PAsync AsyncPtr);
    int WriteStr(const std::string& Str);
    int WriteStrAsync(const std::string& Str, PAsync AsyncPtr);
    int Read(void* Buffer, int Count);
    int ReadAsync(void* Buffer, int Count, PAsync AsyncPtr);
    int ReadStr(std::string& Str, int Count);
    int ReadStrAsync(std::string& Str, int Count, PAsync AsyncPtr);
    int WaitForAsync(PAsync AsyncPtr);
    bool IsAsyncCompleted(PAsync AsyncPtr);
    void AbortAllAsync();
    void ClearBuffer(bool Input, bool Output);
    int InBufCount();
    int OutBufCount();
    // Modem lines; a device without modem lines (a pseudo-terminal) reports them all off
    // and ignores SetDTR/SetRTS.
    TComSignals Signals();
    void SetDTR(bool State);
    void SetRTS(bool State);
    void BeginUpdate();
    void EndUpdate();

    // Properties.
    TBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TBaudRate value);
    TByteSize ByteSize() const { return FByteSize; }
    void SetByteSize(TByteSize value);
    TParity Parity() const { return FParity; }
    void SetParity(TParity value);
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits value);
    int InBufSize() const { return FInBufSize; }
    void SetInBufSize(int value);
    int OutBufSize() const { return FOutBufSize; }
    void SetOutBufSize(int value);
    const std::string& Port() const { return FPort; }
    void SetPort(const std::string& value);
    TSyncMethod SyncMethod() const { return FSyncMethod; }
    void SetSyncMethod(TSyncMethod value);
    TThreadPriority CTPriority() const { return FCTPriority; }
    void SetCTPriority(TThreadPriority value);
    TComEvents Events() const { return FEvents; }
    void SetEvents(TComEvents value);
    TComTimeouts& Timeouts() { return FTimeouts; }
    void SetTimeouts(const TComTimeouts& value);

    // The dispatcher of this port's deliveries (null: the default one).
    void SetDispatcher(std::shared_ptr<IComDispatcher> dispatcher);

    // Received bytes are announced this long after the first of a burst arrives (0: at
    // once), so a reply that the driver hands over in pieces is delivered in one piece.
    // Taken at Open.
    void SetRxSettleMs(int ms);
    int RxSettleMs() const { return FRxSettleMs; }

    // The device path that Open uses for Port.
    std::string DevicePath() const;
    // The output rate programmed into the open device (0 when closed or unknown).
    int CurrentBaud() const;

    TComSignalEvent OnCTSChange, OnDSRChange, OnRLSDChange;
    TComErrorEvent OnError;
    TNotifyEvent OnRing, OnRx80Full, OnTxEmpty;
    TRxCharEvent OnRxChar;

    // Applied settings (public so that TComTimeouts can reach them).
    void ApplyBufferSizes();
    void ApplyLineSettings();
    void ApplyTimeouts();

private:
    struct TEventState;
    void StartEventThread();
    void StopEventThread();
    void EventLoop(std::shared_ptr<TEventState> state);
    void Deliver(TComEvents events, const std::shared_ptr<TEventState>& state);
    void CheckAsync(PAsync AsyncPtr) const;
    int WriteAll(const uint8_t* data, int count);
    int ReadSome(uint8_t* data, int count);
    bool ApplyNow() const { return FConnected && FUpdate; }

    TBaudRate FBaudRate = br9600;
    TByteSize FByteSize = bs8;
    bool FConnected = false;
    TThreadPriority FCTPriority = tpNormal;
    TComEvents FEvents = kAllComEvents;
    int FHandle = -1;
    int FInBufSize = 2048;
    int FOutBufSize = 2048;
    TParity FParity = paNone;
    std::string FPort = "COM2";
    TStopBits FStopBits = sb1;
    TSyncMethod FSyncMethod = smThreadSync;
    TComTimeouts FTimeouts;
    bool FUpdate = true;
    bool FModemLines = false;  // the device has modem lines
    int FRxSettleMs = 0;
    std::shared_ptr<IComDispatcher> FDispatcher;
    std::shared_ptr<TEventState> FEventState;
    std::thread FEventThread;
};
