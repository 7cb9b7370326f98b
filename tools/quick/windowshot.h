// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_QUICK_WINDOWSHOT_H
#define LUMOPEOPLE_QUICK_WINDOWSHOT_H

#include <QObject>
#include <QPointer>

class QQuickWindow;

/**
 * Saves a window as a PNG file once it has settled: once its "settled" property is true,
 * every row loaded and no page moving. finished() tells the outcome.
 */
class WindowShot : public QObject
{
    Q_OBJECT
public:
    WindowShot(QQuickWindow *window, const QString &file, QObject *parent = nullptr);

    /** Waits for the window to settle, then saves it. */
    void start();

Q_SIGNALS:
    /** The window was saved (@p saved true) or the file could not be written. */
    void finished(bool saved);

private Q_SLOTS:
    void saveWhenSettled();

private:
    void save();

    QPointer<QQuickWindow> const m_window;
    QString const m_file;
    bool m_saving = false;
};

#endif
