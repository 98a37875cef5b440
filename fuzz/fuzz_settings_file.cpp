// Feeds arbitrary bytes to the settings-file reader: it must classify every input without
// reading out of bounds or trusting a length, and a file it accepts must carry exactly the
// values that writing them again would produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DecodedSettings d = DecodeSettings(data, size);
    if (d.status != DecodedSettings::Ok) {
        return 0;
    }
    const std::vector<uint8_t> again = EncodeSettings(d.values);
    // The values are the last 336 bytes of what was read, whatever header form came first.
    const size_t valuesAt = again.size() - 4 * PARAM_COUNT;
    const DecodedSettings reread = DecodeSettings(again.data(), again.size());
    if (reread.status != DecodedSettings::Ok || reread.values != d.values ||
        std::memcmp(again.data(), "\x17TALVOX Data Version1.00", valuesAt) != 0) {
        std::abort();
    }
    return 0;
}
