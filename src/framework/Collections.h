// Growable arrays with the framework's array API, kept in a std::vector. Indexes are INT_PTR; an index
// outside the array is a program fault and stops the program through FW_CHECK.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "FwCheck.h"
#include "FwObject.h"
#include "FwString.h"
#include "WinTypes.h"

// T is the stored type, ARG the type the adding and setting members take (T, const T& or T&).
template <typename T, typename ARG = const T&>
class CArray : public CObject {
    static_assert(!std::is_same_v<T, bool>, "use BOOL: a vector of bool has no element references");

public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_v.empty(); }

    // New elements are value-initialised (zero for numbers). The grow step is accepted and ignored.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        FW_CHECK(newSize >= 0, "CArray::SetSize: negative size");
        m_v.resize(static_cast<size_t>(newSize));
    }
    void RemoveAll() { m_v.clear(); }

    const T& GetAt(INT_PTR i) const { return m_v[Checked(i)]; }
    T& GetAt(INT_PTR i) { return m_v[Checked(i)]; }
    void SetAt(INT_PTR i, ARG element) { m_v[Checked(i)] = element; }
    T& ElementAt(INT_PTR i) { return m_v[Checked(i)]; }
    const T& ElementAt(INT_PTR i) const { return m_v[Checked(i)]; }
    const T& operator[](INT_PTR i) const { return m_v[Checked(i)]; }
    T& operator[](INT_PTR i) { return m_v[Checked(i)]; }
    // Null when the array is empty; valid until the size changes.
    T* GetData() { return m_v.empty() ? nullptr : m_v.data(); }
    const T* GetData() const { return m_v.empty() ? nullptr : m_v.data(); }

    // Grows the array to hold index i when needed.
    void SetAtGrow(INT_PTR i, ARG element)
    {
        FW_CHECK(i >= 0, "CArray::SetAtGrow: negative index");
        if (i >= GetSize()) {
            T copy(element);  // element may live in this array and move when it grows
            m_v.resize(static_cast<size_t>(i) + 1);
            m_v[static_cast<size_t>(i)] = std::move(copy);
        } else {
            m_v[static_cast<size_t>(i)] = element;
        }
    }
    // Index of the new element.
    INT_PTR Add(ARG element)
    {
        m_v.push_back(element);
        return GetSize() - 1;
    }
    // Index of the first appended element.
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR first = GetSize();
        if (&other == this) {
            const std::vector<T> copy(m_v);
            m_v.insert(m_v.end(), copy.begin(), copy.end());
        } else {
            m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
        }
        return first;
    }
    void Copy(const CArray& other)
    {
        if (&other != this) m_v = other.m_v;
    }
    // Inserts count copies before index; an index past the end grows the array first (new elements
    // value-initialised), as the framework's arrays always did.
    void InsertAt(INT_PTR index, ARG element, INT_PTR count = 1)
    {
        FW_CHECK(index >= 0 && count >= 0, "CArray::InsertAt: negative index or count");
        if (count == 0) return;
        T copy(element);
        if (index >= GetSize()) m_v.resize(static_cast<size_t>(index));
        m_v.insert(m_v.begin() + index, static_cast<size_t>(count), copy);
    }
    void InsertAt(INT_PTR startIndex, const CArray* other)
    {
        FW_CHECK(other && startIndex >= 0, "CArray::InsertAt: null array or negative index");
        const std::vector<T> copy(other->m_v);
        if (copy.empty()) return;
        if (startIndex >= GetSize()) m_v.resize(static_cast<size_t>(startIndex));
        m_v.insert(m_v.begin() + startIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        FW_CHECK(index >= 0 && count >= 0 && index + count <= GetSize(), "CArray::RemoveAt: range outside the array");
        m_v.erase(m_v.begin() + index, m_v.begin() + index + count);
    }

private:
    size_t Checked(INT_PTR i) const
    {
        FW_CHECK(i >= 0 && i < GetSize(), "CArray: index outside the array");
        return static_cast<size_t>(i);
    }

    std::vector<T> m_v;
};

class CStringArray : public CArray<CString, const CString&> {};
class CPtrArray : public CArray<void*, void*> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
