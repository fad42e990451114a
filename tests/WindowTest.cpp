// The sample's window and its worker, driven as a person would: real clicks and keys on the
// offscreen platform. The worker's changes land only while the UI thread runs its event
// loop, so what the buttons show right after a click is exactly what the handler set.

#include "Application.h"
#include "Signals.h"
#include "TextBox.h"
#include "Unit1.h"
#include "Unit2.h"

#include "Form1Flags.h"
#include "SampleForm.h"
#include "TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <csignal>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

// What the list holds; LineCount and LastLine are cheap enough to poll during a run.
int LineCount()
{
    const QPlainTextEdit* edit = Form1->Memo1->Edit();
    return edit->document()->isEmpty() ? 0 : edit->blockCount();
}

QString LastLine()
{
    return Form1->Memo1->Edit()->document()->lastBlock().text();
}

QStringList Lines()
{
    const QString text = Form1->Memo1->Edit()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

// Empty if lines are exactly "0", "1", ... "n-1"; otherwise what is wrong with them.
QString CountProblem(const QStringList& lines, int n)
{
    if (lines.size() != n)
        return QString("expected %1 lines, saw %2 (first '%3', last '%4')")
            .arg(n)
            .arg(lines.size())
            .arg(lines.value(0))
            .arg(lines.value(lines.size() - 1));
    for (int i = 0; i < n; ++i)
        if (lines[i] != QString::number(i))
            return QString("line %1 is '%2', expected '%1'").arg(i).arg(lines[i]);
    return {};
}

#define VERIFY_COUNT(lines, n)                                      \
    do {                                                            \
        const QString problem = CountProblem(lines, n);             \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));           \
    } while (false)

void Press(TButton* button)
{
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
}

// Start, and let the run write at least `lines` lines.
bool StartAndWrite(int lines)
{
    Press(Form1->Button1);
    return RunUntil([lines] { return LineCount() >= lines; });
}

// Pause, and wait until the worker is held.
bool PauseAndHold()
{
    Press(Form1->Button3);
    return RunUntil([] { return ThreadProbe::Parked(Form1->Thread); });
}

QWidget* Window()
{
    return Form1->Window();
}

// The keys of a standard action on this platform, and the ones people know it by elsewhere.
QList<QKeySequence> KeysOf(QKeySequence::StandardKey action, QList<QKeySequence> known)
{
    for (const QKeySequence& keys : QKeySequence::keyBindings(action))
        if (!known.contains(keys))
            known << keys;
    return known;
}

void Type(QWidget* widget, const QKeySequence& keys)
{
    const QKeyCombination key = keys[0];
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
}

// Where a text box has broken its text into lines: per block, each line's start, length and
// place. Every block is laid out first, as the box lays out one it shows.
QStringList WrappedLines(const QPlainTextEdit* edit)
{
    QStringList lines;
    QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
    for (QTextBlock block = edit->document()->firstBlock(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines << QString("block %1 line %2: %3+%4 at %5").arg(block.blockNumber()).arg(i).arg(line.textStart())
                         .arg(line.textLength()).arg(line.y());
        }
    }
    return lines;
}

// Text of words of the given lengths, from a small alphabet with the characters that wrapping
// treats apart: spaces of several kinds, a tab, a hyphen and a slash, a combining accent,
// Japanese, Hebrew, and characters of very different widths.
QString RandomText(std::mt19937& random)
{
    static const QString alphabet = QString::fromUtf8("abcdeWMil.,-/0\t\u3042\u65e5\u0301\u00a0\u200b\u05d0XYZ");
    QString text;
    for (int words = 1 + int(random() % 6); words > 0; --words) {
        const int length = random() % 3 == 0 ? 60 + int(random() % 400) : 1 + int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        text += ' ';
    }
    return text;
}

// Mime data whose text cannot be read for want of memory, as a clipboard's that is too large.
class NoMemoryForText : public QMimeData {
public:
    QStringList formats() const override { return {"text/plain"}; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { throw std::bad_alloc(); }
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    // One step of a sequence: S, T, P, R press Start, Stop, Pause, Resume (disabled buttons
    // ignore the click); W lets the run write some lines; H waits until the worker is held;
    // E waits until the latest worker has ended and disposed of itself. G0 to G3 let the
    // worker go on up to the change of its end row that sets Start, Stop, Pause or Resume,
    // and stop there (the tests' gate, which is not a hold); O takes the gate away. A stops
    // the worker at its next change, mid-run (the gate again), so that no line lands until O;
    // C stops it once Start's Clear has landed, before its first line.
    bool Step(const QString& step)
    {
        switch (step[0].unicode()) {
        case 'S': Press(Form1->Button1); return true;
        case 'T': Press(Form1->Button2); return true;
        case 'P': Press(Form1->Button3); return true;
        case 'R': Press(Form1->Button4); return true;
        case 'W': return RunUntil([] { return LineCount() >= 20; });
        case 'H': return RunUntil([] { return Form1->Thread && ThreadProbe::Parked(Form1->Thread); });
        case 'E': return RunUntil([] { return !Form1->Thread; });
        case 'G':
            if (!Form1->Thread)
                return false;
            ThreadProbe::SetGate(Form1->Thread, EndRowChange + step.mid(1).toInt());
            return RunUntil([] { return Form1->Thread && ThreadProbe::AtGate(Form1->Thread); });
        case 'O':
            if (Form1->Thread)
                ThreadProbe::SetGate(Form1->Thread, -1);
            return true;
        case 'A':
        case 'C':
            if (!Form1->Thread)
                return false;
            ThreadProbe::SetGate(Form1->Thread, step[0] == 'A' ? 0 : 1);
            return RunUntil([] { return Form1->Thread && ThreadProbe::AtGate(Form1->Thread); });
        }
        return false;
    }

private slots:
    void init()
    {
        // A test that closed the window had the application quit while no loop ran (only the
        // tests that need it run the message loop), after which Qt ends every modal loop, an
        // error box's included, at once: a loop run to its end clears that.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        Application = new TApplication;
        Application->CreateForm(&Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
    }

    void cleanup()
    {
        delete Application;  // the exit processing, as after WinMain
        Application = nullptr;
        VERIFY_RUNNING_WORKERS(0);
    }

    // Each step is "<step>:<flags after it>"; every sequence starts from the window as it opens.
    void buttonTable_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("count to the end") << "S:0110 E:1000";
        QTest::newRow("start again after the end") << "S:0110 E:1000 S:0110 E:1000";
        QTest::newRow("pause and resume") << "S:0110 W:0110 P:0101 H:0101 R:0110 E:1000";
        QTest::newRow("pause and resume twice") << "S:0110 P:0101 R:0110 W:0110 P:0101 R:0110 E:1000";
        QTest::newRow("stop while running") << "S:0110 W:0110 T:1010 E:1000";
        QTest::newRow("stop while paused") << "S:0110 W:0110 P:0101 H:0101 T:1000 E:1000";
        QTest::newRow("disabled buttons do nothing") << "T:1000 P:1000 R:1000 S:0110 S:0110 R:0110 E:1000";
        QTest::newRow("start is disabled while paused") << "S:0110 P:0101 S:0101 P:0101 R:0110 E:1000";
        QTest::newRow("start in the interval after stop") << "S:0110 W:0110 T:1010 S:0110 W:0110 E:1000";
        QTest::newRow("pause in the interval after stop") << "S:0110 W:0110 T:1010 P:1001 E:1000";
        QTest::newRow("pause and resume in the interval") << "S:0110 W:0110 T:1010 P:1001 R:0010 E:1000";
        QTest::newRow("stop is disabled in the interval") << "S:0110 W:0110 T:1010 T:1010 E:1000";
        // Presses between the changes of the end row, with the worker stopped before each of
        // them in turn and every button enabled there pressed. Rows outside the table may
        // show while the worker is still at it; once it has gone, the window is Idle.
        QTest::newRow("end row, before Start: Stop") << "S:0110 G0:0110 T:1010 O:1010 E:1000";
        QTest::newRow("end row, before Start: Pause, Resume") << "S:0110 G0:0110 P:0101 H:0101 O:0101 R:0110 E:1000";
        QTest::newRow("end row, before Start: Pause, Stop") << "S:0110 G0:0110 P:0101 H:0101 T:1000 E:1000";
        QTest::newRow("end row, before Stop: Start") << "S:0110 G1:1110 S:0110 E:1000";
        QTest::newRow("end row, before Stop: Stop") << "S:0110 G1:1110 T:1010 O:1010 E:1000";
        QTest::newRow("end row, before Stop: Pause, Resume") << "S:0110 G1:1110 P:1101 H:1101 O:1101 R:0110 E:1000";
        QTest::newRow("end row, before Stop: Pause, Start") << "S:0110 G1:1110 P:1101 H:1101 S:0110 E:1000";
        QTest::newRow("end row, before Stop: Pause, Stop") << "S:0110 G1:1110 P:1101 H:1101 T:1000 E:1000";
        QTest::newRow("end row, before Stop: Stop, Pause, Resume") << "S:0110 G1:1110 T:1010 P:1001 R:0010 O:0010 E:1000";
        QTest::newRow("end row, before Pause: Start") << "S:0110 G2:1010 S:0110 E:1000";
        QTest::newRow("end row, before Pause: Pause, Resume") << "S:0110 G2:1010 P:1001 H:1001 O:1001 R:0010 E:1000";
        QTest::newRow("end row, before Pause: Pause, Start") << "S:0110 G2:1010 P:1001 H:1001 S:0110 E:1000";
        QTest::newRow("end row, before Resume: Start") << "S:0110 G3:1000 S:0110 E:1000";
        QTest::newRow("end row, before Resume: nothing") << "S:0110 G3:1000 O:1000 E:1000";
        QTest::newRow("Stop, then Pause and Resume around Pause's change") << "S:0110 G0:0110 T:1010 G2:1010 P:1001 G3:1001 R:0010 O:0010 E:1000";
    }
    void buttonTable()
    {
        QFETCH(QString, steps);
        QCOMPARE(Flags(), QString("1000"));
        QVERIFY(!Form1->Thread);
        for (const QString& step : steps.split(' ')) {
            const QString action = step.section(':', 0, 0), flags = step.section(':', 1);
            QVERIFY2(Step(action), qPrintable("step " + step + " timed out"));
            QVERIFY2(Flags() == flags,
                     qPrintable(QString("after step %1 expected %2, saw %3").arg(action, flags, Flags())));
        }
        WAIT_FOR(ThreadProbe::RunningCount() == 0);
    }

    void aFullRunWritesZeroToFiveThousand()
    {
        int countAtEnd = -1;
        Press(Form1->Button1);
        const TNotifyEvent windowsOwn = Form1->Thread->OnTerminate;
        Form1->Thread->OnTerminate = TNotifyEvent([&](TObject* sender) {
            countAtEnd = static_cast<RunThread*>(sender)->Count;
            windowsOwn(sender);
        });
        WAIT_FOR(!Form1->Thread);
        VERIFY_COUNT(Lines(), 5001);
        QCOMPARE(countAtEnd, 5001);
        QCOMPARE(Flags(), QString("1000"));
    }

    void aNewRunEmptiesTheListFirst()
    {
        Press(Form1->Button1);
        WAIT_FOR(!Form1->Thread);
        QTest::keyClicks(Form1->Memo1->Edit(), "typed by hand");
        Press(Form1->Button1);
        WAIT_FOR(!Form1->Thread);
        VERIFY_COUNT(Lines(), 5001);
    }

    void stopWhileWritingKeepsTheLinesAndEndsAfterTheNumberUnderWay()
    {
        QVERIFY(StartAndWrite(100));
        const int shownAtStop = LineCount();
        Press(Form1->Button2);
        QCOMPARE(Flags(), QString("1010"));
        WAIT_FOR(!Form1->Thread);
        const QStringList lines = Lines();
        QVERIFY2(lines.size() == shownAtStop || lines.size() == shownAtStop + 1,
                 qPrintable(QString("%1 lines at Stop, %2 at the end").arg(shownAtStop).arg(lines.size())));
        VERIFY_COUNT(lines, lines.size());
        QCOMPARE(Flags(), QString("1000"));
    }

    // Stop between the last line and the end row: the worker leaves on its bound as usual.
    void stopAfterTheLastLineBeforeTheEndRow()
    {
        QVERIFY(StartAndWrite(4990));
        // One pass of the loop carries out at most one change of the worker, so looking after
        // every pass finds the last line landed and the end row not yet begun.
        QVERIFY(RunUntil([] { return LastLine() == "5000"; }));
        QCOMPARE(Flags(), QString("0110"));
        Press(Form1->Button2);
        QCOMPARE(Flags(), QString("1010"));
        WAIT_FOR(!Form1->Thread);
        VERIFY_COUNT(Lines(), 5001);
        QCOMPARE(Flags(), QString("1000"));
    }

    void pauseHoldsAfterTheLineUnderWayAndResumeGoesOnWithoutGap()
    {
        QVERIFY(StartAndWrite(100));
        const int shownAtPause = LineCount();
        QVERIFY(PauseAndHold());
        ProcessPending();
        QVERIFY2(LineCount() <= shownAtPause + 1,
                 qPrintable(QString("%1 lines at Pause, %2 while held").arg(shownAtPause).arg(LineCount())));
        Press(Form1->Button4);
        WAIT_FOR(!Form1->Thread);
        VERIFY_COUNT(Lines(), 5001);
    }

    void stopWhilePausedEndsTheWorkerAtOnce()
    {
        QVERIFY(StartAndWrite(100));
        QVERIFY(PauseAndHold());
        const QStringList held = Lines();
        Press(Form1->Button2);
        QVERIFY(!Form1->Thread);
        VERIFY_RUNNING_WORKERS(0);
        QCOMPARE(Flags(), QString("1000"));
        ProcessPending();
        QCOMPARE(Lines(), held);
    }

    // A Start in the interval after Stop: the stopped worker neither leaves a line in the new
    // run's list nor sets the new run's buttons to Idle, and the close query stops the new run.
    void aNewRunInTheIntervalAfterStopIsItsOwn()
    {
        QVERIFY(StartAndWrite(100));
        Press(Form1->Button2);
        QVERIFY(StartAndWrite(1000));
        QCOMPARE(Flags(), QString("0110"));
        VERIFY_COUNT(Lines(), Lines().size());
        WAIT_FOR(!Form1->Thread);
        VERIFY_COUNT(Lines(), 5001);
        QCOMPARE(Flags(), QString("1000"));
    }

    void thePersonCanTypeIntoTheListDuringARun()
    {
        QVERIFY(StartAndWrite(100));
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        edit->moveCursor(QTextCursor::Start);
        QTest::keyClicks(edit, "abc");
        QVERIFY(edit->toPlainText().startsWith("abc0\n1\n"));
        WAIT_FOR(!Form1->Thread);
        QStringList lines = Lines();
        QCOMPARE(lines.takeFirst(), QString("abc0"));
        lines.prepend("0");
        VERIFY_COUNT(lines, 5001);
    }

    void theWindowOpensAsDescribed()
    {
        QCOMPARE(Window()->windowTitle(), Described("Form1").caption);
        QCOMPARE(Flags(), QString("1000"));
        QVERIFY(Lines().isEmpty());
        for (TControl* control : std::initializer_list<TControl*>{Form1->Button1, Form1->Button2, Form1->Button3,
                                                                 Form1->Button4, Form1->Memo1}) {
            const DescribedObject& described = Described(control->Name.c_str());
            QVERIFY(described.hasRect);
            QCOMPARE(control->Widget()->geometry(), described.rect);
            if (auto* button = qobject_cast<QPushButton*>(control->Widget()))
                QCOMPARE(button->text(), described.caption);
        }
        // Tab order: Start, Stop, Pause, Resume, the list.
        QWidget* w = Form1->Button1->Widget();
        for (TControl* next : std::initializer_list<TControl*>{Form1->Button2, Form1->Button3, Form1->Button4, Form1->Memo1}) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            QCOMPARE(w, next->Widget());
        }
        const QList<QAction*> menu = static_cast<QMainWindow*>(Window())->menuBar()->actions();
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu[0]->text(), Described("Exit1").caption);
        QVERIFY(!menu[0]->menu());
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(edit->tabChangesFocus());
        QCOMPARE(edit->maximumBlockCount(), 0);  // no limit
    }

    // The font each control really draws with: every caption laid out as the control lays it
    // out, and every glyph of it taken from one Japanese Gothic face, none of them the face's
    // empty box for a character it lacks and none borrowed from another font.
    void theFontIsAJapaneseGothicWithEveryCaptionGlyph_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::newRow("Start") << "Button1" << Described("Button1").caption;
        QTest::newRow("Stop") << "Button2" << Described("Button2").caption;
        QTest::newRow("Pause") << "Button3" << Described("Button3").caption;
        QTest::newRow("Resume") << "Button4" << Described("Button4").caption;
        QTest::newRow("menu item") << "menu bar" << Described("Exit1").caption;
        QTest::newRow("window title") << "window" << Described("Form1").caption;
        QTest::newRow("the list's numbers") << "Memo1" << "0123456789";
    }
    void theFontIsAJapaneseGothicWithEveryCaptionGlyph()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        auto* bar = static_cast<QMainWindow*>(Window())->menuBar();
        QWidget* widget = where == "menu bar" ? bar : where == "window" ? Window() : nullptr;
        for (TComponent* c : Form1->Components())
            if (c->Name.c_str() == where)
                widget = static_cast<TControl*>(c)->Widget();
        QVERIFY(widget);
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QCOMPARE(button->text(), text);
        if (where == "menu bar")
            QCOMPARE(bar->actions().value(0)->text(), text);

        const QFont font = widget->font();
        QCOMPARE(font.pixelSize(), Described("Form1").fontPixels);
        const QString family = QFontInfo(font).family();
        QVERIFY2(family.contains("Gothic") || family.contains("ゴシック"), qPrintable("the font in use is " + family));

        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            QVERIFY2(raw.familyName() == family,
                     qPrintable(QString("part of '%1' is drawn in %2, not in %3").arg(text, raw.familyName(), family)));
            for (const quint32 glyph : run.glyphIndexes()) {
                QVERIFY2(glyph != 0, qPrintable(QString("'%1' has a character that %2 draws as its empty box").arg(text, family)));
                QVERIFY2(!raw.pathForGlyph(glyph).isEmpty(), qPrintable(QString("'%1' has an empty glyph in %2").arg(text, family)));
                ++glyphs;
            }
        }
        QCOMPARE(glyphs, text.size());
        for (const QChar c : text)
            QVERIFY2(QRawFont::fromFont(font).supportsCharacter(c), qPrintable(QString("%1 has no glyph for %2").arg(family, c)));
    }

    // What the person sees of a run: the list is painted while the worker writes, no more
    // often than the screen shows frames, every frame shows the newest line at the bottom of
    // the box, and a line that has landed is on screen within a frame even while the run is held.
    void theListIsPaintedOncePerFrameWithItsNewestLineInView()
    {
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        const double frameMs = 1000 / Window()->screen()->refreshRate();
        struct Frame {
            double atMs;
            int lines;
            bool newestInView;
            bool workerWriting;
        };
        std::vector<Frame> frames;
        QElapsedTimer clock;
        clock.start();
        PaintWatcher watcher(edit->viewport(), [&] {
            QTextCursor end(edit->document());
            end.movePosition(QTextCursor::End);
            const QRect newest = edit->cursorRect(end);  // in the box's coordinates
            frames.push_back({clock.nsecsElapsed() / 1e6, LineCount(),
                              newest.top() >= 0 && newest.bottom() < edit->viewport()->height(),
                              Form1->Thread && !ThreadProbe::Parked(Form1->Thread)});
        });

        QVERIFY(StartAndWrite(1000));
        QVERIFY(PauseAndHold());
        const int held = LineCount();
        WAIT_FOR(!frames.empty() && frames.back().lines == held);
        Press(Form1->Button4);
        WAIT_FOR(!Form1->Thread);
        WAIT_FOR(frames.back().lines == 5001);

        QVERIFY2(std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.workerWriting && f.lines > 0; }),
                 "the list was not painted while the worker wrote");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].lines > 20)  // more lines than the box shows
                QVERIFY2(frames[i].newestInView, qPrintable(QString("frame %1 (%2 lines) did not show the newest line")
                                                                .arg(i).arg(frames[i].lines)));
        }
        // Painting paced to the screen: no more paints than frames have passed. Each paint is let
        // through at least a frame after the one before, but comes some time after that, which
        // on a loaded machine can be most of a frame: so two paints may come closer than a
        // frame, while n paints always span n - 1 frames, less the lateness of the first (two
        // frames are allowed for it). A window painted after every line would have thousands.
        const double spanMs = frames.back().atMs - frames.front().atMs;
        QVERIFY2(double(frames.size() - 1) <= spanMs / frameMs + 2,
                 qPrintable(QString("%1 paints in %2 ms, at %3 ms a frame").arg(frames.size()).arg(spanMs).arg(frameMs)));
        QScrollBar* bar = edit->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // A press lands only on a button that is enabled at that moment, on every path. The run
    // is paused and Resume is pressed; before that press lands, Stop disposes of the worker
    // and so disables Resume. A mouse button or Space is let go after that; Enter lands as it
    // is pressed, so it comes to the disabled button; an accessible press and a shortcut land
    // a tenth of a second later, as Qt's animated click, and the test waits for that click.
    void aPressLandsOnlyOnAnEnabledButton_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path : {"mouse", "Space", "Enter", "accessible press", "shortcut"})
            QTest::newRow(path) << QString(path);
    }
    void aPressLandsOnlyOnAnEnabledButton()
    {
        QFETCH(QString, path);
        Form1->Button4->Caption = (Described("Button4").caption + "(&R)").toStdString();  // Alt+R, for the shortcut
        QApplication::setActiveWindow(Window());
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        Press(Form1->Button1);
        QVERIFY(PauseAndHold());
        QCOMPARE(Flags(), QString("0101"));

        int resumes = 0;
        const TNotifyEvent windowsOwn = Form1->Button4->OnClick;
        Form1->Button4->OnClick = TNotifyEvent([&](TObject* sender) {
            ++resumes;
            windowsOwn(sender);
        });
        auto* resume = static_cast<QPushButton*>(Form1->Button4->Widget());
        bool landed = false;  // Qt's own signal: the press has landed, whether it counts or not
        QMetaObject::Connection watch = connect(resume, &QAbstractButton::clicked, [&] { landed = true; });
        const auto stop = [] { static_cast<QPushButton*>(Form1->Button2->Widget())->click(); };

        if (path == "mouse") {
            QTest::mousePress(resume, Qt::LeftButton);
            stop();
            QTest::mouseRelease(resume, Qt::LeftButton);
        } else if (path == "Space") {
            resume->setFocus();
            QTest::keyPress(resume, Qt::Key_Space);
            stop();
            QTest::keyRelease(resume, Qt::Key_Space);
        } else if (path == "Enter") {
            resume->setFocus();
            stop();
            QTest::keyClick(resume, Qt::Key_Return);
        } else if (path == "accessible press") {
            QAccessible::queryAccessibleInterface(resume)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            stop();
            WAIT_FOR(landed);
        } else {
            QTest::keyClick(Window(), Qt::Key_R, Qt::AltModifier);
            QVERIFY2(resume->isDown(), "Alt+R did not press Resume");
            stop();
            WAIT_FOR(landed);
        }
        disconnect(watch);
        QCOMPARE(resumes, 0);
        QCOMPARE(Flags(), QString("1000"));
        QVERIFY(!Form1->Thread);

        // The window is Idle, and a new run starts and ends as usual.
        Press(Form1->Button1);
        QCOMPARE(Flags(), QString("0110"));
        WAIT_FOR(!Form1->Thread);
        QCOMPARE(Flags(), QString("1000"));
    }

    // The menu item, disabled, is not chosen by any path either.
    void aDisabledMenuItemIsNotChosen_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path : {"mouse", "F10 Enter", "accessible press"})
            QTest::newRow(path) << QString(path);
    }
    void aDisabledMenuItemIsNotChosen()
    {
        QFETCH(QString, path);
        int chosen = 0;
        Form1->Exit1->OnClick = TNotifyEvent([&](TObject*) { ++chosen; });
        QAction* item = Form1->Exit1->Action();
        auto* bar = static_cast<QMainWindow*>(Window())->menuBar();
        QApplication::setActiveWindow(Window());
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        const auto choose = [&] {
            if (path == "mouse") {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
            } else if (path == "F10 Enter") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(bar)->child(0);
                QVERIFY(entry && entry->actionInterface());
                entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
            ProcessPending();
        };
        item->setEnabled(false);
        choose();
        QCOMPARE(chosen, 0);
        item->setEnabled(true);  // and enabled, the same path chooses it
        choose();
        QCOMPARE(chosen, 1);
    }

    void aSmallerWindowScrollsAndTheControlsKeepTheirPlace()
    {
        auto* scroll = static_cast<QScrollArea*>(static_cast<QMainWindow*>(Window())->centralWidget());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        const QSize described = Described("Form1").rect.size();
        Window()->resize(described / 2);
        WAIT_FOR(scroll->verticalScrollBar()->isVisible() && scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(Form1->Memo1->Widget()->geometry(), Described("Memo1").rect);
        Window()->resize(described * 2);
        WAIT_FOR(!scroll->verticalScrollBar()->isVisible());
        QCOMPARE(Form1->Button4->Widget()->geometry(), Described("Button4").rect);
    }

    // Keys as a person types them, from the window as it opens, and what they lead to: the
    // table that the real program's test on Wayland goes through too (keyboard.table).
    void theKeyboardDrivesTheButtons_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("flagsAfter");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<int>("closesAfter");
        QFile table(":/tests/keyboard.table");
        QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
        int rows = 0;
        for (const QString& line : QString::fromUtf8(table.readAll()).split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            QStringList cells = line.split('|');
            QVERIFY2(cells.size() == 5, qPrintable("a row of keyboard.table has not 5 cells: " + line));
            for (QString& cell : cells)
                cell = cell.trimmed();
            QTest::newRow(qPrintable(cells[0])) << cells[1] << cells[2] << cells[3] << cells[4].toInt();
            ++rows;
        }
        QVERIFY(rows > 0);
    }
    void theKeyboardDrivesTheButtons()
    {
        QFETCH(QString, keys);
        QFETCH(QString, flagsAfter);
        QFETCH(QString, focusAfter);
        QFETCH(int, closesAfter);
        int closes = 0;
        const TCloseQueryEvent windowsOwn = Form1->OnCloseQuery;
        Form1->OnCloseQuery = TCloseQueryEvent([&](TObject* sender, bool& CanClose) {
            ++closes;
            windowsOwn(sender, CanClose);
        });
        QApplication::setActiveWindow(Window());
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Window();
            if (key == "Space")
                QTest::keyClick(target, Qt::Key_Space);
            else if (key == "Enter")
                QTest::keyClick(target, Qt::Key_Return);
            else if (key == "Esc")
                QTest::keyClick(target, Qt::Key_Escape);
            else if (key == "Tab")
                QTest::keyClick(target, Qt::Key_Tab);
            else if (key == "Shift+Tab")
                QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (key == "F10")
                QTest::keyClick(target, Qt::Key_F10);
            else if (key == "End")  // the worker's changes land only while the loop runs
                QVERIFY2(RunUntil([] { return !Form1->Thread; }), "the run did not end");
            else if (key == "Alt") {
                QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
                QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : Window(), Qt::Key_Alt);
            } else
                QFAIL(qPrintable("no such key in the table: " + key));
        }
        QCOMPARE(Flags(), flagsAfter);
        QWidget* focus = QApplication::focusWidget();
        auto* bar = static_cast<QMainWindow*>(Window())->menuBar();
        QString focused = focus == Form1->ClientArea() ? "window" : "other";
        if (focus == bar) {
            const QAction* item = bar->activeAction();
            focused = QString("menu bar: ") + (!item ? "none highlighted" : item == Form1->Exit1->Action() ? "Exit1" : "another item");
        }
        for (TControl* c : std::initializer_list<TControl*>{Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4, Form1->Memo1})
            if (focus == c->Widget())
                focused = c->Name.c_str();
        QCOMPARE(focused, focusAfter);
        if (focus != bar)
            QVERIFY2(!bar->activeAction(), "the menu bar still shows an item highlighted");
        QCOMPARE(closes, closesAfter);
    }

    // A paste from a clipboard that nobody owns, which X11 and Wayland give as mime data with
    // no format at all, pastes nothing and the program goes on, by each path, with no run,
    // mid-run (the worker stopped at its gate, so that no line lands meanwhile), paused and
    // after a run. A clipboard that holds text pastes it by each path. (The middle click's
    // primary selection is not on the offscreen platform; the tests of the real program on X11
    // and Wayland paste by it.)
    void aPasteFromAClipboardThatNobodyOwnsPastesNothing_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("clipboard");
        const QMap<QString, QString> states = {
            {"no run", ""}, {"running", "S W A"}, {"paused", "S W P H"}, {"after a run", "S E"}};
        for (const char* clipboard : {"nobody's", "text"})
            for (auto state = states.begin(); state != states.end(); ++state)
                for (const char* path : {"Ctrl+V", "Shift+Insert", "context menu"})
                    QTest::addRow("%s clipboard, %s, %s", clipboard, qPrintable(state.key()), path)
                        << state.value() << QString(path) << QString(clipboard);
    }
    void aPasteFromAClipboardThatNobodyOwnsPastesNothing()
    {
        QFETCH(QString, steps);
        QFETCH(QString, path);
        QFETCH(QString, clipboard);
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts))
            QVERIFY2(Step(step), qPrintable("step " + step + " timed out"));
        auto* data = new QMimeData;
        if (clipboard == "text")
            data->setText("pasted");
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->formats().isEmpty() == (clipboard != "text"));

        QPlainTextEdit* edit = Form1->Memo1->Edit();
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        const QString before = edit->toPlainText();
        if (path == "context menu") {
            const ContextMenu menu(edit);
            QVERIFY(menu.Menu());
            QAction* paste = menu.Item("edit-paste");
            QVERIFY(paste);
            QCOMPARE(paste->isEnabled(), clipboard == "text");
            menu.Choose(paste);
        } else {
            Type(edit, path == "Ctrl+V" ? QKeySequence(Qt::CTRL | Qt::Key_V) : QKeySequence(Qt::SHIFT | Qt::Key_Insert));
        }
        ProcessPending();
        QCOMPARE(edit->toPlainText(), clipboard == "text" ? before + "pasted" : before);
    }

    // The list breaks its text into lines where Qt's own text box breaks it: at words, and a
    // word wider than a line anywhere. The same lines for texts of every shape, once set and
    // again after an edit within the text's last line, and for random texts.
    void theListWrapsAsQtsOwnTextBox_data()
    {
        QTest::addColumn<QString>("text");
        const QString longWord(300, 'x');
        QTest::newRow("words") << "the list wraps this ordinary text at its words, as every text box does";
        QTest::newRow("a long word") << longWord;
        QTest::newRow("short words around a long one") << "ab " + longWord + " cd ef";
        QTest::newRow("spaces, then a long word") << "    " + longWord;
        QTest::newRow("many spaces, then a long word") << QString(200, ' ') + longWord;
        QTest::newRow("two long words") << longWord + "  " + longWord;
        QTest::newRow("a word just longer than a line") << "words then " + QString(70, 'y') + " and more";
        QTest::newRow("Japanese") << QString::fromUtf8("日本語の文章には単語の間に空白がないので、どの字の後でも折り返すことができます。");
        QTest::newRow("long Japanese words") << QString(100, QChar(0x3042)) + " " + QString(100, QChar(0x3042));
        QTest::newRow("an address") << "https://example.com/" + QString(200, 'q') + "/path?x=1&y=2";
        QTest::newRow("wide, then narrow letters") << QString(80, 'W') + QString(80, 'i') + " tail";
        QTest::newRow("tabs around a long word") << "a\t" + longWord + "\tb";
        QTest::newRow("combining accents") << QString::fromUtf8("e\u0301").repeated(100);
        QTest::newRow("hyphens") << QString(64, 'a') + "-" + QString(64, 'b') + "-" + QString(64, 'c');
        QTest::newRow("Hebrew and Latin") << QString::fromUtf8("a\u05d0").repeated(150);
        QTest::newRow("no-break spaces") << QString::fromUtf8("ab\u00a0").repeated(60);
        QTest::newRow("several lines") << "first line\n" + longWord + "\n\nlast " + longWord;
        std::mt19937 random(26);
        for (int i = 0; i < 60; ++i)
            QTest::addRow("random %d", i) << RandomText(random);
    }
    void theListWrapsAsQtsOwnTextBox()
    {
        QFETCH(QString, text);
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        QPlainTextEdit qts;
        qts.setFont(edit->font());
        qts.setFrameStyle(edit->frameStyle());
        qts.setLineWrapMode(edit->lineWrapMode());
        qts.setWordWrapMode(edit->wordWrapMode());
        qts.setVerticalScrollBarPolicy(edit->verticalScrollBarPolicy());
        qts.setHorizontalScrollBarPolicy(edit->horizontalScrollBarPolicy());
        qts.resize(edit->size());
        qts.show();
        QVERIFY(QTest::qWaitForWindowExposed(&qts));
        QCOMPARE(qts.viewport()->width(), edit->viewport()->width());

        for (QPlainTextEdit* box : {edit, &qts})
            box->setPlainText(text);
        QCOMPARE(WrappedLines(edit), WrappedLines(&qts));
        for (QPlainTextEdit* box : {edit, &qts}) {
            box->moveCursor(QTextCursor::End);
            box->insertPlainText("zz");
        }
        ProcessPending();
        QCOMPARE(WrappedLines(edit), WrappedLines(&qts));
        QCOMPARE(edit->document()->lineCount(), qts.document()->lineCount());
        QCOMPARE(edit->verticalScrollBar()->maximum(), qts.verticalScrollBar()->maximum());
    }

    // A paste, by any way into the list, takes the data's plain text without its NUL characters,
    // which would end the text that a screen reader reads; at most TextBox::MaxPaste
    // (100,000) characters of it, of any shape. A larger one, or one there is no memory for, is refused
    // with a message in the error box, and the list stays as it was.
    void aPasteTakesTextWithoutNulUpToItsBound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");  // "no memory": the data's text cannot be read
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("refusal");
        const QString unbroken(TextBox::MaxPaste, 'x');
        const QString words = QString("word ").repeated(TextBox::MaxPaste / 5) + QString(TextBox::MaxPaste % 5, 'w');
        const QString newlines(TextBox::MaxPaste, '\n');
        for (const char* path : {"Ctrl+V", "Shift+Insert", "context menu", "drop"}) {
            QTest::addRow("%s, with NULs", path) << path << QString::fromLatin1("abc\0def\0", 8) << "abcdef" << "";
            QTest::addRow("%s, only NULs", path) << path << QString::fromLatin1("\0\0", 2) << "" << "";
            QTest::addRow("%s, as large as it may be, unbroken", path) << path << unbroken << unbroken << "";
            QTest::addRow("%s, as large as it may be, in words", path) << path << words << words << "";
            QTest::addRow("%s, as large as it may be, empty lines", path) << path << newlines << newlines << "";
            QTest::addRow("%s, one character too large", path)
                << path << unbroken + 'x' << ""
                << "Not pasted: the text has 100,001 characters, more than the 100,000 that can be pasted at once.";
            QTest::addRow("%s, no memory for it", path)
                << path << "no memory" << "" << "Not pasted: there is not enough memory for the text.";
        }
    }
    void aPasteTakesTextWithoutNulUpToItsBound()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, pasted);
        QFETCH(QString, refusal);
        QCOMPARE(TextBox::MaxPaste, 100000);
        QMimeData* data = text == "no memory" ? new NoMemoryForText : new QMimeData;
        if (text != "no memory")
            data->setText(text);
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        edit->setFocus();
        MessageBoxWatcher boxes;
        if (path == "drop") {
            const std::unique_ptr<QMimeData> dropped(data);
            QWidget* viewport = edit->viewport();
            const QPoint at = viewport->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QDropEvent drop(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
        } else {
            QGuiApplication::clipboard()->setMimeData(data);
            if (path == "context menu") {
                const ContextMenu menu(edit);
                QAction* paste = menu.Item("edit-paste");
                QVERIFY(paste);
                QVERIFY(paste->isEnabled() || pasted.isEmpty());
                menu.Choose(paste);
            } else {
                Type(edit, path == "Ctrl+V" ? QKeySequence(Qt::CTRL | Qt::Key_V) : QKeySequence(Qt::SHIFT | Qt::Key_Insert));
            }
        }
        if (!refusal.isEmpty())
            WAIT_FOR(!boxes.boxes.isEmpty());
        ProcessPending();
        QVERIFY2(edit->toPlainText() == pasted,
                 qPrintable(QString("the list holds %1 characters, expected %2").arg(edit->toPlainText().size()).arg(pasted.size())));
        QCOMPARE(boxes.boxes.size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty()) {
            QCOMPARE(boxes.boxes[0].text, refusal);
            QCOMPARE(boxes.boxes[0].title, QString::fromUtf8(Application->Title.c_str()));
        }
        QVERIFY(Window()->isVisible());
    }

    // Undo and Redo never take back or bring back a line the worker wrote, by any of their
    // keys or by the list's context menu: mid-run (the worker stopped at its gate, so that no
    // line lands meanwhile), paused, after a run and after Stop; nor the list that Start's
    // Clear emptied.
    void undoAndRedoLeaveTheWorkersLinesAlone_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("path");
        const QMap<QString, QString> states = {{"running", "S W A"},
                                               {"paused", "S W P H"},
                                               {"after a run", "S E"},
                                               {"after Stop", "S W T E"},
                                               {"emptied by a new run", "S E S C"}};
        for (auto state = states.begin(); state != states.end(); ++state)
            for (const char* path : {"Undo's keys", "Undo's, then Redo's keys", "context menu"})
                QTest::addRow("%s, %s", qPrintable(state.key()), path) << state.value() << QString(path);
    }
    void undoAndRedoLeaveTheWorkersLinesAlone()
    {
        QFETCH(QString, steps);
        QFETCH(QString, path);
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts))
            QVERIFY2(Step(step), qPrintable("step " + step + " timed out"));
        ProcessPending();
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        edit->setFocus();
        const QString before = edit->toPlainText();
        if (path == "context menu") {
            for (const char* name : {"edit-undo", "edit-redo", "edit-undo"}) {
                const ContextMenu menu(edit);
                QAction* item = menu.Item(name);
                QVERIFY2(item, name);
                QVERIFY2(!item->isEnabled(), name);
                menu.Choose(item);
                ProcessPending();
            }
        } else {
            QList<QKeySequence> keys = KeysOf(QKeySequence::Undo, {Qt::CTRL | Qt::Key_Z});
            if (path == "Undo's, then Redo's keys")
                keys += KeysOf(QKeySequence::Redo, {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z});
            for (int round = 0; round < 3; ++round)
                for (const QKeySequence& key : keys) {
                    Type(edit, key);
                    ProcessPending();
                    QVERIFY2(edit->toPlainText() == before, qPrintable(key.toString() + " changed the list"));
                }
        }
        QCOMPARE(edit->toPlainText(), before);
    }

    // The person's own typing can be undone and redone as long as no line of the worker has
    // landed after it; once one has, Undo has nothing left to take back, and no line of the
    // worker's is ever undone.
    void thePersonsOwnTypingCanBeUndoneUntilTheNextLine()
    {
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        const auto undo = [edit] { QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); };
        const auto redo = [edit] { Type(edit, QKeySequence::keyBindings(QKeySequence::Redo).value(0)); };
        edit->setFocus();

        // Mid-run, typed at the top while the worker is stopped at its gate: undone and redone.
        QVERIFY(Step("S") && Step("W") && Step("A"));
        edit->moveCursor(QTextCursor::Start);
        QTest::keyClicks(edit, "xyz");
        const QString typed = edit->toPlainText();
        QVERIFY(typed.startsWith("xyz0\n1\n"));
        undo();
        QCOMPARE(edit->toPlainText(), typed.mid(3));
        redo();
        QCOMPARE(edit->toPlainText(), typed);
        // Then lines land: the typing stays, and Undo and Redo change nothing.
        const int lines = LineCount();
        ThreadProbe::SetGate(Form1->Thread, lines + 3);  // two more lines, then the gate again
        WAIT_FOR(ThreadProbe::AtGate(Form1->Thread) && LineCount() == lines + 2);
        const QString landed = edit->toPlainText();
        undo();
        redo();
        undo();
        QCOMPARE(edit->toPlainText(), landed);
        QStringList numbers = Lines();
        QCOMPARE(numbers.takeFirst(), QString("xyz0"));
        numbers.prepend("0");
        VERIFY_COUNT(numbers, lines + 2);

        // After the run, typed at the end: undone, and Undo again takes nothing more; redone.
        QVERIFY(Step("O") && Step("E"));
        const QString run = edit->toPlainText();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, "abc");
        QCOMPARE(edit->toPlainText(), run + "abc");
        undo();
        QCOMPARE(edit->toPlainText(), run);
        undo();
        QCOMPARE(edit->toPlainText(), run);
        redo();
        QCOMPARE(edit->toPlainText(), run + "abc");
    }

    // SIGTERM, SIGINT and SIGHUP are close requests, as the window manager's: the close query
    // runs once and stops an active run without touching the buttons, and the loop ends. Mid-run
    // the worker is stopped at its gate, so that the run is still going when the signal's close
    // comes. The same signal raised again inside the close query, while the program closes,
    // changes nothing; and raised after the loop has ended it is ignored: the test goes on.
    void aTerminationSignalIsACloseRequest_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("again");
        const QMap<QString, QString> states = {{"idle", ""}, {"running", "S W A"}, {"paused", "S W P H"}};
        const std::pair<const char*, int> endRequests[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const auto& [name, number] : endRequests)
            for (auto state = states.begin(); state != states.end(); ++state)
                for (const bool again : {false, true})
                    QTest::addRow("%s, %s%s", name, qPrintable(state.key()), again ? ", twice" : "")
                        << number << state.value() << again;
    }
    void aTerminationSignalIsACloseRequest()
    {
        if (!TerminationSignals::Available())
            QSKIP("this build watches no signals (SignalsNone.cpp)");
        QFETCH(int, signal);
        QFETCH(QString, steps);
        QFETCH(bool, again);
        std::signal(signal, SIG_DFL);  // as a program starts, from a terminal or a session
        int closes = 0;
        QString problem = "the signal did not close the window";
        const TCloseQueryEvent windowsOwn = Form1->OnCloseQuery;
        Form1->OnCloseQuery = TCloseQueryEvent([&](TObject* sender, bool& CanClose) {
            ++closes;
            const QString before = Flags();
            const bool active = !Form1->Button1->Enabled;
            const bool paused = Form1->Thread && Form1->Thread->Suspended;
            windowsOwn(sender, CanClose);
            problem.clear();
            if (Flags() != before)
                problem = "the close query changed the buttons from " + before + " to " + Flags();
            else if (paused && Form1->Thread)
                problem = "a paused worker was not disposed of";
            else if (active && !paused && !(Form1->Thread && Form1->Thread->Terminated))
                problem = "the running worker was not told to stop";
            if (again)
                std::raise(signal);
        });
        QTimer::singleShot(0, [&] {
            for (const QString& s : steps.split(' ', Qt::SkipEmptyParts))
                if (!Step(s)) {
                    problem = "step " + s + " timed out";
                    QCoreApplication::exit(1);
                    return;
                }
            std::raise(signal);
        });
        Application->Run();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(closes, 1);
        std::raise(signal);
        ProcessPending();
        QCOMPARE(closes, 1);
    }

    // A signal that the program was started with ignored, as nohup starts it with SIGHUP, stays
    // ignored; every other signal keeps its action.
    void aSignalIgnoredAtTheStartStaysIgnored()
    {
        if (!TerminationSignals::Available())
            QSKIP("this build watches no signals (SignalsNone.cpp)");
        std::signal(SIGHUP, SIG_IGN);
        // SIGTERM as a program starts, not as an earlier test's run left it: taken over by
        // this run, or not at all.
        std::signal(SIGTERM, SIG_DFL);
        const auto action = [](int signal) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            return current.sa_handler;
        };
        const int others[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
        std::vector<void (*)(int)> otherActions;
        for (const int signal : others)
            otherActions.push_back(action(signal));
        int closes = 0;
        const TCloseQueryEvent windowsOwn = Form1->OnCloseQuery;
        Form1->OnCloseQuery = TCloseQueryEvent([&](TObject* sender, bool& CanClose) {
            ++closes;
            windowsOwn(sender, CanClose);
        });
        bool hupIgnored = false, termTaken = false;
        std::vector<void (*)(int)> otherActionsInRun;
        QTimer::singleShot(0, [&] {
            hupIgnored = action(SIGHUP) == SIG_IGN;
            termTaken = action(SIGTERM) != SIG_DFL && action(SIGTERM) != SIG_IGN;
            for (const int signal : others)
                otherActionsInRun.push_back(action(signal));
            std::raise(SIGHUP);
            ProcessPending();
            Form1->Close();
        });
        Application->Run();
        std::signal(SIGHUP, SIG_DFL);
        QVERIFY(hupIgnored);
        QVERIFY(termTaken);
        QVERIFY(otherActionsInRun == otherActions);
        QCOMPARE(closes, 1);
    }

    // A signal that comes before Run watches for them is not lost: held back since the process
    // took the signals over, or blocked by the parent that started it, it closes the window once
    // Run watches. Outside Run, the error box is what it closes, as OK does: one held back since
    // the start, or one that comes while the box is up.
    void aSignalBeforeRunOrWhileTheErrorBoxIsUpIsNotLost_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("box");   // the error box outside Run, or Run
        QTest::addColumn<bool>("held");  // raised after TakeOver, before the watch; or blocked by the parent
        const std::pair<const char*, int> endRequests[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const auto& [name, number] : endRequests)
            for (const bool box : {false, true})
                for (const bool held : {true, false})
                    QTest::addRow("%s, %s, %s", name, box ? "the error box" : "Run",
                                  held ? "held back since the start" : "blocked by the parent")
                        << number << box << held;
    }
    void aSignalBeforeRunOrWhileTheErrorBoxIsUpIsNotLost()
    {
        if (!TerminationSignals::Available())
            QSKIP("this build watches no signals (SignalsNone.cpp)");
        QFETCH(int, signal);
        QFETCH(bool, box);
        QFETCH(bool, held);
        std::signal(signal, SIG_DFL);  // as a program starts, from a terminal or a session
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        if (held) {
            TerminationSignals::TakeOver();
            std::raise(signal);  // held back: it waits for a watch
        } else {
            pthread_sigmask(SIG_BLOCK, &one, nullptr);  // as a launcher that blocks it
            QTimer::singleShot(0, [&] { std::raise(signal); });  // from within the box's loop or Run's
        }
        // Bounded: what the signal should have closed is closed here after 10 s.
        bool timedOut = false;
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, [&] {
            timedOut = true;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            else
                Form1->Close();
        });
        fallback.start(10000);
        int closes = 0;
        const TCloseQueryEvent windowsOwn = Form1->OnCloseQuery;
        Form1->OnCloseQuery = TCloseQueryEvent([&](TObject* sender, bool& CanClose) {
            ++closes;
            windowsOwn(sender, CanClose);
        });
        if (box) {
            const QuietSizeHints quiet;
            const Exception failure("the form description is broken");
            Application->ShowException(&failure);
        } else {
            Application->Run();
        }
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        QVERIFY2(!timedOut, box ? "the signal did not dismiss the error box" : "the signal did not close the window");
        QCOMPARE(closes, box ? 0 : 1);
    }

    // Every close request in every run state: the close query runs and stops an active run
    // without touching the buttons, the loop ends, and the exit processing leaves no thread.
    void everyCloseRequestEndsTheProgram_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("request");
        const char* states[] = {"idle", "idle after a run", "running", "paused", "after stop",
                                "new run after stop", "paused after stop"};
        const char* requests[] = {"Exit item", "close box", "Close", "end of session"};
        for (const char* s : states)
            for (const char* r : requests)
                QTest::addRow("%s, %s", s, r) << QString(s) << QString(r);
    }
    void everyCloseRequestEndsTheProgram()
    {
        QFETCH(QString, state);
        QFETCH(QString, request);
        QString problem = "the close request never ran";
        QTimer::singleShot(0, [&] {
            const QMap<QString, QString> steps = {
                {"idle", ""}, {"idle after a run", "S E"}, {"running", "S W"}, {"paused", "S W P H"},
                {"after stop", "S W T"}, {"new run after stop", "S W T S W"}, {"paused after stop", "S W T P"}};
            for (const QString& s : steps[state].split(' ', Qt::SkipEmptyParts))
                if (!Step(s)) {
                    problem = "step " + s + " timed out";
                    QCoreApplication::exit(1);
                    return;
                }
            const QString before = Flags();
            const bool active = !Form1->Button1->Enabled;
            const bool paused = Form1->Thread && Form1->Thread->Suspended;
            if (request == "Exit item")
                Form1->Exit1->Action()->trigger();
            else if (request == "close box")
                Window()->close();  // what the window manager's close request does
            else if (request == "Close")
                Form1->Close();
            else
                Application->EndSession();
            problem.clear();
            if (Flags() != before)
                problem = "the close query changed the buttons from " + before + " to " + Flags();
            else if (paused && Form1->Thread)
                problem = "a paused worker was not disposed of";
            else if (!Window()->isVisible())
                problem = "the window went before the exit processing";
            else if (active && !paused && !Form1->Thread->Terminated)
                problem = "the running worker was not told to stop";
        });
        Application->Run();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

SAMPLE_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
