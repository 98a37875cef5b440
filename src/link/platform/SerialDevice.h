#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Clock;

// Line error flags of a serial device, with the bit values the camera link's error mapping
// is written in. A device reports the ones that occurred since it was last asked.
inline constexpr uint32_t CE_RXOVER = 0x0001;
inline constexpr uint32_t CE_OVERRUN = 0x0002;
inline constexpr uint32_t CE_RXPARITY = 0x0004;
inline constexpr uint32_t CE_FRAME = 0x0008;
inline constexpr uint32_t CE_BREAK = 0x0010;
inline constexpr uint32_t CE_TXFULL = 0x0100;
inline constexpr uint32_t CE_PTO = 0x0200;
inline constexpr uint32_t CE_IOE = 0x0400;
inline constexpr uint32_t CE_DNS = 0x0800;
inline constexpr uint32_t CE_OOP = 0x1000;
inline constexpr uint32_t CE_MODE = 0x8000;

// Queue purge flags.
inline constexpr uint32_t PURGE_TXABORT = 0x0001;
inline constexpr uint32_t PURGE_RXABORT = 0x0002;
inline constexpr uint32_t PURGE_TXCLEAR = 0x0004;
inline constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// Line settings values.
inline constexpr int ONESTOPBIT = 0;
inline constexpr int ONE5STOPBITS = 1;
inline constexpr int TWOSTOPBITS = 2;
inline constexpr int NOPARITY = 0;
inline constexpr int ODDPARITY = 1;
inline constexpr int EVENPARITY = 2;
inline constexpr int MARKPARITY = 3;
inline constexpr int SPACEPARITY = 4;

struct SerialSettings {
    int speed = 9600;  // baud
    int byteSize = 8;  // 5..8
    int stopBits = ONESTOPBIT;
    int parity = NOPARITY;
};

// One open serial line. Reads never block; waiting is done with WaitReadable so the caller
// owns every deadline. A device that has gone away (unplugged adapter, closed pseudo-terminal)
// reports CE_IOE among its line errors and fails every later read and write at once.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Applies the line settings; false when the device refuses them.
    virtual bool Configure(const SerialSettings& settings) = 0;

    // Writes count bytes, waiting at most timeoutMs in total for the line to take them.
    // Returns the number written (fewer than count when the time ran out), or -1 on failure.
    virtual int Write(const uint8_t* data, int count, uint64_t timeoutMs) = 0;

    // Takes whatever input is queued, up to count bytes, without waiting.
    // Returns the number taken (possibly 0), or -1 when the device has gone away.
    virtual int ReadAvailable(uint8_t* data, int count) = 0;

    // Waits until input is queued, the device goes away, or timeoutMs has passed on the
    // device's clock.
    virtual void WaitReadable(uint64_t timeoutMs) = 0;

    // Discards the queues named by PURGE_* flags; false on failure.
    virtual bool Purge(uint32_t flags) = 0;

    // Returns and clears the CE_* flags of line errors seen since the last call.
    virtual uint32_t TakeLineErrors() = 0;
};

// Opens serial devices by COM port number, and supplies the clock their deadlines run on.
class SerialPlatform {
public:
    virtual ~SerialPlatform() = default;

    // Opens COM port `port` for exclusive use; nullptr when it cannot be opened, with why in
    // `whyNot` for the operator (which device, what the system said; "" when nothing is known).
    virtual std::unique_ptr<SerialDevice> OpenPort(int port, std::string& whyNot) = 0;

    virtual Clock& GetClock() = 0;
};

// The platform the program runs on: the system's serial devices and the steady clock.
SerialPlatform& DefaultSerialPlatform();

// Opens the system's serial device at `path` (a termios terminal, or a Windows communications
// device) for exclusive use; nullptr when it cannot, with the reason in `whyNot` when given.
std::unique_ptr<SerialDevice> OpenSystemSerialDevice(const std::string& path,
                                                     std::string* whyNot);
