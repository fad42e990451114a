// What a screen reader learns about the window, read through Qt's accessibility interfaces,
// the same ones that the desktop's accessibility bridge serves to it: the tree from the
// application down, each control's role, name and state, the list's text, and the menu item's
// action.

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include "Form1Flags.h"
#include "SampleForm.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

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
            {Form1->Memo1->Widget(), QAccessible::EditableText, ""},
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
};

SAMPLE_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
