// libFuzzer target: arbitrary bytes as a form description. Every input either builds a form
// shaped like the sample's window, which is then shown and drawn (on the offscreen platform),
// or raises an Exception with a message. Anything else (a crash, a hang, a leak, a failure of
// another kind escaping, or more memory than run.sh allows, as a window too large for any
// screen would take) is a fault that libFuzzer reports.

#include "FormText.h"
#include "SampleForm.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void RequireMessage(const Exception& e)
{
    if (e.Message.IsEmpty())
        std::abort();  // a refusal that says nothing is a fault too
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made once and never destroyed: libFuzzer ends the process with exit(), whose handlers
    // would destroy a static QApplication after Qt's own global objects it still uses (its
    // input devices' registry), and crash on the way out.
    new QApplication(*argc, *argv);
    Application = new TApplication;
    // The sample's own description names every class a description may name. That it loads
    // shows each class registered in this program (ComponentClass.h): without one, every input
    // that names the class would be refused at once and fuzzed no further.
    try {
        TSampleForm sample(nullptr);
    } catch (const Exception& e) {
        std::fprintf(stderr, "FAIL: the sample's own form description does not load: %s\n", e.Message.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Most inputs do not parse; a form is built only from those that do.
    try {
        ParseFormText(text, "fuzz");
    } catch (const Exception& e) {
        RequireMessage(e);
        return 0;
    }
    try {
        TSampleForm form(nullptr, text);
        // Shown as the program shows its window: exposed, fitted to its description and
        // painted into the window's backing store.
        form.Show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        form.Window()->repaint();
    } catch (const Exception& e) {
        RequireMessage(e);
    }
    return 0;
}
