#include "VmImage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr std::uintptr_t kAlignment = 64;

// Largest block we ask for: keeps every byte offset and size arithmetic of the callers in range.
constexpr std::int64_t kMaxBlockBytes = std::int64_t(1) << 46;

}  // namespace

CVmImage::~CVmImage()
{
    Free();
}

std::int64_t CVmImage::SizeFor(std::int64_t width, std::int64_t height, std::int64_t planes,
                               std::int64_t bytesPerSample)
{
    if (width <= 0 || height <= 0 || planes <= 0 || bytesPerSample <= 0) return -1;
    std::int64_t size = 0;
    if (__builtin_mul_overflow(width, height, &size)) return -1;
    if (__builtin_mul_overflow(size, planes, &size)) return -1;
    if (__builtin_mul_overflow(size, bytesPerSample, &size)) return -1;
    if (size > kMaxBlockBytes) return -1;
    return size;
}

int CVmImage::Alloc(int width, int height, int planes, int bytesPerSample)
{
    const std::int64_t size = SizeFor(width, height, planes, bytesPerSample);
    if (size < 0) return 0;
    // calloc hands out large blocks as fresh zero pages without touching them.
    void* block = std::calloc(static_cast<size_t>(size) + kAlignment, 1);
    if (!block) return 0;
    Free();
    m_pBlock = block;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    m_pData = reinterpret_cast<BYTE*>((start + kAlignment - 1) & ~(kAlignment - 1));
    m_nSize = size;
    m_nWidth = width;
    m_nHeight = height;
    m_nPlanes = planes;
    m_nBytes = bytesPerSample;
    return 1;
}

void CVmImage::Free()
{
    if (m_pBlock) {
#ifndef NDEBUG
        // A caller still writing through an old address now spoils a recognisable pattern.
        std::memset(m_pData, 0xDD, static_cast<size_t>(m_nSize));
#endif
        std::free(m_pBlock);
    }
    m_pBlock = nullptr;
    m_pData = nullptr;
    m_nSize = 0;
    m_nWidth = m_nHeight = m_nPlanes = m_nBytes = 0;
}

void CVmImage::Swap(CVmImage& other) noexcept
{
    std::swap(m_pBlock, other.m_pBlock);
    std::swap(m_pData, other.m_pData);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nWidth, other.m_nWidth);
    std::swap(m_nHeight, other.m_nHeight);
    std::swap(m_nPlanes, other.m_nPlanes);
    std::swap(m_nBytes, other.m_nBytes);
}

void* CVmImage::GetImageAdr(std::int64_t offset, int, int, void** handle) const
{
    void* address = (m_pData && offset >= 0 && offset < m_nSize) ? m_pData + offset : nullptr;
    if (handle) *handle = address;
    return address;
}

void* CVmImage::GetImageAdr(int x, int y, int plane, int a, int b, void** handle) const
{
    if (x < 0 || y < 0 || plane < 0 || x >= m_nWidth || y >= m_nHeight || plane >= m_nPlanes) {
        if (handle) *handle = nullptr;
        return nullptr;
    }
    const std::int64_t offset =
        ((std::int64_t(plane) * m_nHeight + y) * m_nWidth + x) * std::int64_t(m_nBytes);
    return GetImageAdr(offset, a, b, handle);
}

int CVmImage::Unlock(void*) const
{
    return 1;
}

void CVmImage::UnlockAll() const {}
