#include "ProgramTexts.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstring>

namespace {

struct Words {
    const char* english;
    const char* japanese;
};

// Every text the program says in its own words.
constexpr Words Table[] = {
    {"Idle", "待機中"},
    {"Running", "実行中"},
    {"Paused", "一時停止中"},
    {"Stopped", "停止しました"},
    {"Finished", "完了しました"},
    {"Output list", "出力リスト"},
};

}  // namespace

ProgramTexts::ProgramTexts()
{
    for (const QString& language : QLocale().uiLanguages()) {
        const QString code = language.section('-', 0, 0).toLower();
        if (code == "en")
            break;
        if (code == "ja") {
            japanese_ = true;
            break;
        }
    }
}

bool ProgramTexts::isEmpty() const
{
    return !japanese_;
}

QString ProgramTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!japanese_ || !context || !sourceText || std::strcmp(context, Context) != 0)
        return {};
    for (const Words& w : Table)
        if (std::strcmp(w.english, sourceText) == 0)
            return QString::fromUtf8(w.japanese);
    return {};
}

QString Text(const char* english)
{
    return QCoreApplication::translate(ProgramTexts::Context, english);
}
