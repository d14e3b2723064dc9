/*
 * Installs crash signal handlers and writes a plain-text report when one of them fires. crInstall
 * resolves the report folder, formats the header, loads backtrace support and sets up an alternate
 * stack, all before any crash, and keeps them in the file-wide State. The handler onCrash then
 * only reads those fixed buffers and uses raw system calls. It builds the file name, writes the
 * header, the signal line and a backtrace, and calls the optional callback. Finally it reinstates
 * the earlier action for the signal and raises it again. crUninstall puts the earlier actions and
 * stack back, and crGetLastErrorMsg copies out the text that the last install or uninstall left.
 */
#include "app/CrashReport.h"

#include <QByteArray>
#include <algorithm>
#include <QDir>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The element count of handledSignals; previous[] and every install and restore loop are sized by
// it.
constexpr int signalCount = sizeof(handledSignals) / sizeof(handledSignals[0]);

// Everything the handler needs is prepared at install time in fixed
// buffers: a crashed heap must not be touched again.
struct State {
    bool installed = false;
    // One saved action per entry of handledSignals, at the same index, so indexOf(sig) finds the
    // action to restore.
    struct sigaction previous[signalCount];
    // Zero-filled, so the folder path copied in later is always terminated; crInstall refuses
    // paths of 4096 bytes or more.
    char folder[4096] = {};
    char header[1024] = {};
    PFN_CRASH_CALLBACK callback = nullptr;
    void* userParam = nullptr;
    char* alternateStack = nullptr;
    stack_t previousStack{};
};

State state;
// Set by setError or to "Success." on success; crSetCrashCallback leaves it as it is.
QString lastError;

void setError(const char* text)
{
    lastError = QString::fromUtf8(text);
}

// Appends decimal `value` to `out` (async-signal-safe).
char* appendNumber(char* out, const char* end, unsigned long value)
{
    // 24 digits hold any 64-bit unsigned value (at most 20 digits).
    char digits[24];
    int n = 0;
    // The do-while emits at least one digit, so 0 is written as "0". For 305 the digits are stored
    // as 5, 0, 3, then copied out in reverse as "305".
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value && n < 24);
    // When the buffer runs out, the number is cut off after its leading digits.
    while (n > 0 && out < end)
        *out++ = digits[--n];
    return out;
}

char* appendText(char* out, const char* end, const char* text)
{
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "signal";
    }
}

int indexOf(int sig)
{
    for (int i = 0; i < signalCount; ++i)
        if (handledSignals[i] == sig)
            return i;
    return -1;
}

void writeAll(int fd, const char* text, size_t size)
{
    // write may store fewer bytes than asked, so the loop advances by what was written. A call
    // interrupted by a signal (EINTR) is retried; any other error or a zero result ends the write
    // quietly.
    while (size > 0) {
        const ssize_t n = write(fd, text, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        text += n;
        size -= size_t(n);
    }
}

void onCrash(int sig, siginfo_t*, void*)
{
    // One report per crash even when the report writing itself faults.
    static volatile sig_atomic_t entered = 0;
    // A second fault during the report skips straight to re-raising the signal, so a broken report
    // cannot loop.
    if (!entered) {
        entered = 1;
        // Creates only the last folder level. An existing folder makes this fail, which is
        // ignored, and open below still succeeds.
        mkdir(state.folder, 0777);
        // 4200 bytes leave room after a folder path of at most 4095 bytes for "/crash_", the two
        // numbers and ".txt". With time 1000 and pid 42 the name is crash_1000_42.txt.
        char path[4200];
        char* p = path;
        const char* end = path + sizeof(path) - 1;
        p = appendText(p, end, state.folder);
        p = appendText(p, end, "/crash_");
        p = appendNumber(p, end, static_cast<unsigned long>(time(nullptr)));
        p = appendText(p, end, "_");
        p = appendNumber(p, end, static_cast<unsigned long>(getpid()));
        p = appendText(p, end, ".txt");
        *p = '\0';
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            writeAll(fd, state.header, strlen(state.header));
            char line[160];
            // Every append stops two bytes before the end of line, so the newline added below
            // always fits.
            char* q = appendText(line, line + sizeof(line) - 2, "Signal: ");
            q = appendNumber(q, line + sizeof(line) - 2, static_cast<unsigned long>(sig));
            q = appendText(q, line + sizeof(line) - 2, " ");
            q = appendText(q, line + sizeof(line) - 2, signalName(sig));
            *q++ = '\n';
            writeAll(fd, line, size_t(q - line));
            const char title[] = "Backtrace:\n";
            writeAll(fd, title, sizeof(title) - 1);
            void* frames[128];
            const int count = backtrace(frames, 128);
            // The symbol lines go straight to the descriptor, without building strings in memory.
            backtrace_symbols_fd(frames, count, fd);
            close(fd);
        }
        if (state.callback) {
            // The callback gets the report path even when open failed, so the named file may not
            // exist.
            CR_CRASH_CALLBACK_INFOW info;
            info.cb = sizeof(info);
            info.signalNumber = sig;
            info.reportPath = path;
            info.userParam = state.userParam;
            state.callback(&info);
        }
    }
    // Hand the signal back to what was there before and let it happen
    // again: the process then ends exactly as it would have.
    const int i = indexOf(sig);
    // The earlier action is restored before raising. The raised signal is then handled by that
    // action, or by the default action for a signal outside the table.
    if (i >= 0)
        sigaction(sig, &state.previous[i], nullptr);
    else
        signal(sig, SIG_DFL);
    raise(sig);
}

QString fromWide(const char16_t* text)
{
    // A null pointer gives an empty string, which for the folder selects the default
    // "./dump_report".
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

int crInstall(const CR_INSTALL_INFOW* info)
{
    // Each check fails before any state is changed, so a failed call leaves the previous install
    // untouched.
    if (!info) {
        setError("crInstall: no installation information was given.");
        return 1;
    }
    if (info->cb != sizeof(CR_INSTALL_INFOW)) {
        setError("crInstall: the installation information has the wrong size.");
        return 1;
    }
    if (state.installed) {
        setError("crInstall: crash reporting is already installed.");
        return 1;
    }
    QString folder = fromWide(info->pszErrorReportSaveDir);
    if (folder.isEmpty())
        folder = QStringLiteral("./dump_report");
    // Resolved now: the working directory may change before a crash.
    const QByteArray folderBytes = QDir::cleanPath(QDir::current().absoluteFilePath(folder)).toLocal8Bit();
    // One byte must stay free for the terminator that the memset below provides.
    if (folderBytes.size() >= int(sizeof(state.folder))) {
        setError("crInstall: the report folder path is too long.");
        return 1;
    }
    // The flags are written in hex with no padding; 255, for example, becomes "Flags: 0xff".
    const QByteArray header = QStringLiteral("Crash report\nApplication: %1\nVersion: %2\nFlags: 0x%3\n")
                                  .arg(fromWide(info->pszAppName), fromWide(info->pszAppVersion))
                                  .arg(info->dwFlags, 0, 16)
                                  .toUtf8();
    std::memset(state.folder, 0, sizeof(state.folder));
    std::memcpy(state.folder, folderBytes.constData(), size_t(folderBytes.size()));
    std::memset(state.header, 0, sizeof(state.header));
    // A header longer than 1023 bytes is cut off; the last byte stays zero.
    std::memcpy(state.header, header.constData(),
                std::min(size_t(header.size()), sizeof(state.header) - 1));

    // backtrace() loads its unwinder on first use, which allocates; do it
    // now rather than inside the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    // A stack overflow leaves no stack for the handler; give it its own.
    state.alternateStack = static_cast<char*>(std::malloc(SIGSTKSZ * 4));
    if (state.alternateStack) {
        stack_t stack{};
        stack.ss_sp = state.alternateStack;
        stack.ss_size = SIGSTKSZ * 4;
        sigaltstack(&stack, &state.previousStack);
    }

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < signalCount; ++i) {
        // If one install fails, the actions already replaced are put back in the same order, and
        // installed stays false.
        if (sigaction(handledSignals[i], &action, &state.previous[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(handledSignals[j], &state.previous[j], nullptr);
            setError("crInstall: a signal handler could not be installed.");
            return 1;
        }
    }
    // Set only after all five handlers are in place.
    state.installed = true;
    lastError = QStringLiteral("Success.");
    return 0;
}

int crUninstall()
{
    if (!state.installed) {
        setError("crUninstall: crash reporting is not installed.");
        return 1;
    }
    // Each saved action is put back at the index it was saved under.
    for (int i = 0; i < signalCount; ++i)
        sigaction(handledSignals[i], &state.previous[i], nullptr);
    if (state.alternateStack) {
        sigaltstack(&state.previousStack, nullptr);
        std::free(state.alternateStack);
        state.alternateStack = nullptr;
    }
    state.installed = false;
    // The callback is cleared too, so a later install starts without one unless crSetCrashCallback
    // is called again.
    state.callback = nullptr;
    state.userParam = nullptr;
    lastError = QStringLiteral("Success.");
    return 0;
}

int crSetCrashCallback(PFN_CRASH_CALLBACK callback, void* userParam)
{
    // Works whether or not the handlers are installed, and always returns 0. The callback stays in
    // effect until crUninstall.
    state.callback = callback;
    state.userParam = userParam;
    return 0;
}

int crGetLastErrorMsg(char16_t* buffer, unsigned size)
{
    if (!buffer || size == 0)
        return 0;
    // size - 1 leaves room for the terminator. With "Success." (8 characters) and size 5, "Succ"
    // is copied and 4 is returned.
    const unsigned n = std::min<unsigned>(unsigned(lastError.size()), size - 1);
    std::memcpy(buffer, lastError.utf16(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    return int(n);
}
