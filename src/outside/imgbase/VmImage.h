// The image's pixel store and the store settings.
// The store is one contiguous block in memory (no paging). Addresses stay valid until the image is
// reallocated (Empty, AllocImage, Create, ChangeSize, ChangePlanes, ChangeBits, Swap, CopyImage into it).
// Lock and unlock calls are accepted for the callers' sake and do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "WinTypes.h"

class CVmImage {
public:
    // Released large stores kept for the next ones (the latest released, within 512 MB in all).
    static constexpr int kKeptStores = 32;

    CVmImage() = default;
    ~CVmImage();
    CVmImage(const CVmImage&) = delete;
    CVmImage& operator=(const CVmImage&) = delete;

    // Address of the byte at offset (bytes from the start of the store). The two flag arguments (read-only
    // or write, lock) are accepted and ignored: every address is readable and writable. When handle is not
    // null it receives a token for Unlock. Null when the offset lies outside the store.
    void* GetImageAdr(std::int64_t offset, int a, int b, void** handle) const;
    // Address of sample (x, y, plane): byte offset ((plane * height + y) * width + x) * bytes per sample.
    // Null outside the grid.
    void* GetImageAdr(int x, int y, int plane, int a, int b, void** handle) const;
    int Unlock(void* handle) const;
    void UnlockAll() const;

    // Store management, used by CImage.
    // A new zero-filled block for the grid; the old block is released only on success. 0 when the size is
    // not positive, overflows or the memory cannot be had. zero false leaves a reused large block as it
    // was, for a caller that writes every sample.
    int Alloc(int width, int height, int planes, int bytesPerSample, bool zero = true);
    void Free();
    void Swap(CVmImage& other) noexcept;
    // Bytes needed for a grid, or -1 when a dimension is not positive or the product overflows.
    static std::int64_t SizeFor(std::int64_t width, std::int64_t height, std::int64_t planes,
                                std::int64_t bytesPerSample);

    BYTE* GetData() const { return m_pData; }
    std::int64_t GetSize() const { return m_nSize; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetPlanes() const { return m_nPlanes; }
    int GetBytesPerSample() const { return m_nBytes; }

private:
    void* m_pBlock = nullptr;  // as allocated; m_pData is the 64-byte aligned start inside it
    std::int64_t m_nMapped = 0;  // bytes mapped for a large store, 0 for one on the heap
    BYTE* m_pData = nullptr;
    std::int64_t m_nSize = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPlanes = 0;
    int m_nBytes = 0;
};

// Settings of the store as the settings dialog shows them. Kept for the dialog; they have no effect on
// the in-memory store.
struct VMSTATUS {
    DWORD dwBlockSize;      // KB: 128, 256, 512 or 1024
    DWORD dwMemoryRatio;    // % of memory the store may use: 50..90
    DWORD dwSystemReserve;  // MB kept free for the system: 20..50
    DWORD dwReserved;       // kept as stored
    DWORD dwMaxDiskSize;    // MB
    char szSwapDrive[8];    // first character: the drive letter
};

class CVmManager {
public:
    // Bytes in the swap file: always 0, the store does not page.
    static std::int64_t GetCurrentSwapSize();
    // The stored settings, the defaults for any value not stored. Nonzero on success.
    static int GetVmStatus(VMSTATUS* status);
    static int WriteVmStatus(const VMSTATUS* status);
    static int GetVmStatusDefault(VMSTATUS* status);
};
