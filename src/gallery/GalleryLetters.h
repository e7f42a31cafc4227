// The letters of a window's labels and groups typed as an observer types them (Alt, the letter): each must
// put the focus in the control it names, the next one of the tab order after it; a letter several controls
// share reaches it in turn. The faults name the letter, its text and both controls.
#pragma once

#include <QStringList>

class QWidget;

// typed counts the letters typed.
QStringList GalleryLetterFaults(QWidget* window, int* typed);
