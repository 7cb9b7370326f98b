#include "windowshot.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QTimer>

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
    // The bindings that follow the change run first; grabbing then lays out and renders
    // the scene as it stands.
    QTimer::singleShot(0, this, &WindowShot::save);
}

void WindowShot::save()
{
    // The scene is rendered into an image by the scene graph itself, which works on every
    // platform, offscreen included, where the window's own grab has no pixels to read.
    const QSharedPointer<QQuickItemGrabResult> grab = m_window ? m_window->contentItem()->grabToImage() : nullptr;
    if (!grab) {
        Q_EMIT finished(false);
        return;
    }
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [this, grab] {
        Q_EMIT finished(grab->saveToFile(m_file));
    });
}
