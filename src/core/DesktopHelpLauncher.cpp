/*
 * Refuses anything that is not an existing regular file, then asks the desktop to open its
 * absolute path as a file URL; a refusal from openUrl means NoViewer.
 */
#include "DesktopHelpLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

HelpLauncher::Result DesktopHelpLauncher::open(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return Result::FileMissing;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? Result::Opened
                                                                                    : Result::NoViewer;
}
