// SPDX-License-Identifier: LGPL-2.1-or-later
#include "sourcewarnings.h"

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>

#include <QThread>

#include <atomic>

namespace
{
// Sources may log from threads of their own: only the object's thread records, and the
// handler before stays reachable after the object is gone.
std::atomic<SourceWarnings *> s_current{nullptr};
std::atomic<QtMessageHandler> s_previous{nullptr};

/** The logging categories of the sources that name theirs. */
QByteArrayList sourceCategories()
{
    QByteArrayList categories;
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        if (auto *const description = qobject_cast<Orvel::SourceDescription *>(source)) {
            categories.append(description->logCategory().toUtf8());
        }
    }
    return categories;
}
}

SourceWarnings::SourceWarnings()
    : m_categories(sourceCategories())
    , m_thread(QThread::currentThread())
{
    Q_ASSERT(!s_current);
    s_current = this;
    s_previous = qInstallMessageHandler(&SourceWarnings::handle);
}

SourceWarnings::~SourceWarnings()
{
    qInstallMessageHandler(s_previous);
    s_current = nullptr;
}

QString SourceWarnings::last() const
{
    return m_last;
}

void SourceWarnings::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    SourceWarnings *const current = s_current;
    if (current && current->m_thread == QThread::currentThread() && (type == QtWarningMsg || type == QtCriticalMsg) && context.category
        && current->m_categories.contains(QByteArray(context.category))) {
        current->m_last = message;
    }
    // Null only for a message of another thread while the handler is being installed.
    if (const QtMessageHandler previous = s_previous) {
        previous(type, context, message);
    }
}
