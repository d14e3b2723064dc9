/*
 * Wraps log4cplus. configure reads a properties file only when it exists and sets the flag without
 * which error() writes nothing. The two-argument form rewrites the appenders' relative File names
 * under a given folder before configuring. debugOutput writes to stderr only if an environment
 * variable was set when first checked.
 */
#include "util/Log.h"

#include <log4cplus/configurator.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace vlog {
namespace {

std::once_flag initOnce;
bool configured = false;

void ensureInitialized()
{
    // log4cplus 2 needs its library state set up before first use; the
    // Initializer lives for the rest of the process.
    std::call_once(initOnce, [] {
        static log4cplus::Initializer initializer;
    });
}

} // namespace

bool configure(const std::string& path)
{
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    ensureInitialized();
    log4cplus::PropertyConfigurator::doConfigure(LOG4CPLUS_STRING_TO_TSTRING(path));
    configured = true;
    return true;
}

bool configure(const std::string& path, const QString& logFolder)
{
    // "." or an empty folder would only prefix the names with nothing useful, so the file is read
    // unchanged.
    if (logFolder.isEmpty() || logFolder == QLatin1String("."))
        return configure(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    ensureInitialized();
    log4cplus::helpers::Properties properties(LOG4CPLUS_STRING_TO_TSTRING(path));
    const log4cplus::tstring appender = LOG4CPLUS_TEXT("log4cplus.appender.");
    const log4cplus::tstring file = LOG4CPLUS_TEXT(".File");
    const log4cplus::tstring base = LOG4CPLUS_STRING_TO_TSTRING(logFolder.toStdString());
    for (const log4cplus::tstring& name : properties.propertyNames()) {
        // Matches keys such as "log4cplus.appender.R.File". The strict size test demands at least
        // one character for the appender's name between the prefix and the suffix.
        if (name.size() <= appender.size() + file.size() || name.compare(0, appender.size(), appender) != 0
            || name.compare(name.size() - file.size(), file.size(), file) != 0)
            continue;
        const log4cplus::tstring value = properties.getProperty(name);
        // Absolute names and ones built from variables stay as written.
        if (value.empty() || value[0] == LOG4CPLUS_TEXT('/') || value[0] == LOG4CPLUS_TEXT('$')
            || value[0] == LOG4CPLUS_TEXT('~'))
            continue;
        // With logFolder "/var/tmp/v" and value "./log/vantrel.log", the appender writes to
        // "/var/tmp/v/./log/vantrel.log".
        properties.setProperty(name, base + LOG4CPLUS_TEXT("/") + value);
    }
    log4cplus::PropertyConfigurator configurator(properties);
    configurator.configure();
    configured = true;
    return true;
}

void error(const char* text, const char* unit, int line, const char* function)
{
    // Before any successful configure, calls return here and log4cplus is never touched.
    if (!configured)
        return;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // An entry reads, for example, "cannot open [EditWnd/VantrelDoc:120 void f()]".
    LOG4CPLUS_ERROR(root, text << " [" << unit << ":" << line << " " << function << "]");
}

void error(const QString& text, const char* unit, int line, const char* function)
{
    error(text.toUtf8().constData(), unit, line, function);
}

bool debugEnabled()
{
    // The static reads the environment once, so setting VANTREL_DEBUG after the first call changes
    // nothing.
    static const bool enabled = std::getenv("VANTREL_DEBUG") != nullptr;
    return enabled;
}

void debugOutput(const QString& text)
{
    if (!debugEnabled())
        return;
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace vlog
