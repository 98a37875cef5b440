// Feeds arbitrary camera bytes to a register read: whatever the camera sends, the query must
// end with a result (6 or a recorded error code), never read or write out of bounds, and
// never wait beyond its retry budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeSerialPlatform platform;
    FakeLine& line = platform.AddPort(1);
    size_t pos = 0;
    // Each time the host writes, the camera answers with the next chunk of input; the first
    // byte of a chunk gives its length and the second a delay, so replies can come late,
    // split, or not at all.
    line.SetPeer([&](const uint8_t*, int, FakeLine& l) {
        if (pos >= size) {
            return;
        }
        const size_t len = data[pos++] % 16;
        const uint64_t delay = pos < size ? static_cast<uint64_t>(data[pos++]) * 40 : 0;
        const size_t n = len < size - pos ? len : size - pos;
        l.Send(data + pos, static_cast<int>(n), delay);
        pos += n;
    });

    CCommPort port;
    port.SetPlatform(&platform);
    if (port.OpenSerial8N1(1, 9600) != 0) {
        std::abort();
    }
    int value = -1;
    const int r = port.ReadRegister(0x01, 0xFF, 0x81, 0x11, 0, 1536, value);
    if (r > 0 || (r < 0 && port.GetError() != -r) || (r == 0 && (value & ~0xFFFF) != 0)) {
        std::abort();
    }
    // Waits end by time-out at most once per step of an attempt (handshake 4 x 1000, frame
    // 4 x 3000, STX 4000, rest of reply 9000), four attempts in all; every other wait ends
    // when a chunk arrives, at most 255 x 40 ms after it was sent. Anything longer is a hang.
    if (platform.Virtual().NowMs() > 4u * 29000u + size * 10200u) {
        std::abort();
    }
    return 0;
}
