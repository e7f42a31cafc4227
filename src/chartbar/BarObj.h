// The chart's object toolbar: the star limit steps, the layer switches and the centring of the camera and
// mosaic fields. Its fourteen layer flags tick the switches; the chart bar writes them on every idle pass.
#pragma once

#include "VelToolBar.h"

class CCmdUI;
class CFrameWnd;

class CBarObj : public CVelToolBar {
    DECLARE_DYNAMIC(CBarObj)
public:
    enum : UINT { IDR_BAROBJ = 2406, IDS_TITLE = 2434 };
    // The layers, in the order of their flags.
    enum Layer {
        DAYLIGHT, CONS_LINE, CONS_PICT, CONS_NAME, STAR_NAME, PLANET_NAME, NEBULA, NEBULA_NAME, MILKY_WAY,
        HRZ_GRID, EQT_GRID, VIEW_CIRCLE, PHOTO_FIELD, MOSAIC_FIELD, LAYER_COUNT
    };

    CBarObj() = default;
    ~CBarObj() override = default;

    BOOL Create(CFrameWnd* frame);

    void SetDayLight(int on) { m_nLayer[DAYLIGHT] = on; }
    void SetConstellationLine(int on) { m_nLayer[CONS_LINE] = on; }
    void SetConstellationPict(int on) { m_nLayer[CONS_PICT] = on; }
    void SetConstellationName(int on) { m_nLayer[CONS_NAME] = on; }
    void SetStarName(int on) { m_nLayer[STAR_NAME] = on; }
    void SetPlanetName(int on) { m_nLayer[PLANET_NAME] = on; }
    void SetNebula(int on) { m_nLayer[NEBULA] = on; }
    void SetNebulaName(int on) { m_nLayer[NEBULA_NAME] = on; }
    void SetMilkyWay(int on) { m_nLayer[MILKY_WAY] = on; }
    void SetHRZGrid(int on) { m_nLayer[HRZ_GRID] = on; }
    void SetEQTGrid(int on) { m_nLayer[EQT_GRID] = on; }
    void SetViewCircle(int on) { m_nLayer[VIEW_CIRCLE] = on; }
    void SetPhotoField(int on) { m_nLayer[PHOTO_FIELD] = on; }
    void SetMosaicField(int on) { m_nLayer[MOSAIC_FIELD] = on; }
    int GetLayer(Layer layer) const { return m_nLayer[layer]; }
    // The layer a switch's command id ticks; LAYER_COUNT for another id.
    static Layer LayerOfCommand(UINT id);

    int m_nEnable = 1;

protected:
    afx_msg void OnObjMag(CCmdUI* ui);
    afx_msg void OnObjShow(CCmdUI* ui);
    afx_msg void OnObjCenterPhotofield(CCmdUI* ui);
    afx_msg void OnObjCenterMosaicfield(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    int m_nLayer[LAYER_COUNT] = {};
};
