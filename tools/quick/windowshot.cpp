// SPDX-License-Identifier: LGPL-2.1-or-later
#include "windowshot.h"

#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQmlProperty>
#include <QQuickWindow>

namespace
{
const QString s_settledProperty = QStringLiteral("settled");
}

WindowShot::WindowShot(QQuickWindow *window, const QString &file, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_file(file)
{
}

void WindowShot::start()
{
    QQmlProperty(m_window, s_settledProperty).connectNotifySignal(this, SLOT(saveWhenSettled()));
    saveWhenSettled();
}

void WindowShot::saveWhenSettled()
{
    if (m_saving || !m_window || !QQmlProperty::read(m_window, s_settledProperty).toBool()) {
        return;
    }
    m_saving = true;
    // The next frame shows the settled scene, laid out at the window's size; a window
    // not yet on screen has none to grab before it.
    connect(m_window, &QQuickWindow::frameSwapped, this, &WindowShot::save, Qt::QueuedConnection);
    m_window->update();
}

void WindowShot::save()
{
    if (!m_window) {
        Q_EMIT finished(false);
        return;
    }
    disconnect(m_window, &QQuickWindow::frameSwapped, this, &WindowShot::save);
    // The scene is rendered into an image by the scene graph itself, which works on every
    // platform, offscreen included, where the window's own grab has no pixels to read.
    const QSharedPointer<QQuickItemGrabResult> grab = m_window->contentItem()->grabToImage();
    if (!grab) {
        Q_EMIT finished(false);
        return;
    }
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [this, grab] {
        Q_EMIT finished(grab->saveToFile(m_file));
    });
}
