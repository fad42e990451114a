#pragma once
// TApplication: the one application object, Application. It owns the forms made through
// CreateForm (the first is the main form; closing it ends Run). The layer's entry creates it
// before WinMain and deletes it after: that deletion is the exit processing. UI thread only;
// a QApplication must exist first.

#include "base/Component.h"
#include "base/Exception.h"
#include "forms/Forms.h"

#include <memory>
#include <new>
#include <utility>

class QObject;
class QTranslator;

class TApplication : public TComponent {
public:
    // Gives the program's windows MAINICON and the id of the program's desktop entry
    // (PROGRAM_DESKTOP_ID, set by the build), and has Qt's own texts (a text box's context
    // menu, a dialog's buttons) in the user's language, from Qt's translations where they are
    // installed; the forms' own texts stay as they are.
    TApplication();
    // The exit processing: hides the windows, ends the workers, destroys the forms.
    ~TApplication() override;

    void Initialize() {}
    // Makes a form of class F: stores it in *Reference before its constructor runs, so that
    // the form can be reached through its global while it is built. If the constructor
    // fails, *Reference is emptied, what was built is destroyed and the exception passes on.
    template <class F>
    void CreateForm(F** Reference);
    // Shows the main form, named for taskbars by Title (its icon name), and carries out the
    // UI thread's events until Terminate; the close requests that reach no window, the
    // termination signals and the native window destroyed from outside, are taken here too
    // (Application.cpp). Afterwards the UI thread refuses every change from a worker.
    void Run();
    // Ends Run: at once, or on Wayland with a Qt before 6.8.2 once the main window's last frame
    // has been shown (workarounds/WaylandLastFrame.h).
    void Terminate();
    // The standard error box: the message, the application's title as its caption, the error
    // icon and one OK button. Returns once the user has dismissed it, or, outside Run, once a
    // termination signal has, as OK does. While the application exists, it is where a failure
    // that escapes an event handler is shown (CallHandler.h).
    void ShowException(const Exception* E);

    TCustomForm* MainForm() const { return mainForm_; }
    // What the end of the session does: the main form is closed as by its close box. Qt does
    // this itself when the session manager ends the session; saves that the session manager
    // asks for before (checkpoints, a log-off that may yet be cancelled) change nothing.
    void EndSession();

    AnsiString Title;  // by default the executable's file name, without its directory

private:
    void FormCreated(TCustomForm* form);

    TCustomForm* mainForm_ = nullptr;
    bool terminating_ = false;
    std::unique_ptr<QObject> context_;  // on the UI thread: receives timer signals
    std::unique_ptr<QTranslator> qtTexts_;  // Qt's own texts in the user's language, while installed
    std::unique_ptr<QTranslator> ownTexts_;  // the program's own (forms/ProgramTexts.h)
};

extern TApplication* Application;

template <class F>
void TApplication::CreateForm(F** Reference)
{
    void* memory = ::operator new(sizeof(F));
    *Reference = static_cast<F*>(memory);
    try {
        new (memory) F(this);
    } catch (...) {
        *Reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    FormCreated(*Reference);
}
