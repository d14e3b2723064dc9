/*
 * Every message box passes through show(): the public functions fill a MessageRequest, and show()
 * hands it to the installed responder or to runBox, which builds a QMessageBox modal to the owner.
 * runBox turns MessageButtons into standard buttons and an icon, runs the box and maps the pressed
 * button back to a MessageAnswer; the Choices kind leaves early for runChoiceBox, which adds its
 * own buttons. setMessageResponder swaps the responder stored in installedResponder's
 * function-local static.
 */
#include "docview/MessageSeam.h"

#include <QMessageBox>
#include <QPushButton>

namespace uilib {
namespace {

MessageResponder& installedResponder()
{
    static MessageResponder responder;
    return responder;
}

// Two buttons that say what they do, and no third: Esc and the title
// bar's close button go to a hidden Cancel, so backing out is always there
// but is never a button pressed by habit.
MessageAnswer runChoiceBox(QMessageBox& box, const MessageRequest& request)
{
    box.setIcon(QMessageBox::Question);
    // QStringList::value gives an empty text past the list's end, so a request with fewer than two
    // choices still gets two buttons.
    QPushButton* first = box.addButton(request.choices.value(0), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(request.choices.value(1), QMessageBox::DestructiveRole);
    // The hidden Cancel is still the escape button, so Esc and the close button make it the
    // clickedButton, which falls through to Cancel below.
    QPushButton* back = box.addButton(QMessageBox::Cancel);
    back->hide();
    box.setEscapeButton(back);
    box.setDefaultButton(first);
    box.exec();
    if (box.clickedButton() == first)
        return MessageAnswer::First;
    if (box.clickedButton() == second)
        return MessageAnswer::Second;
    return MessageAnswer::Cancel;
}

MessageAnswer runBox(const MessageRequest& request)
{
    QMessageBox box(request.owner);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    // An empty detail adds no details button at all.
    if (!request.detail.isEmpty())
        box.setDetailedText(request.detail);
    // These defaults serve the Ok case, which leaves the switch without changing them.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.buttons) {
    case MessageButtons::Ok:
        break;
    case MessageButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        icon = QMessageBox::Question;
        break;
    case MessageButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        icon = QMessageBox::Question;
        break;
    case MessageButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        icon = QMessageBox::Question;
        break;
    case MessageButtons::Choices:
        // Returns before the icon and standard buttons are set, since runChoiceBox sets its own.
        return runChoiceBox(box, request);
    }
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        // Anything else, such as Cancel or closing the box: an OK box has only one answer, so it
        // gives Ok, and each other kind gives Cancel.
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
}

MessageAnswer show(const MessageRequest& request)
{
    // A copy: the responder may install another one while it runs.
    const MessageResponder responder = installedResponder();
    return responder ? responder(request) : runBox(request);
}

} // namespace

MessageAnswer showMessage(QWidget* owner, const QString& text, MessageButtons buttons)
{
    // The fixed caption comes from MessageCaption, converted from its UTF-16 literal.
    return showCaptionedMessage(owner, QString::fromUtf16(MessageCaption), text, buttons);
}

MessageAnswer showCaptionedMessage(QWidget* owner, const QString& caption, const QString& text,
                                   MessageButtons buttons)
{
    MessageRequest request;
    request.owner = owner;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    return show(request);
}

MessageAnswer showMessageWithDetail(QWidget* owner, const QString& text, const QString& detail)
{
    MessageRequest request;
    request.owner = owner;
    request.caption = QString::fromUtf16(MessageCaption);
    request.text = text;
    request.detail = detail;
    return show(request);
}

MessageAnswer askChoice(QWidget* owner, const QString& text, const QString& first, const QString& second)
{
    MessageRequest request;
    request.owner = owner;
    request.caption = QString::fromUtf16(MessageCaption);
    request.text = text;
    request.buttons = MessageButtons::Choices;
    request.choices = QStringList{first, second};
    return show(request);
}

MessageResponder setMessageResponder(MessageResponder responder)
{
    // Handing back the replaced responder lets a test restore it when done.
    MessageResponder previous = std::move(installedResponder());
    installedResponder() = std::move(responder);
    return previous;
}

} // namespace uilib
