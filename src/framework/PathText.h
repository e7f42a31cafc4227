// Rows and boxes that name a file by its path: shown to fit their room with the file name whole and the
// folder elided in its middle (the whole path is their tooltip).
#pragma once

#include <QFontMetrics>
#include <QString>

// A path of the file system as a list or a box shows it: "/...", "~/...", "C:\...", "\\server\...".
bool AfxIsFilePath(const QString& text);
// The index where a path's file name (with whatever follows it, a read-parameter tag) begins; 0 when the
// text has no folder.
int AfxFileNameStart(const QString& text);
// The text to show in width pixels: itself when it fits; else its folder elided in the middle before the
// whole file name; a file name too long even alone elided in its own middle.
QString AfxElidePath(const QString& text, const QFontMetrics& fm, int width);

class QComboBox;
class QListWidget;

// A list whose rows name files by their paths shows each row to fit the list's width, without scrolling
// sideways; other rows are drawn as before. Owner-drawn lists draw their rows themselves.
void AfxShowPathRowsWhole(QListWidget* list);
// A box (not editable) whose choice names a file by its path shows the choice to fit the box.
void AfxShowPathChoiceWhole(QComboBox* box);
