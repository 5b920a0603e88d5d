#pragma once
// A fake hardware random-number generator on a pseudo-terminal.
//
// The port under test opens SlavePath(); the fake works the master side in its own
// thread. It answers "P" with one key reply (35 bytes by default) and, after "S", streams
// frames (0x50, 32 bytes, 0x00, 0x00) until the next "S". Options make it misbehave:
// a stray byte before the first frame, chosen keys (zero, the group order), short and
// long replies, silence, or a hang-up after some bytes of stream.
//
// Frame j carries FrameBytes(j), so a test can check that every 64 bytes collected are
// FrameBytes(j) || FrameBytes(j + 1) for increasing j.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bytes.h"

class FakeGenerator {
public:
    struct Options {
        // Replies to "P", in turn; the last one repeats. Empty: one default reply.
        std::deque<TBytes> keyReplies;
        bool silent = false;            // answers nothing, never streams
        bool strayLeadingByte = false;  // one byte 0x7E before the first frame of a stream
        size_t framesPerWrite = 2;      // frames handed to the pty in one write
        size_t hangUpAfterBytes = 0;    // 0: never; else close the line after this much stream
        bool invalidFrames = false;     // streams frames whose last byte is not 0x00 (no pair ever fits)
    };

    FakeGenerator() : FakeGenerator(Options()) {}
    explicit FakeGenerator(Options options) : options_(std::move(options)) {
        if (options_.keyReplies.empty()) options_.keyReplies.push_back(MakeKeyReply(DefaultKey()));
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        termios tio{};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        ::tcgetattr(master_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master_, TCSANOW, &tio);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        char name[256] = {};
        if (::ttyname_r(slave_, name, sizeof name) != 0) throw std::runtime_error("ttyname failed");
        slavePath_ = name;
        stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }

    ~FakeGenerator() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        ::close(stopFd_);
    }

    FakeGenerator(const FakeGenerator&) = delete;
    FakeGenerator& operator=(const FakeGenerator&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Every command byte received so far.
    std::string Received() {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }
    size_t StreamBytesSent() {
        std::lock_guard<std::mutex> guard(lock_);
        return streamBytes_;
    }
    bool Streaming() {
        std::lock_guard<std::mutex> guard(lock_);
        return streaming_;
    }
    bool HungUp() {
        std::lock_guard<std::mutex> guard(lock_);
        return hungUp_;
    }
    // Waits until at least count command bytes came in; false after the time-out.
    bool WaitForReceived(size_t count, int timeoutMs = 20000) {
        std::unique_lock<std::mutex> guard(lock_);
        return cv_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
    }
    // Hangs up the line now (from the test thread); HungUp() tells when it is done.
    void HangUp() {
        std::lock_guard<std::mutex> guard(lock_);
        hangUpNow_ = true;
    }
    // Sends bytes as they are, in one write (from the test thread).
    void SendRaw(const TBytes& bytes) {
        std::lock_guard<std::mutex> guard(lock_);
        pendingRaw_.insert(pendingRaw_.end(), bytes.begin(), bytes.end());  // sent within 5 ms
    }

    // The 32 random bytes of frame j.
    static TBytes FrameBytes(uint64_t j) {
        TBytes out(32);
        uint64_t x = j * 0x9E3779B97F4A7C15ull + 0x1234567ull;
        for (size_t i = 0; i < 32; i += 8) {
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            for (size_t b = 0; b < 8; ++b) out[i + b] = static_cast<uint8_t>(z >> (8 * b));
        }
        return out;
    }
    static TBytes Frame(uint64_t j) {
        TBytes f;
        f.push_back(0x50);
        TBytes r = FrameBytes(j);
        f.insert(f.end(), r.begin(), r.end());
        f.push_back(0);
        f.push_back(0);
        return f;
    }
    // A key reply of the given length carrying key: 'P', 0x20, then each pair of key
    // bytes swapped, then zeros.
    static TBytes MakeKeyReply(const TBytes& key, size_t length = 35) {
        TBytes reply(length, 0);
        reply[0] = 0x50;
        reply[1] = 0x20;
        for (size_t k = 0; k < 16 && 3 + 2 * k < length; ++k) {
            reply[2 + 2 * k] = key[2 * k + 1];
            reply[3 + 2 * k] = key[2 * k];
        }
        return reply;
    }
    static TBytes DefaultKey() {
        TBytes key(32);
        for (size_t i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x11 + 7 * i);
        return key;
    }

private:
    void Run() {
        TBytes out;  // bytes waiting to go to the line
        uint64_t nextFrame = 0;
        bool stray = options_.strayLeadingByte;
        for (;;) {
            bool streaming;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (hangUpNow_ && !hungUp_) {
                    hungUp_ = true;
                    ::close(master_);
                    master_ = -1;
                    ::close(slave_);
                    slave_ = -1;
                    out.clear();
                }
                streaming = streaming_ && !hungUp_;
                if (!pendingRaw_.empty()) {
                    out.insert(out.end(), pendingRaw_.begin(), pendingRaw_.end());
                    pendingRaw_.clear();
                }
            }
            if (streaming && out.empty()) {
                if (stray) {
                    out.push_back(0x7E);
                    stray = false;
                }
                for (size_t i = 0; i < options_.framesPerWrite; ++i) {
                    TBytes f = Frame(nextFrame++);
                    if (options_.invalidFrames) f[34] = 0x01;
                    out.insert(out.end(), f.begin(), f.end());
                }
            }
            pollfd fds[2] = {{stopFd_, POLLIN, 0},
                             {master_, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0}};
            const bool lineOpen = master_ >= 0;
            int ready = ::poll(fds, lineOpen ? 2 : 1, 5);
            if (ready < 0) continue;
            if (fds[0].revents & POLLIN) {
                uint64_t v;
                if (::read(stopFd_, &v, sizeof v) > 0) return;
            }
            if (!lineOpen) continue;
            if (fds[1].revents & POLLIN) {
                uint8_t buf[256];
                ssize_t n = ::read(master_, buf, sizeof buf);
                for (ssize_t i = 0; i < n; ++i) Command(buf[i], out);
            }
            if (!out.empty() && (fds[1].revents & POLLOUT)) {
                ssize_t n = ::write(master_, out.data(), out.size());
                if (n > 0) {
                    out.erase(out.begin(), out.begin() + n);
                    std::lock_guard<std::mutex> guard(lock_);
                    if (streaming_) streamBytes_ += static_cast<size_t>(n);
                    if (options_.hangUpAfterBytes && streamBytes_ >= options_.hangUpAfterBytes) {
                        hungUp_ = true;
                        ::close(master_);
                        master_ = -1;
                        ::close(slave_);
                        slave_ = -1;
                        out.clear();
                    }
                }
            }
        }
    }

    void Command(uint8_t c, TBytes& out) {
        std::lock_guard<std::mutex> guard(lock_);
        received_.push_back(static_cast<char>(c));
        cv_.notify_all();
        if (options_.silent) return;
        if (c == 'S') {
            streaming_ = !streaming_;
            if (!streaming_) out.clear();
        } else if (c == 'P' && !streaming_) {
            TBytes reply = options_.keyReplies.front();
            if (options_.keyReplies.size() > 1) options_.keyReplies.pop_front();
            out.insert(out.end(), reply.begin(), reply.end());
        }
    }

    Options options_;
    int master_ = -1;
    int slave_ = -1;
    int stopFd_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::string received_;
    TBytes pendingRaw_;
    size_t streamBytes_ = 0;
    bool streaming_ = false;
    bool hungUp_ = false;
    bool hangUpNow_ = false;
};
