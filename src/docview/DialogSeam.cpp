/*
 * Runs each modal dialog through the installed responder when one is set, else through
 * QDialog::exec; installedResponder's function-local static holds it.
 */
#include "docview/DialogSeam.h"

#include <QDialog>

namespace uilib {
namespace {

DialogResponder& installedResponder()
{
    static DialogResponder responder;
    return responder;
}

} // namespace

int runModal(QDialog& dialog)
{
    // A copy, so a responder that replaces itself mid-run stays alive.
    const DialogResponder responder = installedResponder();
    return responder ? responder(dialog) : dialog.exec();
}

DialogResponder setDialogResponder(DialogResponder responder)
{
    DialogResponder previous = std::move(installedResponder());
    installedResponder() = std::move(responder);
    return previous;
}

} // namespace uilib
