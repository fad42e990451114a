#pragma once
// A QPlainTextEdit that survives a paste from a clipboard that nobody owns.
//
// What it works around: Qt 6.4.0 to 6.4.2, Debian 12's Qt, crash in
// QWidgetTextControl::insertFromMimeData when a text box is given mime data that carries no
// format at all, which is what the X11 and Wayland clipboards give when no program owns the
// clipboard or the primary selection (at the start of a session, or once the program that
// copied has quit). It reads the first of the data's formats, to look for Markdown, without
// looking whether there is one. Ctrl+V, Shift+Insert and a middle click all come there; the
// context menu's Paste is disabled then. Reported as QTBUG-110070 (and to programs hit by it:
// qBittorrent #18317, FeatherPad #681); fixed in Qt 6.4.3 and 6.5.0, and Debian 13's 6.8.2
// has the fix. It can go once no supported system has a Qt older than 6.4.3.
//
// Only there, and only with Qt's Markdown reader built in, does it act: data with no format
// is then taken as nothing to paste. Elsewhere it is a plain QPlainTextEdit.
//
// UI thread only, as any widget.

#include <QPlainTextEdit>

class EmptyClipboardPasteEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Whether the running Qt has the fault.
    static bool Needed();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
