/*
 * Runs `work` on a std::thread while the calling thread polls. Every 4 ms it passes the worker's
 * last reported share, as permille of 1000, to the progress window and handles events other than
 * user input.
 */
#include "document/WorkerProgress.h"

#include "docview/ProgressRunner.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

bool runInWorker(QWidget* owner, const QString& title, const QString& cancelText,
                 const std::function<void(const std::function<void(double)>& report)>& work,
                 const std::function<void()>& cancel)
{
    std::atomic<int> permille{0};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        // A share of 0.37 stores 370; values outside 0 to 1 are clamped first, so 1.2 stores 1000.
        work([&permille](double share) { permille = int(std::clamp(share, 0.0, 1.0) * 1000); });
        finished = true;
    });
    ProgressRunner progress(owner, title, cancelText);
    bool cancelled = false;
    while (!finished) {
        if (!cancelled && !progress.report(permille, 1000, false)) {
            // `cancel` is called only once; the loop still waits for the worker to finish before
            // the join.
            cancelled = true;
            cancel();
        }
        // Short waits: the window's events are never held longer than
        // this, whatever the worker does.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    return !cancelled;
}
