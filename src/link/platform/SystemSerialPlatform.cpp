// COM ports on the system's own serial devices, timed by the steady clock. Which devices those
// are (termios terminals, Windows communications devices) is the backend's OpenSystemSerialDevice.

#include "link/platform/Clock.h"
#include "link/platform/SerialDevice.h"
#include "link/platform/posix/ComPortMap.h"
#include "link/platform/posix/SerialOpenError.h"

namespace {

class SystemSerialPlatform : public SerialPlatform {
public:
    // A port whose mapping names no usable device is refused before anything opens.
    std::unique_ptr<SerialDevice> OpenPort(int port, std::string& whyNot) override
    {
        const ComPortMapping mapping = ResolveComPort(port);
        if (!mapping.problem.empty()) {
            whyNot = ComPortOpenFailureDetail(mapping, mapping.problem);
            return nullptr;
        }
        std::string reason;
        std::unique_ptr<SerialDevice> device = OpenSystemSerialDevice(mapping.path, &reason);
        whyNot = device ? std::string() : ComPortOpenFailureDetail(mapping, reason);
        return device;
    }

    Clock& GetClock() override { return SteadyClock::Instance(); }
};

}  // namespace

SerialPlatform& DefaultSerialPlatform()
{
    static SystemSerialPlatform platform;
    return platform;
}
