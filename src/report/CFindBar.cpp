/*
 * Builds the find bar's widgets and turns clicks and keys into findRequested signals carrying the
 * typed text and a direction. The view that receives them reports back through showFound, which
 * shows or hides the not-found label. Typing new text hides that label again, and closing hides
 * the bar and emits closed. Enter and Esc are caught by an event filter on the line edit.
 */
#include "report/CFindBar.h"

#include "i18n/LangKeys.h"
#include "i18n/LangText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

// Every string of the bar comes from the OtherMsg group of the language table, looked up by key.
QString findBarText(int key)
{
    return langText(langkeys::OtherMsg, key);
}

} // namespace

CFindBar::CFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    label = new QLabel(findBarText(langkeys::OtherMsgKey::FindLabel), this);
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("findText"));
    field->setClearButtonEnabled(true);
    // A fixed width: the buttons stay where they are when the "not
    // found" line comes and goes.
    field->setFixedWidth(260);
    label->setBuddy(field);
    // The filter sees Enter and Esc in the field before QLineEdit handles them; see eventFilter.
    field->installEventFilter(this);
    previousButton = new QToolButton(this);
    previousButton->setText(findBarText(langkeys::OtherMsgKey::FindPrevious));
    previousButton->setArrowType(Qt::UpArrow);
    previousButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    nextButton = new QToolButton(this);
    nextButton->setText(findBarText(langkeys::OtherMsgKey::FindNext));
    nextButton->setArrowType(Qt::DownArrow);
    nextButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    closeButton = new QToolButton(this);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setToolTip(findBarText(langkeys::OtherMsgKey::FindClose));
    closeButton->setAutoRaise(true);
    notFound = new QLabel(findBarText(langkeys::OtherMsgKey::FindNotFound), this);
    notFound->setObjectName(QStringLiteral("findNotFound"));
    notFound->setStyleSheet(QStringLiteral("color: #c01c28;"));
    notFound->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(nextButton);
    layout->addWidget(previousButton);
    layout->addWidget(notFound);
    layout->addStretch();
    layout->addWidget(closeButton);

    // Next searches forward and Previous backward; both send the text as it stands when clicked.
    connect(nextButton, &QToolButton::clicked, this, [this] { emit findRequested(field->text(), true); });
    connect(previousButton, &QToolButton::clicked, this, [this] { emit findRequested(field->text(), false); });
    connect(closeButton, &QToolButton::clicked, this, &CFindBar::close);
    connect(field, &QLineEdit::textChanged, notFound, &QWidget::hide);
    // The bar starts hidden until open() shows it.
    hide();
}

void CFindBar::open()
{
    show();
    // Focus plus a full selection lets the user type over the last search straight away.
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

QString CFindBar::text() const
{
    return field->text();
}

void CFindBar::showFound(bool found)
{
    notFound->setVisible(!found);
}

void CFindBar::close()
{
    notFound->hide();
    hide();
    emit closed();
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Holding Shift turns the search backwards: Shift+Enter sends forward as false.
            emit findRequested(field->text(), !(key->modifiers() & Qt::ShiftModifier));
            // Returning true consumes the key, so the line edit does not also act on it.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
