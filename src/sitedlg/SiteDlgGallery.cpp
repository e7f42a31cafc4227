// The site dialogs in the gallery: the site dialog and the city list once with the converted site data
// (drawn only when asked for with --site-data, and then failing when the data is missing) and once with the
// repository's own small list and no map data; the three small city dialogs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CityDialogs.h"
#include "DlgCity.h"
#include "DlgObs.h"
#include "FwPaths.h"
#include "Gallery.h"
#include "SiteData.h"
#include "TreeListCtrl.h"

namespace {

// The city list with the first folder open and its first city chosen, the focus on OK (as the dialog stands
// when the choice is about to be taken), so that the picture does not depend on which window was drawn before.
class CDlgCityShown : public CDlgCity {
protected:
    BOOL OnInitDialog() override
    {
        CDlgCity::OnInitDialog();
        CTreeCtrl* tree = Tree();
        if (HTREEITEM folder = tree->GetChildItem(tree->GetRootItem())) {
            tree->Expand(folder, TVE_EXPAND);
            HTREEITEM item = tree->GetChildItem(folder);
            tree->SelectItem(item ? item : folder);
        }
        if (CWnd* ok = GetDlgItem(IDOK)) {
            GotoDlgCtrl(ok);
            return FALSE;
        }
        return TRUE;
    }
};

bool UseData(bool withData, QTemporaryDir& empty)
{
    if (!withData) {
        SiteSetDataDir(empty.path().toStdString());
        return true;
    }
    if (!AfxGalleryAsked("site-data")) {
        AfxGallerySkip("drawn with the converted site data only when asked for with --site-data");
        return false;
    }
    SiteSetDataDir("");
    const QString dir = QString::fromStdString(SiteDataDir());
    if (!QFile::exists(dir + "/zones.png") || !QFile::exists(dir + "/data/coast.dat")) {
        AfxGalleryFail("the converted site data is missing from " + dir.toStdString());
        return false;
    }
    return true;
}

std::unique_ptr<CWnd> OpenObs(bool withData)
{
    QTemporaryDir empty;
    if (!UseData(withData, empty)) return nullptr;
    CDlgObs dialog;
    dialog.m_dLongitude = 139.767;
    dialog.m_dLatitude = 35.681;
    dialog.m_nAltitude = 40;
    dialog.m_dTimezone = 9.0;
    dialog.DoModal();
    SiteSetDataDir("");
    return nullptr;
}

std::unique_ptr<CWnd> OpenCity(bool withData)
{
    QTemporaryDir empty;
    if (!UseData(withData, empty)) return nullptr;
    const QString list = withData ? QString::fromStdString(AfxGetShareDir().str()) + "/velorr.obs"
                                  : QString(SITEDLG_SMALL_LIST);
    const QString copy = empty.filePath("velorr.obs");
    QFile::copy(list, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    CDlgCityShown dialog;
    dialog.m_strPath = CString(copy.toUtf8().constData());
    SiteFieldValues site;
    site.SetSite(139.767, 35.681, 40, 9.0, false);
    dialog.SetFields(site);
    dialog.DoModal();
    SiteSetDataDir("");
    return nullptr;
}

}  // namespace

AFX_GALLERY_WINDOW("sitedlg", CDlgObs::IDD, CDlgObs, AFX_GALLERY_ONE_LOOK, [] { return OpenObs(true); })
AFX_GALLERY_WINDOW("sitedlg", 13950, CDlgObs, AFX_GALLERY_ONE_LOOK, [] { return OpenObs(false); })
AFX_GALLERY_WINDOW("sitedlg", CDlgCity::IDD, CDlgCity, AFX_GALLERY_ONE_LOOK, [] { return OpenCity(true); })
AFX_GALLERY_WINDOW("sitedlg", 13951, CDlgCity, AFX_GALLERY_ONE_LOOK, [] { return OpenCity(false); })
AFX_GALLERY_DIALOG("sitedlg", CAddCty)
AFX_GALLERY_DIALOG("sitedlg", CEdtFld)
AFX_GALLERY_WINDOW("sitedlg", CEdtCty::IDD, CEdtCty, AFX_GALLERY_ONE_LOOK, [] {
    CEdtCty dialog;
    dialog.m_strName = "東京";
    dialog.m_Fields.SetSite(139.767, 35.681, 40, 9.0, false);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
