#pragma once
// TextBox: the Qt widget of a TMemo, a QPlainTextEdit whose lines wrap at words and break a
// word longer than a line anywhere, laid out in time that grows with the text's length, and
// whose pastes are bounded and hold no NUL. UI thread only; its owner deletes it.

#include "workarounds/EmptyClipboardPaste.h"

#include <QPlainTextDocumentLayout>

#include <functional>

class QTextBoundaryFinder;

// The document layout of a TextBox. It lays out a block as QPlainTextDocumentLayout does,
// line for line, and leaves every block to it but one that holds a word longer than
// LongWord characters: that block it lays out itself, with the same lines, since Qt's own
// layout would read to the end of the word again for each of its lines.
class TextBoxLayout : public QPlainTextDocumentLayout {
public:
    // A word at most this long is left to Qt, which reads at most that far past a line.
    static constexpr int LongWord = 64;

    // Lays out to the width of the viewport, as QPlainTextEdit has its document laid out.
    TextBoxLayout(QTextDocument* document, const QWidget* viewport);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    bool LayOutLongWords(const QTextBlock& block);
    void LayOut(const QTextBlock& block, QTextBoundaryFinder& breaks);
    void LineCountChanged();

    const QWidget* const viewport_;
    int blockCount_;  // the block count QPlainTextDocumentLayout last saw
    bool sizeSignalled_ = false, sizeChangedAgain_ = false;
};

class TextBox : public EmptyClipboardPasteEdit {
public:
    // A paste of more characters is refused: well under a second's work for Qt, whatever the
    // text's shape (docs/reliability.md has the figures).
    static constexpr qsizetype MaxPaste = 100000;

    TextBox();

    // Told, with a message for the person, that a paste was refused (too large, or no memory
    // for it); the text box is as it was.
    std::function<void(const QString& message)> OnPasteRefused;

protected:
    // Qt's own context menu, laid out in the desktop's direction, whatever the form's.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    // The data's plain text, without its NUL characters; nothing if it has none.
    void insertFromMimeData(const QMimeData* source) override;

private:
    void Refuse(const QString& message);
};
