#include "Menus.h"

#include "PropertyReader.h"
#include "base/CallHandler.h"
#include "base/Trace.h"

#include <QAction>

const TComponentClass TMenuItem::Class("TMenuItem", "belongs inside a TMainMenu",
                                       [](TComponent& form, TComponent& container) -> TComponent* {
                                           auto* menu = dynamic_cast<TMainMenu*>(&container);
                                           if (!menu)
                                               return nullptr;
                                           auto* item = new TMenuItem(&form);
                                           menu->Add(item);
                                           return item;
                                       });

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction)
{
    QObject::connect(action_, &QAction::triggered, [this] {
        if (Trace::On())
            Trace::Instant("menu choice", "input", {{"item", Name.c_str()}, {"caption", action_->text().toStdString()}});
        if (OnClick)
            CallHandler(OnClick.Name(), [this] { OnClick(this); });
    });
}

TMenuItem::~TMenuItem()
{
    delete action_;  // takes itself off the menu bar
}

bool TMenuItem::ReadProperty(TPropertyReader& Reader)
{
    if (Reader.Property() == "Caption")
        action_->setText(QString::fromUtf8(Reader.String().c_str()));
    else if (Reader.Property() == "OnClick")
        OnClick = Reader.NotifyEvent();
    else
        return TComponent::ReadProperty(Reader);
    return true;
}

const TComponentClass TMainMenu::Class("TMainMenu", OnTheForm, &MakeOnTheForm<TMainMenu>);

bool TMainMenu::ReadProperty(TPropertyReader& Reader)
{
    // Where the menu sat in the form designer; nothing at run time.
    if (Reader.Property() == "Left" || Reader.Property() == "Top") {
        Reader.Position();
        return true;
    }
    return TComponent::ReadProperty(Reader);
}
