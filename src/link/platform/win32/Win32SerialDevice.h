#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/platform/SerialDevice.h"

// A serial line on a Windows communications device (\\.\COMn), opened for overlapped I/O so
// that every wait blocks in the system with the caller's time limit. COM ports are exclusive
// by nature: a second open is refused by the system.
class Win32SerialDevice : public SerialDevice {
public:
    // Opens `path` with DTR and RTS raised and reads that never wait; nullptr when it does not
    // exist, is not a serial device, or someone else holds it, with the reason in `whyNot`.
    static std::unique_ptr<Win32SerialDevice> Open(const std::string& path,
                                                   std::string* whyNot = nullptr);

    ~Win32SerialDevice() override;
    Win32SerialDevice(const Win32SerialDevice&) = delete;
    Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

    bool Configure(const SerialSettings& settings) override;
    int Write(const uint8_t* data, int count, uint64_t timeoutMs) override;
    int ReadAvailable(uint8_t* data, int count) override;
    void WaitReadable(uint64_t timeoutMs) override;
    bool Purge(uint32_t flags) override;
    uint32_t TakeLineErrors() override;

private:
    struct Io;  // the handle, its events and the overlapped blocks (Win32 types)

    explicit Win32SerialDevice(std::unique_ptr<Io> io);

    // The input queue's length, or -1 when the device is gone; line errors are kept.
    long QueuedInput();
    void Failed(unsigned long error);
    void MarkLost();

    std::unique_ptr<Io> m_io;
    bool m_lost = false;
    bool m_unsentOutput = false;  // a write gave up with bytes still queued
    uint32_t m_pendingErrors = 0;
};

// Why a COM port did not open, in the operator's words, for a GetLastError code; `notSerial`
// when it opened but is no serial device, `modemLines` when DTR and RTS could not be raised.
std::string Win32OpenFailureReason(unsigned long error, bool notSerial = false,
                                   bool modemLines = false);

