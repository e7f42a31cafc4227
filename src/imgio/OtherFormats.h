// Format classes the library exports for formats it has no reader or writer for; nothing creates them.
#pragma once

#include "FwObject.h"

class CGif : public CObject {
public:
    CGif() = default;
    ~CGif() override;
};

class CMutoh : public CObject {
public:
    CMutoh() = default;
    ~CMutoh() override;
};

class CRawImage : public CObject {
public:
    CRawImage() = default;
    ~CRawImage() override;
};
