#pragma once
#include <QDateTimeEdit>
#include <QString>

// The query dialog's date-time picker. QDateTimeEdit takes typed digits
// section by section and drops a pasted text unless it replaces the whole
// field in exactly the display format, so a time copied from the grid or
// typed in one go ("2026-01-01 08:00:00") got lost. Here a paste sets the
// whole value when the text is a date-time, and typing over the selected
// field collects the text until Enter, the focus leaving or the last
// second typed, then takes it as a whole. Everything else (arrows, the
// spin buttons, typing into one section) is QDateTimeEdit's.
class CDateTimePicker : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit CDateTimePicker(QWidget* parent = nullptr);

    // "yyyy-MM-dd HH:mm:ss" and its relatives a user pastes: '/' or '.'
    // between the date's parts, a 'T' or blanks before the time, the time
    // without seconds or left out, milliseconds (dropped). Invalid when
    // the text names no real date and time.
    static QDateTime parse(const QString& text);

    // Takes what was typed as a whole (see above): true when it named a
    // date-time or nothing was being typed; otherwise the value shown
    // before typing comes back.
    bool commitTyped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool pasteWhole();
    void showTyped();

    bool typing = false;
    QString typed;
};
