#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message box of the program goes through showMessage: the owner,
// the text, the buttons and the answer, with the caption "Vantrel". Tests
// install a responder in place of the modal box, so no test waits on a
// box nobody can click, and every message shown is recorded by whoever
// installed the responder.
namespace uilib {

// Choices: two buttons of the caller's texts (`MessageRequest::choices`),
// answered First or Second; Esc and the window's close button answer
// Cancel, which backs out of whatever asked.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, Choices };
enum class MessageAnswer { Ok, Cancel, Yes, No, First, Second };

struct MessageRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    // What went wrong in the core's own (English) words, shown under the
    // box's "Show Details" so the message itself stays in the user's
    // language; empty for none.
    QString detail;
    // The two button texts of MessageButtons::Choices, the first the
    // default; "&" marks the key that answers with Alt.
    QStringList choices;
};

using MessageResponder = std::function<MessageAnswer(const MessageRequest&)>;

inline constexpr char16_t MessageCaption[] = u"Vantrel";

// Shows the box (modal to `owner`) and returns the button chosen; closing
// the box without a button counts as Cancel, or as the only button of an
// OK box.
MessageAnswer showMessage(QWidget* owner, const QString& text,
                          MessageButtons buttons = MessageButtons::Ok);
// An OK box with `detail` behind its details button.
MessageAnswer showMessageWithDetail(QWidget* owner, const QString& text, const QString& detail);
// The same with a caption of its own, for the few questions whose caption
// is a language text (the delete confirmation).
MessageAnswer showCaptionedMessage(QWidget* owner, const QString& caption, const QString& text,
                                   MessageButtons buttons);

// A question with two answers of its own (Choices): First, Second, or
// Cancel when the box was closed without either.
MessageAnswer askChoice(QWidget* owner, const QString& text, const QString& first, const QString& second);

// Installs `responder` in place of the box; an empty one restores the
// box. Returns the responder it replaces.
MessageResponder setMessageResponder(MessageResponder responder);

} // namespace uilib
