#include "Controls.h"

#include "FramePacer.h"
#include "LinesTold.h"
#include "ProgramTexts.h"
#include "PropertyReader.h"
#include "TextBox.h"
#include "base/CallHandler.h"
#include "base/Trace.h"
#include "base/Tuning.h"
#include "threads/UiThread.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <chrono>

namespace {

QWidget* ClientAreaOf(TComponent* owner)
{
    auto* parent = dynamic_cast<TControlParent*>(owner);
    return parent ? parent->ClientArea() : nullptr;
}

FramePacer* PacerOf(TComponent* owner)
{
    auto* parent = dynamic_cast<TControlParent*>(owner);
    return parent ? parent->Pacer() : nullptr;
}

QString ToQString(const AnsiString& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.Length()));
}

}  // namespace

// ---- TControl

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget)
{
    if (QWidget* parent = ClientAreaOf(AOwner))
        widget_->setParent(parent);
}

TControl::~TControl()
{
    delete widget_;
}

bool TControl::GetEnabled() const
{
    bool enabled = false;
    UiThread::Perform([&] { enabled = widget_->isEnabled(); }, [&] { return "read " + std::string(Name.c_str()) + ".Enabled"; });
    return enabled;
}

void TControl::SetEnabled(bool value)
{
    UiThread::Perform([&] {
        // Qt would move the focus on to the next control; here it rests on the form.
        if (!value && widget_->window()->focusWidget() == widget_)
            if (QWidget* parent = widget_->parentWidget())
                parent->setFocus(Qt::OtherFocusReason);
        widget_->setEnabled(value);
    }, [&] { return std::string(Name.c_str()) + ".Enabled = " + (value ? "true" : "false"); });
}

bool TControl::ReadProperty(TPropertyReader& Reader)
{
    const std::string& name = Reader.Property();
    QRect r = widget_->geometry();
    if (name == "Left")
        r.moveLeft(Reader.Position());
    else if (name == "Top")
        r.moveTop(Reader.Position());
    else if (name == "Width")
        r.setWidth(Reader.Size());
    else if (name == "Height")
        r.setHeight(Reader.Size());
    else if (name == "TabOrder") {
        tabOrder_ = Reader.Integer(0);
        return true;
    } else if (name == "Enabled") {
        widget_->setEnabled(Reader.Boolean());
        return true;
    } else
        return TComponent::ReadProperty(Reader);
    widget_->setGeometry(r);
    return true;
}

// ---- TButton

const TComponentClass TButton::Class("TButton", OnTheForm, &MakeOnTheForm<TButton>);

TButton::TButton(TComponent* AOwner)
    : TControl(AOwner, new QPushButton), button_(static_cast<QPushButton*>(Widget()))
{
    button_->setAutoDefault(true);  // Enter presses the focused button, as Space does
    QObject::connect(button_, &QPushButton::clicked, [this] { Clicked(); });
}

// Qt carries out an accessible press or a shortcut as an animated click, which lands a tenth
// of a second later and does not look again whether the button is still enabled. Every press
// comes through here when it lands, and only one on an enabled button counts.
void TButton::Clicked()
{
    const bool counts = OnClick && button_->isEnabled();
    if (Trace::On())
        Trace::Instant("press", "input", {{"control", Name.c_str()}, {"caption", button_->text().toStdString()},
                                          {"counts", counts}});
    if (counts)
        CallHandler(OnClick.Name(), [this] { OnClick(this); });
}

AnsiString TButton::GetCaption() const
{
    AnsiString caption;
    UiThread::Perform([&] { caption = AnsiString(button_->text().toStdString()); },
                      [&] { return "read " + std::string(Name.c_str()) + ".Caption"; });
    return caption;
}

void TButton::SetCaption(const AnsiString& value)
{
    UiThread::Perform([&] { button_->setText(ToQString(value)); },
                      [&] { return std::string(Name.c_str()) + ".Caption = '" + value.c_str() + "'"; });
}

bool TButton::ReadProperty(TPropertyReader& Reader)
{
    if (Reader.Property() == "Caption")
        Caption = Reader.String();
    else if (Reader.Property() == "OnClick")
        OnClick = Reader.NotifyEvent();
    else
        return TControl::ReadProperty(Reader);
    return true;
}

// ---- TMemo

namespace {

// The lines of a TMemo. An append puts its line into the document at once; the box's own
// work for it (laying the line out, updating the scroll range, scrolling to it and painting)
// waits for the window's next frame and is done there once for every line added since, since
// only then can the person see it. Done after every line, that work makes a run several times
// as long (the benchmark's full run with Tuning::CatchUpPerFrame off).
//
// This leans on how QPlainTextEdit follows its document (Qt 6.4 to 6.8): it does that work in
// answer to its document layout's signals, so holding them back during an append holds the
// work back, and emitting documentSizeChanged at the frame has it set its scroll range. If a
// newer Qt stops doing so, the newest line no longer comes into view, and window_test's
// theListIsPaintedOncePerFrameWithItsNewestLineInView fails.
class MemoLines : public TStrings, public FramePacer::Client {
public:
    MemoLines(QPlainTextEdit* edit, FramePacer* pacer) : edit_(edit), pacer_(pacer), told_(edit)
    {
        followLater_.setSingleShot(true);
        QObject::connect(&followLater_, &QTimer::timeout, edit_, [this] { edit_->viewport()->update(); });
        if (pacer_)
            pacer_->AddClient(this);
    }

    ~MemoLines() override
    {
        if (pacer_)
            pacer_->RemoveClient(this);
    }

    // The document is emptied, which empties its undo history too; QPlainTextEdit::clear would
    // also put the caret back through the box's own text control, which tells a screen reader
    // of it there and then, past what LinesTold holds back.
    void Clear() override
    {
        UiThread::Perform([&] {
            told_.Clear([&] { edit_->document()->clear(); });
            behind_ = false;
            TraceLines();
        }, [] { return std::string("Clear"); });
    }

    // The lines are the program's output, not the person's edits: an append leaves nothing
    // for Undo to take back, and nothing for Redo. (Clear empties the history as well.)
    void Add(const AnsiString& S) override
    {
        UiThread::Perform([&] {
            told_.Add([&] { Append(ToQString(S)); });
            edit_->document()->clearUndoRedoStacks();
            TraceLines();
        }, [&] { return "Add \"" + std::string(S.c_str()) + '"'; });
    }

    // While a screen reader listens, each scroll tells it the scroll bar's new value, so the
    // box follows its newest line at most once per LinesTold::Interval; the frame after that
    // catches up.
    void BeforeFrame() override
    {
        if (!behind_)
            return;
        if (LinesTold::ReaderListens()) {
            const auto wait = caughtUp_ + LinesTold::Interval - std::chrono::steady_clock::now();
            if (wait > std::chrono::steady_clock::duration::zero()) {
                if (!followLater_.isActive())
                    followLater_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
                return;
            }
        }
        CatchUp();
    }

private:
    // The trace's count of the lines in the list.
    void TraceLines() const
    {
        if (Trace::On())
            Trace::Counter("lines in the list", "lines", edit_->document()->isEmpty() ? 0 : edit_->blockCount());
    }

    void Append(const QString& line)
    {
        if (!pacer_ || !edit_->isVisible() || !Tuning::CatchUpPerFrame.load(std::memory_order_relaxed)) {
            // one line at a time, as Qt does it: when off a form, hidden, or told to
            edit_->appendPlainText(line);
            ScrollToEnd();
            return;
        }
        // As appendPlainText does it, with the text cursor's formats, but with the document
        // layout's signals, through which the box would do its work now, held back.
        QTextDocument* document = edit_->document();
        const QTextCursor current = edit_->textCursor();
        QTextCursor end(document);
        {
            const QSignalBlocker quiet(document->documentLayout());
            end.beginEditBlock();
            end.movePosition(QTextCursor::End);
            if (!document->isEmpty())
                end.insertBlock(current.blockFormat(), current.charFormat());
            else
                end.setCharFormat(current.charFormat());
            end.insertText(line);
            end.endEditBlock();
        }
        behind_ = true;
        edit_->viewport()->update();  // asks for the frame
    }

    // Tells the box that the document has grown, as the held-back signal would have: it lays
    // out the lines it will show and sets its scroll range. Then the newest line is scrolled
    // into view and the whole box repainted. The scroll is made with the box's updates off,
    // within this one step: with them on, QPlainTextEdit would first lay out the lines between
    // the old view and the new one (up to two boxes' height of them) to move the old picture,
    // all of which is painted over at once anyway.
    void CatchUp()
    {
        behind_ = false;
        caughtUp_ = std::chrono::steady_clock::now();
        QAbstractTextDocumentLayout* layout = edit_->document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
        QWidget* viewport = edit_->viewport();
        viewport->setUpdatesEnabled(false);
        ScrollToEnd();
        viewport->setUpdatesEnabled(true);
        viewport->update();
    }

    void ScrollToEnd()
    {
        QScrollBar* bar = edit_->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    QPlainTextEdit* const edit_;
    FramePacer* const pacer_;  // the form's; none for a memo that is not on a form
    bool behind_ = false;      // lines were added that the box has not yet been told about
    LinesTold told_;           // what a screen reader is told of them
    std::chrono::steady_clock::time_point caughtUp_{};
    QTimer followLater_;       // asks for the frame at which the box may catch up
};

}  // namespace

const TComponentClass TMemo::Class("TMemo", OnTheForm, &MakeOnTheForm<TMemo>);

TMemo::TMemo(TComponent* AOwner)
    : TControl(AOwner, new TextBox),
      edit_(static_cast<QPlainTextEdit*>(Widget())),
      lines_(std::make_unique<MemoLines>(edit_, PacerOf(AOwner))),
      Lines(lines_.get())
{
    // A paste refused is told in the application's error box, once the paste is over.
    static_cast<TextBox*>(edit_)->OnPasteRefused = [](const QString& message) {
        ShowFailureLater(Exception(AnsiString(message.toStdString())));
    };
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setTabChangesFocus(true);
    edit_->setAccessibleName(Text("Output list"));  // what it is, for a screen reader
}

TMemo::~TMemo() = default;
