#include "Application.h"

#include "Signals.h"
#include "base/CallHandler.h"
#include "base/Trace.h"
#include "forms/ProgramTexts.h"
#include "threads/Thread.h"
#include "threads/UiThread.h"
#include "workarounds/WaylandLastFrame.h"
#include "workarounds/X11Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

TApplication* Application = nullptr;

TApplication::TApplication()
    : TComponent(nullptr), context_(std::make_unique<QObject>()), qtTexts_(std::make_unique<QTranslator>())
{
    UiThread::Open();
    // Qt's translations for the user's locale, as Debian installs them (qt6-translations-l10n);
    // without them, or for a locale they do not cover, Qt's texts stay in English.
    if (qtTexts_->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts_.get());
    ownTexts_ = std::make_unique<ProgramTexts>();
    if (!ownTexts_->isEmpty())
        QCoreApplication::installTranslator(ownTexts_.get());
    QApplication::setQuitOnLastWindowClosed(false);  // only the main form's close ends the loop
    Title = AnsiString(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    const QIcon icon(QStringLiteral(":/MAINICON"));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    // The id of the program's desktop entry: on Wayland it is the window's app_id, by which
    // the compositor puts the window under the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PROGRAM_DESKTOP_ID));
    // The session manager's requests to save (commitDataRequest, saveStateRequest) are left
    // alone: they come at every checkpoint of the session as well as before a log-off, and a
    // log-off may still be cancelled after them, so they must neither close the window nor
    // stop a run; and the program has nothing to save. The session's real end (XSMP's Die)
    // reaches Qt as a request to quit, on which QApplication closes every window as by its
    // close box: the main form's close query runs and ends Run (EndSession does the same).
    SetFailureDisplay([this](const Exception& e) { ShowException(&e); },
                      [this](const Exception& e) {
                          QTimer::singleShot(0, context_.get(), [this, failure = e] { ShowException(&failure); });
                      });
}

TApplication::~TApplication()
{
    const Trace::Slice slice("exit processing", "exit");
    for (TComponent* component : Components())
        if (auto* form = dynamic_cast<TCustomForm*>(component))
            form->Hide();
    TThread::EndAll();    // no worker is left to reach the forms...
    DestroyComponents();  // ...when they are destroyed
    SetFailureDisplay(nullptr, nullptr);
}

void TApplication::FormCreated(TCustomForm* form)
{
    if (!mainForm_) {
        mainForm_ = form;
        form->MakeMainForm([this] { Terminate(); });
    }
}

void TApplication::Run()
{
    // The session's end (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP) close the
    // main form as its close box does; once the application is ending they change nothing.
    const TerminationSignals endRequests([this] {
        if (mainForm_ && !terminating_)
            mainForm_->Window()->close();
    });
    if (mainForm_) {
        // A taskbar names the application by its title, not by the main form's caption: the
        // window's icon name, which taskbars show.
        mainForm_->Window()->setWindowIconText(QString::fromUtf8(Title.c_str()));
        mainForm_->Show();
        // With its window gone there is nothing left to show: whatever the close query says,
        // the program ends.
        OnDestroyedFromOutside(mainForm_->Window(), [this] {
            mainForm_->CloseQuery();
            Terminate();
        });
    }
    QApplication::exec();
    UiThread::Close();
}

void TApplication::Terminate()
{
    terminating_ = true;
    // On Wayland the main window's last frame is let through first (workarounds/WaylandLastFrame.h).
    if (mainForm_)
        AfterLastFrame(mainForm_->Window(), [] { QCoreApplication::exit(0); });
    else
        QCoreApplication::exit(0);
}

void TApplication::ShowException(const Exception* E)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(Title.c_str()), QString::fromUtf8(E->Message.c_str()),
                    QMessageBox::Ok);
    // Where no window is there to close (at start-up), SIGTERM, SIGINT and SIGHUP dismiss the
    // box as OK does; while Run's TerminationSignals exists they close the main form, as ever.
    const TerminationSignals endRequests([&box] { box.button(QMessageBox::Ok)->click(); });
    box.exec();
}

void TApplication::EndSession()
{
    if (mainForm_)
        mainForm_->Close();
}
