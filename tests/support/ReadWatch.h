#pragma once
// Test helper: a watchdog over a read that must return at once (a FIFO, a device or a
// folder where a file is read whole), so that a reader that blocks fails the test
// instead of holding the test run for ever.
//
// A FIFO that has no writer blocks a plain open() until one comes. For such a read the
// watch makes the FIFO itself and, should the read still not have returned after a
// generous wait, opens the FIFO's writing end (which does not wait while a reader waits)
// and closes it again: the blocked reader gets an empty file, the test goes on and
// Hung() reports it. Any other read (say of /dev/zero, which never ends) that has not
// returned by then cannot be let go: the watch ends the test program with a message.
// A correct reader returns at once, so no verdict depends on the machine's speed.
//
// The same holds for a write of a file that must not wait on a FIFO in its place: a FIFO
// without a reader blocks a plain open() for writing. Made with TFifoEnd::Writer, the watch
// lets such a writer go by opening the FIFO's reading end, and drains it until the watch
// ends, so that the writer neither waits on a full pipe nor gets SIGPIPE; Hung() then
// reports that it had to step in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

// Which end of a watched FIFO the code under test opens.
enum class TFifoEnd { Reader, Writer };

class TReadWatch {
public:
    static constexpr std::chrono::seconds kWait{20};

    // Watches a read of no FIFO.
    TReadWatch() { Start(); }
    // Makes a FIFO at path (mode 0600) and watches a read of it (or a write).
    explicit TReadWatch(const std::filesystem::path& fifo, TFifoEnd watched = TFifoEnd::Reader)
        : fifo_(fifo), watched_(watched) {
        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + fifo.string() + " failed");
        Start();
    }
    ~TReadWatch() { Stop(); }
    TReadWatch(const TReadWatch&) = delete;
    TReadWatch& operator=(const TReadWatch&) = delete;

    // Ends the watch; true when a reader (writer) blocked on the FIFO and had to be let go.
    bool Hung() {
        Stop();
        return hung_;
    }

private:
    void Start() {
        thread_ = std::thread([this] { Watch(); });
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, kWait, [this] { return done_; })) return;
        if (!fifo_) {
            std::fprintf(stderr, "A read did not return within %lld seconds.\n", static_cast<long long>(kWait.count()));
            std::abort();
        }
        if (watched_ == TFifoEnd::Writer) {
            ReleaseWriter(lock);
            return;
        }
        // Lets every reader that blocks in open() go until the test ends the watch.
        while (!done_) {
            const int fd = ::open(fifo_->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                hung_ = true;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
    }

    // Opens the reading end, which lets a writer blocked in open() go, and drains what it
    // writes until the test ends the watch.
    void ReleaseWriter(std::unique_lock<std::mutex>& lock) {
        hung_ = true;
        const int fd = ::open(fifo_->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char sink[4096];
        while (!done_) {
            if (fd >= 0)
                while (::read(fd, sink, sizeof sink) > 0) {
                }
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
        if (fd >= 0) ::close(fd);
    }

    std::optional<std::filesystem::path> fifo_;
    TFifoEnd watched_ = TFifoEnd::Reader;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool hung_ = false;
    std::thread thread_;
};
