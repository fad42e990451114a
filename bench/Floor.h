#pragma once
// The floor: what a run cannot do without. A run is one synchronous hand-over per line from a
// worker to the UI thread and one append per line to the text box; each half is measured
// here alone, with nothing else in the way.

class QPlainTextEdit;

// A worker thread hands `count` requests, one at a time, to this thread and waits for each to
// be answered: a mutex and condition variable and nothing else. Milliseconds.
double RoundTrips(int count);

// `count` appends of the numbers' text to `edit` on this thread, one appendPlainText each,
// without the event loop in between (so nothing is painted). Milliseconds.
double BareAppends(QPlainTextEdit* edit, int count);

// The same through our layer: Form1->Memo1->Lines->Add on the UI thread, which carries the
// append out at once. The text box's own work for the lines waits for a frame, and there is
// none in between. Milliseconds.
double LayerAppends(int count);
