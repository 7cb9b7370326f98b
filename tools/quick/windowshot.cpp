#include "windowshot.h"

#include <QImage>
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
    const QImage image = m_window ? m_window->grabWindow() : QImage();
    Q_EMIT finished(!image.isNull() && image.save(m_file, "PNG"));
}
