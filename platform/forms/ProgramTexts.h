#pragma once
// The program's own words beyond its form's captions: what a screen reader is told of the
// run and of the list. Written in English; in Japanese on a desktop whose language is
// Japanese, chosen the way Qt chooses its own translations (the locale's languages in order,
// the first one there are words for). A translator the application installs beside Qt's;
// texts are read with Text(). UI thread only.

#include <QString>
#include <QTranslator>

class ProgramTexts : public QTranslator {
public:
    static constexpr const char* Context = "thread-sample";

    ProgramTexts();  // in the language of QLocale(), the desktop's

    bool isEmpty() const override;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    bool japanese_ = false;
};

// The program's own text for these English words, in the language of the installed
// ProgramTexts (English without one).
QString Text(const char* english);
