// The file readers take a path, so each fuzz input goes into one memory-backed file made once per process
// and named through /proc/self/fd: no file is created per input and nothing reaches a disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Puts the input into the scratch file; its path, or null when the input could not be written whole.
inline const char* FuzzScratchFile(const std::uint8_t* data, std::size_t size)
{
    static int fd = -1;
    static std::string path;
    if (fd < 0) {
        fd = ::memfd_create("skydeck_fuzz", MFD_CLOEXEC);
        if (fd < 0) std::abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    if (::ftruncate(fd, 0) != 0) return nullptr;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return nullptr;
        done += static_cast<std::size_t>(n);
    }
    return path.c_str();
}
