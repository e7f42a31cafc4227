// Shared step of the main frame tests: handing out the queued events and the deferred deletions.
#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace shelltest {

inline void Deliver()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace shelltest
