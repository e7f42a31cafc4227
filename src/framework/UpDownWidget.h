// The up-down (spin) control of dialog templates: a promoted widget in .ui files (class CUpDownWidget,
// header UpDownWidget.h). It keeps a range and a position like the Windows control: the default range is
// minimum 100, maximum 0, and the up arrow moves toward the maximum, so with the default range it steps
// by -1. Before every step it sends UDN_DELTAPOS to its parent window (also at a limit); a nonzero result
// cancels the step. Then the position moves within the range (or wraps), the buddy edit shows the new
// position when asked to, and WM_VSCROLL (WM_HSCROLL when horizontal) reports SB_THUMBPOSITION.
//
// Template properties (as dynamic properties, stdset="0", or through the setters below): minimum, maximum,
// value, buddy (the buddy edit's control id), setBuddyInt (write positions into the buddy), arrowKeys
// (Up/Down in the buddy step), wrap, horizontal.
#pragma once

#include <QPointer>
#include <QWidget>

#include "WinTypes.h"

class QToolButton;

struct NMUPDOWN;

class CUpDownWidget : public QWidget {
public:
    explicit CUpDownWidget(QWidget* parent = nullptr);

    void SetRange32(int minimum, int maximum);
    void GetRange32(int& minimum, int& maximum) const;
    // Clamped to the range; returns the previous position. Never notifies.
    int SetPos(int pos);
    // With an integer buddy the position is read back from the buddy's text; *error when it is no number.
    int GetPos(bool* error = nullptr);
    void SetBuddy(QWidget* buddy);
    QWidget* Buddy();
    bool IsHorizontal() const { return m_horizontal; }

    // the template's setters
    void setMinimum(int v) { setProperty("minimum", v); }
    void setMaximum(int v) { setProperty("maximum", v); }
    void setValue(int v) { setProperty("value", v); }
    void setBuddy(int id) { setProperty("buddy", id); }
    void setSetBuddyInt(bool on) { setProperty("setBuddyInt", on); }
    void setArrowKeys(bool on) { setProperty("arrowKeys", on); }
    void setWrap(bool on) { setProperty("wrap", on); }
    void setHorizontal(bool on) { setProperty("horizontal", on); }

    // One press of an arrow (up: the up or right arrow), as the user makes it. false when the parent
    // cancelled the step.
    bool Step(bool up);
    // The end of a press: SB_ENDSCROLL to the parent.
    void EndStep();

    // As narrow as the Windows control, and as tall as a one-line edit beside it (vertical); two arrows
    // side by side at the height of a line when horizontal.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ApplyProperty(const QByteArray& name);
    void WriteBuddy();
    void SyncFromBuddy(bool* error);
    void Relayout();

    int m_min = 100;
    int m_max = 0;
    int m_pos = 0;
    int m_buddyId = 0;
    bool m_setBuddyInt = false;
    bool m_arrowKeys = false;
    bool m_wrap = false;
    bool m_horizontal = false;
    QPointer<QWidget> m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
};
