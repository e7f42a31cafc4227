// The level bar: a toolbar whose fifth item is the two-thumb slider on which the display levels of the
// active image are shown and dragged. Positions run 0..150: the image's data minimum stands at 25 and its
// maximum at 125, so a position p is p - 25 percent of the data range. The image document shows its levels
// here (SetLevels, SetDocument); moving a thumb, or a keyboard step of the image view, sends the new
// percentage to the document's first view.
#pragma once

#include "ToolBar.h"

class CDocument;
class CFrameWnd;

class CLevelBar : public CToolBar {
public:
    enum : UINT { IDR_LEVELBAR = 1109, ID_SLIDER = 22885 };
    static constexpr int kSliderWidth = 240;
    static constexpr int kMaxPosition = 150;

    CLevelBar() = default;

    BOOL Create(CFrameWnd* frame);
    // Data range a..b, lower and upper level; both thumbs go to 0 when the range is empty.
    void SetLevels(double dataMin, double dataMax, double lower, double upper);
    void SetDocument(CDocument* doc) { m_pDocument = doc; }
    CDocument* GetDocument() const { return m_pDocument; }
    // The slider's position of a level.
    static int LevelPosition(double dataMin, double dataMax, double level);

    // Keyboard steps of 5 positions, refused when the thumbs would come within 10 of each other or leave
    // the slider.
    void StepLowerUp();
    void StepLowerDown();
    void StepUpperUp();
    void StepUpperDown();

    int GetLowerPosition() const { return m_nLower; }
    int GetUpperPosition() const { return m_nUpper; }
    CWnd* GetSlider() { return &m_wndSlider; }

    afx_msg LRESULT OnThumb1(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnThumb2(WPARAM wParam, LPARAM lParam);

protected:
    // which: 1 lower level, 0 upper level; nothing once the document is closed.
    void SendLevelPercent(int which, int percent);
    void ReadPositions();
    DECLARE_MESSAGE_MAP()

private:
    CWnd m_wndSlider;
    int m_nLower = 0;
    int m_nUpper = 0;
    CDocument* m_pDocument = nullptr;
};
