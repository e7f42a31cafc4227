/*
 * Passes an event to the observer first and then to the controller's sound object, so the observer
 * is told even without a controller.
 */
#include "GuideSound.h"

#include <utility>

#include "Cat.h"

namespace {
std::function<void(int)>& Observer()
{
    static std::function<void(int)> observer;
    return observer;
}
}  // namespace

void GuidePlaySound(CCat* cat, int event)
{
    if (Observer()) Observer()(event);
    if (cat) cat->GetSound().Play(event, 0, 0);
}

void SetGuideSoundObserver(std::function<void(int)> observer) { Observer() = std::move(observer); }
