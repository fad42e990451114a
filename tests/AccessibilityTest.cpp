// What a screen reader learns about the window, read through Qt's accessibility interfaces,
// the same ones that the desktop's accessibility bridge serves to it: the tree from the
// application down, each control's role, name and state, the list's text, and the menu item's
// action; and what the layer tells it of a run's lines (LinesTold), heard through a probe, since
// the offscreen platform has no bridge to a screen reader (e2e/orca.sh hears the real one).

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include "Form1Flags.h"
#include "SampleForm.h"
#include "TestSupport.h"

#include "LinesTold.h"
#include "ProgramTexts.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <chrono>

namespace {

QAccessibleInterface* Of(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QAccessibleInterface* Of(TControl* control)
{
    return Of(control->Widget());
}

// Every interface under root, depth first, as a screen reader walks the tree.
void Walk(QAccessibleInterface* root, QList<QAccessibleInterface*>& all, int depth = 0)
{
    QVERIFY2(depth < 30, "the accessibility tree does not end");
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        QVERIFY2(child, qPrintable(QString("child %1 of '%2' is missing").arg(i).arg(root->text(QAccessible::Name))));
        QCOMPARE(child->parent(), root);  // a reader walks up as well as down
        all << child;
        Walk(child, all, depth + 1);
    }
}

QString ReadableText(QAccessibleInterface* list)
{
    QAccessibleTextInterface* text = list->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

// What a screen reader is told of the list: its own copy of the list's text, kept by applying
// each text event as it would, and the events counted.
struct Told {
    QString copy;
    int inserts = 0, removals = 0, carets = 0;
    int caret = -1;
    QStringList inserted;     // each insert's text
    bool separators = false;  // an event carried U+2029

    void Hear(QAccessibleEvent* e)
    {
        if (e->type() == QAccessible::TextInserted) {
            const auto* insert = static_cast<QAccessibleTextInsertEvent*>(e);
            ++inserts;
            inserted << insert->textInserted();
            separators |= insert->textInserted().contains(QChar::ParagraphSeparator);
            copy.insert(insert->changePosition(), insert->textInserted());
        } else if (e->type() == QAccessible::TextRemoved) {
            const auto* removal = static_cast<QAccessibleTextRemoveEvent*>(e);
            ++removals;
            copy.remove(removal->changePosition(), removal->textRemoved().size());
        } else if (e->type() == QAccessible::TextCaretMoved) {
            ++carets;
            caret = static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition();
        }
    }
};

}  // namespace

// While it exists, the layer tells `told` what it would tell a screen reader of a text box's
// lines, as if one listened.
class LinesToldProbe {
public:
    explicit LinesToldProbe(Told& told) { LinesTold::probe_ = [&told](QAccessibleEvent* e) { told.Hear(e); }; }
    ~LinesToldProbe() { LinesTold::probe_ = nullptr; }
};

namespace {

// The line that an insert of the worker's carries, if it carries one line: "0", or "\n12".
bool OneLine(const QString& text)
{
    static const QRegularExpression line("^\\n?\\d+$");
    return line.match(text).hasMatch();
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Application = new TApplication;
        Application->CreateForm(&Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1->Window()));
    }

    void cleanup()
    {
        delete Application;
        Application = nullptr;
    }

    // From the application down, every control is in the tree once, with its role and name.
    void theTreeHoldsEveryControlWithItsRoleAndName()
    {
        QAccessibleInterface* app = Of(qApp);
        QVERIFY(app);
        QList<QAccessibleInterface*> all;
        Walk(app, all);
        if (QTest::currentTestFailed())
            return;
        struct Expected {
            QObject* object;
            QAccessible::Role role;
            QString name;
        };
        const Expected expected[] = {
            {Form1->Window(), QAccessible::Window, Described("Form1").caption},
            {Form1->Button1->Widget(), QAccessible::Button, Described("Button1").caption},
            {Form1->Button2->Widget(), QAccessible::Button, Described("Button2").caption},
            {Form1->Button3->Widget(), QAccessible::Button, Described("Button3").caption},
            {Form1->Button4->Widget(), QAccessible::Button, Described("Button4").caption},
            {Form1->Memo1->Widget(), QAccessible::EditableText, Text("Output list")},
            {static_cast<QMainWindow*>(Form1->Window())->menuBar(), QAccessible::MenuBar, ""},
        };
        for (const Expected& e : expected) {
            const auto found = std::count_if(all.begin(), all.end(), [&](QAccessibleInterface* i) { return i->object() == e.object; });
            QVERIFY2(found == 1, qPrintable(QString("'%1' is in the tree %2 times").arg(e.name).arg(found)));
            QAccessibleInterface* i = Of(e.object);
            QCOMPARE(i->role(), e.role);
            if (!e.name.isEmpty())
                QCOMPARE(i->text(QAccessible::Name), e.name);
            QVERIFY2(!i->state().invisible, qPrintable(e.name + " is exposed as invisible"));
        }
        // The menu item has no widget of its own: it is a child of the bar.
        const auto items = std::count_if(all.begin(), all.end(), [](QAccessibleInterface* i) {
            return i->role() == QAccessible::MenuItem && i->text(QAccessible::Name) == Described("Exit1").caption;
        });
        QCOMPARE(items, 1);
    }

    // Each button's enabled flag, as the run states set it, is what a reader is told.
    void theButtonsExposeTheirEnabledState_data()
    {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("flags");
        QTest::newRow("idle") << "" << "1000";
        QTest::newRow("running") << "1" << "0110";
        QTest::newRow("paused") << "13" << "0101";
        QTest::newRow("resumed") << "134" << "0110";
        QTest::newRow("stopped while paused") << "132" << "1000";
    }
    void theButtonsExposeTheirEnabledState()
    {
        QFETCH(QString, presses);
        QFETCH(QString, flags);
        TButton* const buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4};
        for (const QChar press : presses) {
            // Through the interface, as a reader presses a button for its user; the press lands
            // a moment later, as a click would.
            QAccessibleActionInterface* action = Of(buttons[press.digitValue() - 1])->actionInterface();
            QVERIFY(action);
            QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
            const QString before = Flags();
            action->doAction(QAccessibleActionInterface::pressAction());
            WAIT_FOR(Flags() != before);
            // A press through the interface lands a tenth of a second after it is made, and a
            // whole run takes little more, so the test holds the run's worker from the start:
            // the window's own holds nest on it, and the run cannot end between two presses.
            if (press == '1')
                Form1->Thread->Suspend();
        }
        QCOMPARE(Flags(), flags);
        for (int i = 0; i < 4; ++i) {
            const QAccessible::State state = Of(buttons[i])->state();
            QVERIFY2(state.disabled == (flags[i] == '0'),
                     qPrintable(QString("%1 is exposed as %2").arg(buttons[i]->Name.c_str(), state.disabled ? "disabled" : "enabled")));
            QVERIFY(state.focusable);
            // A disabled button offers a reader nothing to press.
            QCOMPARE(Of(buttons[i])->actionInterface()->actionNames().isEmpty(), state.disabled);
        }
    }

    // The list is editable multi-line text, and a reader can read what the worker wrote and
    // what the person typed, and edit it.
    void theListIsEditableMultiLineTextThatCanBeRead()
    {
        QAccessibleInterface* list = Of(Form1->Memo1);
        QCOMPARE(list->role(), QAccessible::EditableText);
        const QAccessible::State state = list->state();
        QVERIFY(state.multiLine);
        QVERIFY(state.editable);
        QVERIFY(!state.readOnly);
        QVERIFY(state.focusable);
        QVERIFY(list->textInterface());
        QVERIFY(list->editableTextInterface());
        QCOMPARE(ReadableText(list), QString());

        QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
        WAIT_FOR(Form1->Memo1->Edit()->blockCount() >= 50);
        QTest::mouseClick(Form1->Button3->Widget(), Qt::LeftButton);
        WAIT_FOR(ThreadProbe::Parked(Form1->Thread));
        ProcessPending();
        const QString shown = Form1->Memo1->Edit()->toPlainText();
        QVERIFY(shown.startsWith("0\n1\n2\n"));
        QCOMPARE(ReadableText(list), shown);
        // Line by line, as a reader moves through it.
        QAccessibleTextInterface* text = list->textInterface();
        int start = -1, end = -1;
        const int offsetOfLine3 = shown.indexOf("3\n");
        QCOMPARE(text->textAtOffset(offsetOfLine3, QAccessible::LineBoundary, &start, &end).trimmed(), QString("3"));

        list->editableTextInterface()->insertText(0, "typed ");
        QVERIFY(Form1->Memo1->Edit()->toPlainText().startsWith("typed 0\n1\n"));
        QCOMPARE(ReadableText(list), Form1->Memo1->Edit()->toPlainText());
        QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    }

    // The one menu item, with its caption; choosing it through the interface closes the window
    // as a click does.
    void theMenuItemIsExposedAndCanBeChosen()
    {
        QAccessibleInterface* bar = Of(static_cast<QMainWindow*>(Form1->Window())->menuBar());
        QCOMPARE(bar->childCount(), 1);
        QAccessibleInterface* item = bar->child(0);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->text(QAccessible::Name), Described("Exit1").caption);
        QVERIFY(!item->state().disabled);
        QCOMPARE(item->childCount(), 0);  // opens nothing
        int closes = 0;
        const TCloseQueryEvent windowsOwn = Form1->OnCloseQuery;
        Form1->OnCloseQuery = TCloseQueryEvent([&](TObject* sender, bool& CanClose) {
            ++closes;
            windowsOwn(sender, CanClose);
        });
        QAccessibleActionInterface* action = item->actionInterface();
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(closes, 1);
    }
    // While a screen reader listens, a run tells it its lines at a pace it can follow: at a
    // slow pace each line alone, at any other at most one event an interval for the lines
    // that came in it, with their true offset and text (newlines, as the list reads back,
    // never U+2029); in the end the reader's copy of the list's text is the text it reads. The
    // caret is told only while the list has the focus, where it rests in the end; with the
    // focus elsewhere, not at all (a reader would take a move it handles once the focus has come
    // to the list for the focus itself, and not announce the list).
    void theListsLinesAreToldAtAPaceAReaderCanFollow_data()
    {
        QTest::addColumn<int>("pace");   // changes a second; 0 unpaced
        QTest::addColumn<int>("lines");  // how far the run goes before Stop; 5001 a full run
        QTest::addColumn<bool>("again");  // after a full run: the list is emptied first
        QTest::addColumn<bool>("focused");  // the list has the focus during the run
        QTest::newRow("full, unpaced") << 0 << 5001 << false << false;
        QTest::newRow("full, unpaced, again, the list focused") << 0 << 5001 << true << true;
        QTest::newRow("pace 500") << 500 << 60 << false << false;
        QTest::newRow("pace 20, again, the list focused") << 20 << 8 << true << true;
    }
    void theListsLinesAreToldAtAPaceAReaderCanFollow()
    {
        QFETCH(int, pace);
        QFETCH(int, lines);
        QFETCH(bool, again);
        QFETCH(bool, focused);
        Told told;
        LinesToldProbe listening(told);
        if (again) {
            QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
            WAIT_FOR(!Form1->Thread);
            WAIT_FOR(told.copy == ReadableText(Of(Form1->Memo1)));
            const QString copy = told.copy;
            told = Told{};
            told.copy = copy;  // what the reader already holds; only the second run is counted
        }
        WorkerControl::SetPace(pace ? std::chrono::nanoseconds(std::chrono::seconds(1)) / pace : std::chrono::nanoseconds(0));
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        QAccessibleInterface* list = Of(Form1->Memo1);
        const auto began = std::chrono::steady_clock::now();
        QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
        if (focused)
            edit->setFocus();
        QCOMPARE(edit->hasFocus(), focused);
        if (lines < 5001) {
            WAIT_FOR(edit->blockCount() >= lines && edit->blockCount() < 5001 && !edit->toPlainText().isEmpty());
            static_cast<QAbstractButton*>(Form1->Button2->Widget())->click();  // a mouse would focus Stop
        }
        WAIT_FOR(!Form1->Thread);
        const auto ended = std::chrono::steady_clock::now();
        WorkerControl::SetPace(std::chrono::nanoseconds(0));
        // The last lines are told within an interval of the run's end, and the caret where it
        // comes to rest an interval later.
        QVERIFY2(RunUntil([&] {
                     return told.copy == ReadableText(list) && (!focused || told.caret == edit->textCursor().position());
                 }),
                 qPrintable(QString("the reader's copy of the list (%1 characters, %2 inserts, starting '%3') is not "
                                    "the %4 characters it reads, or the caret (told at %5) not at %6")
                                .arg(told.copy.size()).arg(told.inserts).arg(told.copy.left(12).replace('\n', '|'))
                                .arg(ReadableText(list).size()).arg(told.caret).arg(edit->textCursor().position())));
        QVERIFY(!told.separators);
        QCOMPARE(told.removals, again ? 1 : 0);  // the list emptied, in one event
        if (!focused)
            QCOMPARE(told.carets, 0);
        const QStringList shown = ReadableText(list).split('\n');
        if (lines == 5001)
            QCOMPARE(shown.size(), 5001);
        // Every insert is the worker's lines, whole and in order.
        QCOMPARE(told.inserted.join("").split('\n'), shown);
        if (pace && pace * LinesTold::SlowPace.count() <= 1000) {
            for (const QString& text : told.inserted)
                QVERIFY2(OneLine(text), qPrintable(QString("at pace %1 an event told '%2'").arg(pace).arg(text)));
            QCOMPARE(told.inserts, shown.size());
        } else {
            // At most one telling an interval, and one for the last lines.
            const auto intervals = (ended - began) / LinesTold::Interval + 1;
            QVERIFY2(told.inserts <= intervals + 1,
                     qPrintable(QString("%1 inserts told in %2 intervals").arg(told.inserts).arg(intervals)));
            QVERIFY2(told.carets <= told.inserts + 1, qPrintable(QString("%1 caret moves told").arg(told.carets)));
        }
    }

    // The person's own typing in the list mid-run is told by Qt at once (here the test hears it
    // for the reader), and the worker's lines around it still reach the reader's copy at their
    // true place.
    void thePersonsTypingMidRunIsToldAmongTheLines()
    {
        QPlainTextEdit* edit = Form1->Memo1->Edit();
        QAccessibleInterface* list = Of(Form1->Memo1);
        Told told;
        LinesToldProbe listening(told);
        QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
        WAIT_FOR(edit->blockCount() >= 100);
        ThreadProbe::SetGate(Form1->Thread, 2000);
        WAIT_FOR(ThreadProbe::AtGate(Form1->Thread));
        QTextCursor start(edit->document());
        edit->setTextCursor(start);
        QTest::keyClicks(edit, "typed ");
        told.copy.insert(0, "typed ");
        told.caret = edit->textCursor().position();
        ThreadProbe::SetGate(Form1->Thread, -1);
        WAIT_FOR(!Form1->Thread);
        WAIT_FOR(told.copy == ReadableText(list) && told.caret == edit->textCursor().position());
        QVERIFY(ReadableText(list).startsWith("typed 0\n1\n"));
        QVERIFY(ReadableText(list).endsWith("\n5000"));
    }
    // Where the focus rests once the button that had it greys out, a screen reader finds a
    // place named by the run's state, which follows each press and the run's end.
    void theRestingPlaceIsNamedByTheRunsState_data()
    {
        QTest::addColumn<QString>("presses");  // 1 to 4: Space on that button; e: the run ends
        QTest::addColumn<QString>("state");
        QTest::newRow("started") << "1" << "Running";
        QTest::newRow("paused") << "13" << "Paused";
        QTest::newRow("resumed") << "134" << "Running";
        QTest::newRow("stopped while paused") << "132" << "Stopped";
        QTest::newRow("stopped while running") << "12" << "Stopped";
        QTest::newRow("finished") << "1e" << "Finished";
    }
    void theRestingPlaceIsNamedByTheRunsState()
    {
        QFETCH(QString, presses);
        QFETCH(QString, state);
        QWidget* rest = Form1->ClientArea();
        TButton* const buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4};
        // Paced so slowly that a run cannot end between two presses, unless it is to end.
        WorkerControl::SetPace(presses.endsWith('e') ? std::chrono::nanoseconds(0) : std::chrono::hours(1));
        for (const QChar press : presses) {
            if (press == 'e') {
                WAIT_FOR(!Form1->Thread);
                continue;
            }
            TButton* button = buttons[press.digitValue() - 1];
            button->Widget()->setFocus();
            QTest::keyClick(button->Widget(), Qt::Key_Space);
            QCOMPARE(QApplication::focusWidget(), rest);
        }
        WorkerControl::SetPace(std::chrono::nanoseconds(0));
        if (state == "Stopped")
            WAIT_FOR(!Form1->Thread);
        QCOMPARE(Of(rest)->text(QAccessible::Name), Text(state.toUtf8().constData()));
        QVERIFY2(Of(rest)->state().focused, "the place where the focus rests is not exposed as focused");
        if (Form1->Thread)
            QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    }
};

SAMPLE_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
