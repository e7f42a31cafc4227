/*
 * Shows the state of the object toolbar from its own flags, without asking the chart. A button's
 * command id is turned into a layer, and that layer's flag decides the tick. The same flags also
 * decide whether the camera and mosaic fields can be centred, and m_nEnable switches the whole set
 * on or off.
 */
#include "BarObj.h"

#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "MDIFrame.h"

IMPLEMENT_DYNAMIC(CBarObj, CVelToolBar)

BEGIN_MESSAGE_MAP(CBarObj, CVelToolBar)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_OBJ_MAG_UP, OnObjMag)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_OBJ_MAG_DOWN, OnObjMag)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CORVEL_SHOW_DAYLIGHT, ID_CORVEL_SHOW_PHOTOFIELD, OnObjShow)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_SHOW_MOSAICFIELD, OnObjShow)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_CENTER_PHOTOFIELD, OnObjCenterPhotofield)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_CENTER_MOSAICFIELD, OnObjCenterMosaicfield)
END_MESSAGE_MAP()

BOOL CBarObj::Create(CFrameWnd* frame) { return CreateFrameBar(frame, IDR_BAROBJ, IDS_TITLE); }

// The ids are mapped one by one, so the order of the flags need not follow the order of the
// command ids.
CBarObj::Layer CBarObj::LayerOfCommand(UINT id)
{
    switch (id) {
    case ID_CORVEL_SHOW_DAYLIGHT: return DAYLIGHT;
    case ID_CORVEL_SHOW_CONSLINE: return CONS_LINE;
    case ID_CORVEL_SHOW_CONSPICT: return CONS_PICT;
    case ID_CORVEL_SHOW_CONSNAME: return CONS_NAME;
    case ID_CORVEL_SHOW_STARNAME: return STAR_NAME;
    case ID_CORVEL_SHOW_PLANETNAME: return PLANET_NAME;
    case ID_CORVEL_SHOW_NEBULA: return NEBULA;
    case ID_CORVEL_SHOW_NEBULANAME: return NEBULA_NAME;
    case ID_CORVEL_SHOW_MILKYWAY: return MILKY_WAY;
    case ID_CORVEL_SHOW_HRZGRID: return HRZ_GRID;
    case ID_CORVEL_SHOW_EQTGRID: return EQT_GRID;
    case ID_CORVEL_SHOW_VIEWCIRCLE: return VIEW_CIRCLE;
    case ID_CORVEL_SHOW_PHOTOFIELD: return PHOTO_FIELD;
    case ID_CORVEL_SHOW_MOSAICFIELD: return MOSAIC_FIELD;
    default: return LAYER_COUNT;
    }
}

void CBarObj::OnObjMag(CCmdUI* ui) { ui->Enable(m_nEnable); }

void CBarObj::OnObjShow(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    const Layer layer = LayerOfCommand(ui->m_nID);
    // LAYER_COUNT is one past the last flag, so it must be ruled out before the array is read.
    ui->SetCheck(layer != LAYER_COUNT && m_nLayer[layer] ? 1 : 0);
}

// A field can be centred only while its layer is shown.
void CBarObj::OnObjCenterPhotofield(CCmdUI* ui) { ui->Enable(m_nEnable && m_nLayer[PHOTO_FIELD]); }

void CBarObj::OnObjCenterMosaicfield(CCmdUI* ui) { ui->Enable(m_nEnable && m_nLayer[MOSAIC_FIELD]); }
