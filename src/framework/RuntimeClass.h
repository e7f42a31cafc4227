// Runtime classes: a record per class with its name, its base and how to create one, so the document
// template can create documents, frames and views by class, and code can ask IsKindOf. Kinship is the
// C++ type itself (dynamic_cast), so a class in between that declares nothing still counts.
#pragma once

#include "WinTypes.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    CObject* (*m_pfnCreateObject)();                // null for classes that cannot be created by class
    bool (*m_pfnIsInstance)(const CObject* object);  // the object is of this class or derived from it
    const CRuntimeClass* m_pBaseClass;               // null at the root

    // A new object of the class, or null when the class cannot be created that way.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    // A class registered by IMPLEMENT_DYNAMIC / IMPLEMENT_DYNCREATE, by name; null when unknown.
    static const CRuntimeClass* FromName(LPCSTR className);
    static CObject* CreateObject(LPCSTR className);
};

// TRUE when object is of the class or derived from it; FALSE for null.
BOOL AfxIsKindOf(const CObject* object, const CRuntimeClass* cls);

namespace fw {
bool RegisterRuntimeClass(const CRuntimeClass* cls);
}

#define RUNTIME_CLASS(className) (const_cast<CRuntimeClass*>(&className::class##className))

#define DECLARE_DYNAMIC(className)               \
public:                                          \
    static const CRuntimeClass class##className; \
    CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(className); }

#define DECLARE_DYNCREATE(className) \
    DECLARE_DYNAMIC(className)       \
    static CObject* CreateObject();

#define FW_IMPLEMENT_RUNTIMECLASS(className, baseClassRecord, creator)                                      \
    const CRuntimeClass className::class##className = {                                                  \
        #className, creator,                                                                             \
        [](const CObject* o) -> bool { return dynamic_cast<const className*>(o) != nullptr; },          \
        baseClassRecord};                                                                                \
    [[maybe_unused]] static const bool fw_registered_##className = ::fw::RegisterRuntimeClass(&className::class##className);

#define IMPLEMENT_DYNAMIC(className, baseClassName) \
    FW_IMPLEMENT_RUNTIMECLASS(className, RUNTIME_CLASS(baseClassName), nullptr)

#define IMPLEMENT_DYNCREATE(className, baseClassName)              \
    CObject* className::CreateObject() { return new className; } \
    FW_IMPLEMENT_RUNTIMECLASS(className, RUNTIME_CLASS(baseClassName), &className::CreateObject)

// A record without a base, for a class whose kinship is asked only through IsKindOf.
#define FW_IMPLEMENT_DYNAMIC_ROOT(className) FW_IMPLEMENT_RUNTIMECLASS(className, nullptr, nullptr)

#include "FwObject.h"
