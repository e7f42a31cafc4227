// Root of the framework's object classes. Every object knows its runtime class (RuntimeClass.h): the
// record of the nearest class that declares one.
#pragma once

#include "RuntimeClass.h"

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const;
    // TRUE when this object is of the class or derived from it.
    BOOL IsKindOf(const CRuntimeClass* cls) const { return AfxIsKindOf(this, cls); }

    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
