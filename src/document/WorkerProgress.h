#pragma once
#include <functional>

class QString;
class QWidget;

// Runs `work` on a worker thread while the window stays live: its events
// (painting, timers, the other files' updates) are handled every few
// milliseconds, and the progress window of ProgressRunner appears after
// the usual delay, application-modal, with Cancel. `work` gets a function
// to report the share done (0 to 1, from the worker); Cancel calls
// `cancel` (from the window's thread), which must make `work` end soon.
// Returns when `work` has returned; true unless the user cancelled.
//
// The document a worker reads must not close meanwhile: user input waits
// until the modal progress window is up, as ProgressRunner holds it back.
bool runInWorker(QWidget* owner, const QString& title, const QString& cancelText,
                 const std::function<void(const std::function<void(double)>& report)>& work,
                 const std::function<void()>& cancel);
