#pragma once

#include <cstdint>

// Entry points of a Camera Link frame grabber's serial library, as the grabber makers
// publish them. The serial reference is an opaque, pointer-sized handle.
extern "C" {
typedef int32_t (*ClSerialInitFn)(uint32_t serialIndex, void** serialRef);
typedef int32_t (*ClSerialReadFn)(void* serialRef, char* buffer, uint32_t* numBytes,
                                  uint32_t timeoutMs);
typedef int32_t (*ClSerialWriteFn)(void* serialRef, char* buffer, uint32_t* numBytes,
                                   uint32_t timeoutMs);
typedef void (*ClSerialCloseFn)(void* serialRef);
}
