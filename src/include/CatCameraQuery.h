// What the shot and plan texts ask of the observation controller about its cameras. The controller
// implements it; the texts are read and written with or without one (null: the camera-dependent keys are
// left out).
#pragma once

#include "CcdRecords.h"

class CCatCameraQuery {
public:
    virtual ~CCatCameraQuery() = default;
    // Nonzero when camera (0 main, 1 sub) has a filter wheel.
    virtual int CcdIsFilterInstalled(int camera) = 0;
    // Copies the stored camera information of camera.
    virtual void CcdGetCameraInfo(CCcdCamera* out, int camera) = 0;
    // The active camera (0 main, 1 sub).
    virtual int CcdGetActive() = 0;
    // Copies the stored filter-wheel record of camera; returns 1.
    virtual int CcdGetFturretInfo(CCcdFturret* out, int camera) = 0;
};

// The largest centred read-out level (1..4: 256, 512, 1024, 2048 pixels square) of a camera that reads
// centred windows at all.
constexpr int kCcdCenterReadMax = 4;

// Whether the camera reads centred windows, and the largest level it allows (0 when it reads none).
inline int CcdCenterReadLimit(const CCcdCamera& camera) { return camera.m_bNilInterface ? kCcdCenterReadMax : 0; }
