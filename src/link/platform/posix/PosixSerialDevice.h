#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/platform/SerialDevice.h"
#include "link/platform/posix/ComPortMap.h"

struct termios;

// Puts the line settings into a terminal description: raw bytes, no flow control of either
// kind, reads that never wait. False when the settings name something the line cannot do.
bool ApplySerialSettings(const SerialSettings& settings, termios& tio);

// A serial line on a termios terminal device, opened non-blocking and for exclusive use.
class PosixSerialDevice : public SerialDevice {
public:
    // Opens `path` for exclusive use with DTR and RTS raised; nullptr when it does not exist,
    // is not a terminal, or someone else holds it, with the reason in `whyNot` when given.
    static std::unique_ptr<PosixSerialDevice> Open(const std::string& path,
                                                   std::string* whyNot = nullptr);

    ~PosixSerialDevice() override;
    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    bool Configure(const SerialSettings& settings) override;
    int Write(const uint8_t* data, int count, uint64_t timeoutMs) override;
    int ReadAvailable(uint8_t* data, int count) override;
    void WaitReadable(uint64_t timeoutMs) override;
    bool Purge(uint32_t flags) override;
    uint32_t TakeLineErrors() override;

private:
    // The driver's running totals of line errors; the device reports their growth.
    struct LineCounters {
        int frame = 0;
        int overrun = 0;
        int parity = 0;
        int brk = 0;
        int bufOverrun = 0;
    };

    explicit PosixSerialDevice(int fd) : m_fd(fd) {}

    bool ReadCounters(LineCounters& counters) const;
    uint32_t CounterErrors();
    // Waits up to timeoutMs for `events`; returns the events that occurred (0: time ran out).
    short PollFor(short events, uint64_t timeoutMs);
    bool LineHungUp();
    void MarkLost();

    int m_fd = -1;
    bool m_exclusive = false;  // TIOCEXCL is set and must be cleared before closing
    bool m_haveCounters = false;
    LineCounters m_counters;
    bool m_lost = false;
    bool m_unsentOutput = false;  // a write gave up with bytes still queued
    uint32_t m_pendingErrors = 0;
};

