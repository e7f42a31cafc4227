// What the line-profile and 3-D surface windows share: a modeless window of the main frame that shows a
// graph of one document's image, follows that document (Hide when it closes, ImageReplaced when its image
// was replaced or changed) and hides on its close box and Esc.
#pragma once

#include "PicDialog.h"

class CScrollBar;

class CGraphWindow : public CPicDialog {
public:
    CGraphWindow(UINT templateId, CWnd* parent);

    // Hides the window when it shows doc (the document goes); the image is forgotten.
    void Hide(CDocument* doc);
    BOOL IsShow(CDocument* doc);
    // doc's image was replaced or changed: the graph is calculated again from image (the document's image
    // now); a null image hides the window as Hide does.
    void ImageReplaced(CDocument* doc, CVelImage* image);
    CDocument* GetShownDocument() const { return m_pDoc; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // The close box and Esc hide the window; it stays bound to its document until Hide or the next Show.
    void OnCancel() override { ShowWindow(SW_HIDE); }
    // Shows the window for doc and image, its caption "title [ document ]".
    void Retarget(CDocument* doc, CVelImage* image);
    // Writes the members into the controls without the change handlers reading them back.
    void Refresh();
    // The new position of a scroll bar after a scroll message (line and page steps a fifth of the range);
    // -1 when it did not move. The scroll box is moved.
    static int ScrollTo(CScrollBar* bar, UINT code, UINT pos, int current);

    virtual void UpdateGraph() = 0;
    virtual void ForgetImage() = 0;

    bool m_bInUpdate = false;

private:
    CString m_strWindowTitle;
};
