/*
 * Keeps a process-wide map from class name to class record, filled by the static registrations in
 * the IMPLEMENT macros and read by FromName under the same mutex. Creating by name is that lookup
 * followed by the record's creator function. IsDerivedFrom follows the base links, while
 * AfxIsKindOf runs the record's dynamic_cast test, so the two can differ for a record without a
 * base.
 */
#include "RuntimeClass.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*> byName;
};

Registry& Classes()
{
    // Built on the first call, so registration works in whatever order static initialisers run;
    // never deleted, so it outlasts static destructors.
    static auto* registry = new Registry;  // used from static initialisers of every library
    return *registry;
}

}  // namespace

FW_IMPLEMENT_RUNTIMECLASS(CObject, nullptr, nullptr)

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

bool fw::RegisterRuntimeClass(const CRuntimeClass* cls)
{
    if (!cls || !cls->m_lpszClassName) return false;
    Registry& r = Classes();
    std::lock_guard<std::mutex> lock(r.mutex);
    // emplace keeps the first record when a name comes twice.
    r.byName.emplace(cls->m_lpszClassName, cls);
    return true;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(LPCSTR className)
{
    if (!className) return nullptr;
    Registry& r = Classes();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(className);
    return it == r.byName.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className)
{
    const CRuntimeClass* cls = FromName(className);
    return cls ? cls->CreateObject() : nullptr;
}

BOOL AfxIsKindOf(const CObject* object, const CRuntimeClass* cls)
{
    return object && cls && cls->m_pfnIsInstance && cls->m_pfnIsInstance(object) ? TRUE : FALSE;
}
