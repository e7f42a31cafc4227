// The two-thumb slider behind the four slider window classes. Positions are ints clamped to the range; a
// drag or a key moves the thumb it holds and tells the notify target on every change of position (thumb 1
// with CUSTOM_SLIDER_THUMB1, thumb 2 with CUSTOM_SLIDER_THUMB2). Arrow keys move the focused thumb by 1,
// PageUp and PageDown by the scale step; Tab switches between the thumbs. The look follows
// "General"/"ColorScheme" (1 dark), read when the slider is made.
#pragma once

#include <QWidget>

class CustomSliderWidget : public QWidget {
public:
    enum Kind { Plain, Focus, AutoGuide, AutoGuideBar };
    explicit CustomSliderWidget(QWidget* parent = nullptr, Kind kind = Plain);

    Kind kind() const { return m_kind; }
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    // thumb 1 or 2; returns whether the position changed
    bool SetPos(int thumb, int position);
    int Pos(int thumb) const { return thumb == 2 ? m_pos2 : m_pos1; }
    void SetScaleStep(int step);
    void ShowScale(bool show);
    void ShowThumb(int thumb, bool show);
    bool IsThumbShown(int thumb) const { return thumb == 2 ? m_show2 : m_show1; }

    // The x coordinate of a position and the position nearest an x coordinate.
    int XOf(int position) const;
    int PosAt(int x) const;

    QSize sizeHint() const override { return QSize(240, 24); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab switches thumbs

private:
    // Moves a thumb as the user did and notifies when it moved.
    void UserMove(int thumb, int position);
    Kind m_kind;
    bool m_dark;
    int m_min = 0, m_max = 100;
    int m_pos1 = 0, m_pos2 = 0;
    int m_step = 10;
    bool m_scale = false;
    bool m_show1 = true, m_show2 = true;
    int m_drag = 0;     // the thumb being dragged, 0 none
    int m_focused = 1;  // the thumb keys move
};
