#include "document/CDateTimePicker.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The longest text worth collecting: a date, a time and milliseconds.
constexpr qsizetype longestTyped = 23;

bool isTimeCharacter(QChar c)
{
    return c.isDigit() || c == u'-' || c == u'/' || c == u'.' || c == u':' || c == u' ' || c == u'T';
}

} // namespace

CDateTimePicker::CDateTimePicker(QWidget* parent) : QDateTimeEdit(parent) {}

QDateTime CDateTimePicker::parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

bool CDateTimePicker::pasteWhole()
{
    const QDateTime pasted = parse(QApplication::clipboard()->text());
    if (!pasted.isValid())
        return false;
    typing = false;
    setDateTime(pasted);
    return true;
}

void CDateTimePicker::showTyped()
{
    // setText takes the text without the field's validation, which would
    // refuse every text that is not yet a whole date-time.
    lineEdit()->setText(typed);
}

bool CDateTimePicker::commitTyped()
{
    if (!typing)
        return true;
    typing = false;
    const QDateTime value = parse(typed);
    typed.clear();
    if (value.isValid()) {
        setDateTime(value);
        return true;
    }
    // Back to the value the field held, in the display format.
    const QDateTime kept = dateTime();
    setDateTime(kept);
    lineEdit()->setText(textFromDateTime(kept));
    return false;
}

void CDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && pasteWhole()) {
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool timeCharacter = plain && text.size() == 1 && isTimeCharacter(text.front());
    if (typing) {
        if (timeCharacter) {
            if (typed.size() < longestTyped)
                typed += text;
            showTyped();
            // The last second typed completes the value.
            if (typed.size() == 19 && parse(typed).isValid())
                commitTyped();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            typed.chop(1);
            showTyped();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            typed.clear();
            commitTyped();
            event->accept();
            return;
        }
        // Enter, Tab, arrows: the text typed so far is taken first.
        commitTyped();
    } else if (timeCharacter && text.front().isDigit() && lineEdit()->hasSelectedText()
               && lineEdit()->selectedText() == lineEdit()->text()) {
        // A digit over the whole selected field starts a value of its own.
        typing = true;
        typed = text;
        showTyped();
        event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void CDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    commitTyped();
    QDateTimeEdit::focusOutEvent(event);
}
