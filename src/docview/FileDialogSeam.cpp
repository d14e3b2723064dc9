/*
 * Sends the program's open, save and folder choosers through one path: each public function fills
 * a FileDialogRequest through makeRequest and passes it to ask(). ask() gives the request to the
 * installed responder when there is one, otherwise to the QFileDialog static function that matches
 * its kind. setFileDialogResponder swaps the responder kept in installedResponder's function-local
 * static and hands back the old one.
 */
#include "docview/FileDialogSeam.h"

#include <QFileDialog>

namespace uilib {
namespace {

FileDialogResponder& installedResponder()
{
    static FileDialogResponder responder;
    return responder;
}

QString ask(const FileDialogRequest& request)
{
    // Copied before the call, so a responder that installs another one while it runs stays alive
    // until it returns.
    const FileDialogResponder responder = installedResponder();
    if (responder)
        return responder(request);
    switch (request.kind) {
    case FileDialogRequest::OpenFile:
        return QFileDialog::getOpenFileName(request.owner, request.caption, request.directory,
                                            request.filter);
    case FileDialogRequest::SaveFile:
        // selectedFilter goes through as given; null is what QFileDialog takes when no chosen
        // filter is asked for.
        return QFileDialog::getSaveFileName(request.owner, request.caption, request.directory,
                                            request.filter, request.selectedFilter);
    case FileDialogRequest::Folder:
        // A folder chooser has no filter, so request.filter plays no part here.
        return QFileDialog::getExistingDirectory(request.owner, request.caption, request.directory);
    }
    // Only a kind outside the enum reaches here; the empty text reads as Cancel.
    return QString();
}

FileDialogRequest makeRequest(FileDialogRequest::Kind kind, QWidget* owner, const QString& caption,
                              const QString& directory, const QString& filter)
{
    FileDialogRequest request;
    request.kind = kind;
    request.owner = owner;
    request.caption = caption;
    request.directory = directory;
    request.filter = filter;
    return request;
}

} // namespace

QString getOpenFileName(QWidget* owner, const QString& caption, const QString& directory,
                        const QString& filter)
{
    return ask(makeRequest(FileDialogRequest::OpenFile, owner, caption, directory, filter));
}

QString getSaveFileName(QWidget* owner, const QString& caption, const QString& directory,
                        const QString& filter, QString* selectedFilter)
{
    FileDialogRequest request = makeRequest(FileDialogRequest::SaveFile, owner, caption, directory, filter);
    // makeRequest leaves selectedFilter null, so the save chooser sets it afterwards.
    request.selectedFilter = selectedFilter;
    return ask(request);
}

QString getExistingDirectory(QWidget* owner, const QString& caption, const QString& directory)
{
    return ask(makeRequest(FileDialogRequest::Folder, owner, caption, directory, QString()));
}

FileDialogResponder setFileDialogResponder(FileDialogResponder responder)
{
    FileDialogResponder previous = std::move(installedResponder());
    installedResponder() = std::move(responder);
    return previous;
}

} // namespace uilib
