#pragma once
// The sample's form description, as the tests and the benchmark take the window's places,
// sizes and captions from it; and a form with the members and handlers of the sample's window,
// built from whatever text it is given, into which the form reader's tests and its fuzzer load
// descriptions.

#include "Application.h"
#include "Controls.h"
#include "Described.h"
#include "Forms.h"
#include "Menus.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

// The sample's own form description, as built into the program.
inline std::string SampleText()
{
    QFile file(":/forms/TForm1.dfm");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// One object of the sample's description by name ("Form1", "Button1", "Exit1", ...), read
// once; a name the description does not have ends the program, saying so.
inline const DescribedObject& Described(const std::string& name)
{
    static const std::vector<DescribedObject> objects = DescribedObjects(ParseFormText(SampleText(), "the sample"));
    for (const DescribedObject& object : objects)
        if (object.name == name)
            return object;
    std::fprintf(stderr, "FAIL: the sample's form description has no object %s\n", name.c_str());
    std::abort();
}

// A form with the members and handlers of the sample's window, reading the text it is given.
class TSampleForm : public TForm {
public:
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TMemo* Memo1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* Exit1 = nullptr;

    QStringList calls;
    bool failNextClick = false;

    void Button1Click(TObject* Sender) { Called("Button1Click", Sender); }
    void Button2Click(TObject* Sender) { Called("Button2Click", Sender); }
    void Button3Click(TObject* Sender) { Called("Button3Click", Sender); }
    void Button4Click(TObject* Sender) { Called("Button4Click", Sender); }
    void Exit1Click(TObject* Sender) { Called("Exit1Click", Sender); }
    void FormCloseQuery(TObject* Sender, bool& CanClose)
    {
        Called("FormCloseQuery", Sender);
        CanClose = false;
    }

    TSampleForm(TComponent* Owner, const std::string& text) : TForm(Owner) { ReadForm(Class(), text, "test"); }
    explicit TSampleForm(TComponent* Owner) : TSampleForm(Owner, SampleText()) {}

    static const TFormClass& Class()
    {
        static const TFormBindings<TSampleForm> bindings("TForm1",
            {{"Button1", &TSampleForm::Button1}, {"Button2", &TSampleForm::Button2},
             {"Button3", &TSampleForm::Button3}, {"Button4", &TSampleForm::Button4},
             {"Memo1", &TSampleForm::Memo1}, {"MainMenu1", &TSampleForm::MainMenu1},
             {"Exit1", &TSampleForm::Exit1}},
            {{"Button1Click", &TSampleForm::Button1Click}, {"Button2Click", &TSampleForm::Button2Click},
             {"Button3Click", &TSampleForm::Button3Click}, {"Button4Click", &TSampleForm::Button4Click},
             {"Exit1Click", &TSampleForm::Exit1Click}, {"FormCloseQuery", &TSampleForm::FormCloseQuery}});
        return bindings;
    }

private:
    void Called(const char* handler, TObject* Sender)
    {
        calls << QString("%1(%2)").arg(handler, static_cast<TComponent*>(Sender)->Name.c_str());
        if (std::exchange(failNextClick, false))
            throw Exception("Not now.");
    }
};
