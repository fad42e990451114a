#pragma once
// Forms: top-level windows whose controls, captions, layout and handlers come from a form
// description (FormReader.h). A form class derives from TForm, declares its TFormBindings and
// calls ReadForm first thing in its constructor. UI thread only. Owned by the application;
// the form owns its components.

#include "Controls.h"
#include "FormClass.h"
#include "base/Component.h"
#include "base/Events.h"

#include <QMargins>
#include <QPoint>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TMainMenu;
class FormWindow;

class TCustomForm : public TComponent, public TControlParent {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    void Show();
    void Hide();
    // Asks OnCloseQuery; if it allows the close, ends the application (main form) or hides.
    void Close();
    // The application makes its main form this way: its close then calls terminate, which ends
    // the application, instead of hiding the form.
    void MakeMainForm(std::function<void()> terminate);
    // Runs OnCloseQuery and returns its answer; a handler that fails answers no.
    bool CloseQuery();

    TCloseQueryEvent OnCloseQuery;

    QWidget* Window() const;  // the top-level widget; ClientArea() is the controls' parent
    TMainMenu* Menu() const { return menu_; }

    bool ReadProperty(TPropertyReader& Reader) override;
    void Loaded() override;

protected:
    // Reads the form description of cls, built into the program under the form class's name.
    void ReadForm(const TFormClass& cls);
    // Reads the given text as the description; source names it in messages.
    void ReadForm(const TFormClass& cls, std::string_view text, const std::string& source);

private:
    friend class FormWindow;
    void ApplyFont();
    void FitWindow(const QMargins& frame);
    QPoint OnScreen(QPoint framePosition) const;
    void PlaceBeforeFirstMap();

    struct FontDescription {
        AnsiString name;
        bool japanese = false;  // a Shift-JIS font: fall back on a Japanese face
        int height = 0;
        bool buttonText = false;
        std::vector<std::string> style;
    };

    FormWindow* window_;
    std::function<void()> terminate_;  // set on the main form
    TMainMenu* menu_ = nullptr;
    std::vector<TControl*> tabOrder_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // the outer frame, as described
    int pixelsPerInch_ = 96;                           // of the screen it was described on
    QMargins frame_;  // the window manager's frame, as far as it is known before the first map
    FontDescription font_;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    const char* ClassName() const override { return "TForm"; }
};
