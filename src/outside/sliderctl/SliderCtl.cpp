/*
 * Puts a handle-based C interface on top of Qt widgets for sliders, direction buttons and
 * arrangement boxes. CustomRegister ties window class names to factories that build the widgets;
 * the other functions take a window handle, find the widget behind it and pass the call on. No
 * state is kept here: range, positions and the selected cell live in the widgets. When the handle
 * leads to no widget of the expected type, setters do nothing and getters return 0.
 */
#include "SliderCtl.h"

#include "ArrangeBoxWidget.h"
#include "CustomSliderWidget.h"
#include "DirectionButtonWidget.h"
#include "OwnerDraw.h"

namespace {

// The order of the tests matters: the handle is a pointer that GetWidget is called through, so
// null and dead windows are ruled out first. The dynamic_cast then turns a widget of another type
// into null, which the callers check.
CustomSliderWidget* SliderOf(HWND hwnd)
{
    return hwnd && ::IsWindow(hwnd) ? dynamic_cast<CustomSliderWidget*>(hwnd->GetWidget()) : nullptr;
}

// repaint draws before it returns; with now at 0 this layer requests no paint itself.
void Redraw(QWidget* w, BOOL now)
{
    if (now) w->repaint();
}

}  // namespace

void CustomRegister(HINSTANCE)
{
    auto slider = [](CustomSliderWidget::Kind kind) {
        // kind is captured by value because the factory runs after slider() has returned, when a
        // reference to its parameter would dangle.
        return [kind](QWidget* parent) -> QWidget* { return new CustomSliderWidget(parent, kind); };
    };
    AfxRegisterControlClass("CustomSlider", slider(CustomSliderWidget::Plain));
    AfxRegisterControlClass("CustomFocusSlider", slider(CustomSliderWidget::Focus));
    AfxRegisterControlClass("CustomAGSlider", slider(CustomSliderWidget::AutoGuide));
    AfxRegisterControlClass("CustomAGBarSlider", slider(CustomSliderWidget::AutoGuideBar));
    AfxRegisterControlClass("CustomDirectionButton", [](QWidget* parent) -> QWidget* {
        return new DirectionButtonWidget(parent);
    });
    AfxRegisterControlClass("CustomArrangeBox", [](QWidget* parent) -> QWidget* { return new ArrangeBoxWidget(parent); });
}

void CustomSetSliderRange(HWND slider, int minimum, int maximum, BOOL redraw)
{
    if (auto* s = SliderOf(slider)) {
        s->SetRange(minimum, maximum);
        Redraw(s, redraw);
    }
}

void CustomSetSliderPos1(HWND slider, int position, BOOL redraw)
{
    if (auto* s = SliderOf(slider)) {
        s->SetPos(1, position);
        Redraw(s, redraw);
    }
}

void CustomSetSliderPos2(HWND slider, int position, BOOL redraw)
{
    if (auto* s = SliderOf(slider)) {
        s->SetPos(2, position);
        Redraw(s, redraw);
    }
}

int CustomGetSliderPos1(HWND slider)
{
    auto* s = SliderOf(slider);
    // 0 can also be a real position, so a caller cannot tell a wrong handle from a thumb standing
    // at 0.
    return s ? s->Pos(1) : 0;
}

int CustomGetSliderPos2(HWND slider)
{
    auto* s = SliderOf(slider);
    return s ? s->Pos(2) : 0;
}

void CustomSetSliderScale(HWND slider, int step, BOOL redraw)
{
    if (auto* s = SliderOf(slider)) {
        s->SetScaleStep(step);
        Redraw(s, redraw);
    }
}

void CustomShowSliderScale(HWND slider, BOOL show, BOOL redraw)
{
    if (auto* s = SliderOf(slider)) {
        s->ShowScale(show != FALSE);
        Redraw(s, redraw);
    }
}

void CustomShowSlider1(HWND slider, BOOL show, int flag)
{
    if (auto* s = SliderOf(slider)) {
        s->ShowThumb(1, show != FALSE);
        Redraw(s, flag != 0);
    }
}

void CustomShowSlider2(HWND slider, BOOL show, int flag)
{
    if (auto* s = SliderOf(slider)) {
        s->ShowThumb(2, show != FALSE);
        Redraw(s, flag != 0);
    }
}

// The prefixed sets address the same slider through the window classes of their windows.
#define SLIDER_SET(prefix)                                                                                    \
    void prefix##CustomSetSliderRange(HWND s, int a, int b, BOOL r) { CustomSetSliderRange(s, a, b, r); }     \
    void prefix##CustomSetSliderPos1(HWND s, int p, BOOL r) { CustomSetSliderPos1(s, p, r); }                 \
    void prefix##CustomSetSliderPos2(HWND s, int p, BOOL r) { CustomSetSliderPos2(s, p, r); }                 \
    int prefix##CustomGetSliderPos1(HWND s) { return CustomGetSliderPos1(s); }                                \
    int prefix##CustomGetSliderPos2(HWND s) { return CustomGetSliderPos2(s); }                                \
    void prefix##CustomSetSliderScale(HWND s, int step, BOOL r) { CustomSetSliderScale(s, step, r); }         \
    void prefix##CustomShowSliderScale(HWND s, BOOL show, BOOL r) { CustomShowSliderScale(s, show, r); }

// Each expansion defines seven complete functions, so no semicolon follows.
// FocusCustomSetSliderPos1, for example, only calls CustomSetSliderPos1, and a change to the plain
// function reaches the three prefixed sets too. The functions that show or hide a thumb have no
// prefixed form.
SLIDER_SET(Focus)
SLIDER_SET(AG)
SLIDER_SET(AGBar)

int CustomGetArrangeBoxPos(HWND box)
{
    auto* b = box && ::IsWindow(box) ? dynamic_cast<ArrangeBoxWidget*>(box->GetWidget()) : nullptr;
    // The 0 returned for a wrong handle is also the number of the top left cell.
    return b ? b->Pos() : 0;
}

void CustomSetArrangeBoxPos(HWND box, int position)
{
    if (auto* b = box && ::IsWindow(box) ? dynamic_cast<ArrangeBoxWidget*>(box->GetWidget()) : nullptr)
        b->SetPos(position);
}
