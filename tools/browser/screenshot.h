// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_SCREENSHOT_H
#define LUMOPEOPLE_BROWSER_SCREENSHOT_H

#include <QObject>
#include <QString>

class BrowserWindow;
class QWidget;

/**
 * Renders the browser into a PNG file once it has settled, and ends the application:
 * with status 0 when the file was written, 1 otherwise. It is a child of the window.
 */
class Screenshot : public QObject
{
    Q_OBJECT
public:
    enum Subject {
        Window, ///< the browser window with its first person
        DuplicatesManager, ///< the duplicates manager with its first group opened
    };

    Screenshot(BrowserWindow *window, Subject subject, const QString &file);
    ~Screenshot() override;

private:
    void shootDuplicatesManager();
    /** Saves @p widget once the event loop has laid it out and ends the application. */
    void saveLater(QWidget *widget);
    void finish(bool written, const QString &problem);

    BrowserWindow *const m_window;
    const Subject m_subject;
    const QString m_file;
};

#endif
