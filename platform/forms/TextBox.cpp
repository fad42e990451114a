#include "TextBox.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <climits>
#include <cmath>
#include <new>

// ---- TextBoxLayout
//
// Why a layout of our own: with WrapAtWordBoundaryOrAnywhere, Qt's line layout
// (QTextLine::layout_helper, Qt 6.4 to 6.8) first fits a line at words, reading on to the
// end of the word it is in, and only then sees that the word is wider than the line and lays
// the line out again breaking anywhere. A line inside a word of n characters reads on to the
// word's end, so laying out the whole word reads about n * n / (characters per line)
// characters: a pasted 100,000-character line took over a second, a million three minutes.
//
// Here a line that begins with a word of more than LongWord characters is first laid out
// breaking anywhere at twice its width. If that ends inside the word, the word is wider than
// two lines, less a glyph's overhang: Qt would fall back on breaking the line anywhere, and
// the line is laid out so at once. Otherwise the word fits in two lines, and Qt's own way
// reads no further than them and the next word. Every line is the one Qt would lay out, and
// each costs a few lines' reading.

namespace {

bool BreakableSpace(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// Where the word that a line starting at `from` begins with ends, as Qt's line layout sees
// words: spaces first, then up to a breakable space or a place where a line may break; at
// most `limit`. Space alone up to `limit` counts as no word, since Qt's layout reads no
// further than the spaces that fit.
int WordEnd(const QString& text, QTextBoundaryFinder& breaks, int from, int limit)
{
    int i = from;
    while (i < limit && BreakableSpace(text[i]))
        ++i;
    if (i == limit)
        return from;
    for (++i; i < limit; ++i) {
        if (BreakableSpace(text[i]))
            return i;
        breaks.setPosition(i);
        if (breaks.isAtBoundary())
            return i;
    }
    return limit;
}

}  // namespace

TextBoxLayout::TextBoxLayout(QTextDocument* document, const QWidget* viewport)
    : QPlainTextDocumentLayout(document), viewport_(viewport), blockCount_(document->blockCount())
{
}

QRectF TextBoxLayout::blockBoundingRect(const QTextBlock& block) const
{
    // Laid out on demand, as QPlainTextDocumentLayout does: a block with a long word here.
    if (block.isValid() && block.layout()->lineCount() == 0)
        const_cast<TextBoxLayout*>(this)->LayOutLongWords(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

// A change within one block is laid out at once by QPlainTextDocumentLayout, which this
// does for a block with a long word, and then tells the views as it would; every other
// change it leaves to it.
void TextBoxLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* document = this->document();
    const QTextBlock block = document->blockCount() == blockCount_ ? document->findBlock(from) : QTextBlock();
    if (block.isValid() && block.length() > LongWord &&
        block == document->findBlock(qMax(0, from + charsRemoved + charsAdded - 1))) {
        const qreal height = blockBoundingRect(block).height();
        if (LayOutLongWords(block)) {
            if (blockBoundingRect(block).height() == height)
                emit updateBlock(block);
            else
                emit update(QRectF(0., -document->documentMargin(), 1000000000., 1000000000.));
            return;
        }
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    blockCount_ = document->blockCount();
}

// Lays out a block that holds a word longer than LongWord characters, wrapped at words and
// anywhere; leaves any other block, and other wrap modes, to QPlainTextDocumentLayout.
bool TextBoxLayout::LayOutLongWords(const QTextBlock& block)
{
    const QTextOption option = document()->defaultTextOption();
    if (block.length() <= LongWord || option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere ||
        (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators))
        return false;
    const QString text = block.text();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (qsizetype last = 0;;) {
        qsizetype next = breaks.toNextBoundary();
        if (next == -1)
            next = text.size();
        if (next - last > LongWord) {
            LayOut(block, breaks);
            return true;
        }
        if (next == text.size())
            return false;
        last = next;
    }
}

// As QPlainTextDocumentLayout lays out a block, but for how each line is fitted (above).
void TextBoxLayout::LayOut(const QTextBlock& block, QTextBoundaryFinder& breaks)
{
    QTextDocument* document = this->document();
    const qreal margin = document->documentMargin();
    qreal width = viewport_->width();
    if (width <= 0)
        width = qreal(INT_MAX);
    width -= 2 * margin;
    const QString text = block.text();
    const int length = int(text.size());
    const QTextOption atWords = document->defaultTextOption();
    QTextOption anywhere = atWords;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);

    QTextLayout* layout = block.layout();
    layout->setTextOption(atWords);
    layout->beginLayout();
    qreal height = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        const int from = line.textStart();
        if (WordEnd(text, breaks, from, qMin(length, from + LongWord + 1)) > from + LongWord) {
            layout->setTextOption(anywhere);
            line.setLineWidth(2 * width);
            const int end = line.textStart() + line.textLength();
            if (end == length || WordEnd(text, breaks, from, end + 1) <= end)
                layout->setTextOption(atWords);  // the word fits in two lines
        }
        line.setLineWidth(width);
        layout->setTextOption(atWords);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    layout->endLayout();

    const int lines = document->lineCount();
    const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (document->lineCount() != lines)
        LineCountChanged();
}

// The document's size has changed, which the views hear of at once, as from
// QPlainTextDocumentLayout. A view that lays out more blocks while it hears of it is told
// again once it has finished, not from within.
void TextBoxLayout::LineCountChanged()
{
    if (sizeSignalled_) {
        sizeChangedAgain_ = true;
        return;
    }
    sizeSignalled_ = true;
    do {
        sizeChangedAgain_ = false;
        emit documentSizeChanged(documentSize());
    } while (sizeChangedAgain_);
    sizeSignalled_ = false;
}

// ---- TextBox

TextBox::TextBox()
{
    auto* document = new QTextDocument(this);
    document->setDocumentLayout(new TextBoxLayout(document, viewport()));
    setDocument(document);
}

// As QPlainTextEdit shows its menu; the menu would otherwise take the form's direction.
void TextBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setLayoutDirection(QGuiApplication::layoutDirection());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const
{
    try {
        return EmptyClipboardPasteEdit::canInsertFromMimeData(source);
    } catch (const std::bad_alloc&) {
        return true;  // the paste itself then says why it takes nothing
    }
}

void TextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    try {
        QString text = source->text();
        if (text.size() > MaxPaste) {
            const QLocale numbers(QLocale::English);
            Refuse(QStringLiteral("Not pasted: the text has %1 characters, more than the %2 that can be pasted at once.")
                       .arg(numbers.toString(qlonglong(text.size())), numbers.toString(qlonglong(MaxPaste))));
            return;
        }
        // A screen reader reads the text as a C string, which would end at a NUL.
        text.remove(QChar(0));
        QMimeData plain;
        plain.setText(text);
        EmptyClipboardPasteEdit::insertFromMimeData(&plain);
    } catch (const std::bad_alloc&) {
        Refuse(QStringLiteral("Not pasted: there is not enough memory for the text."));
    }
}

void TextBox::Refuse(const QString& message)
{
    if (OnPasteRefused)
        OnPasteRefused(message);
}
