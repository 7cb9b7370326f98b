#include "sourcewarnings.h"

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>

namespace
{
SourceWarnings *s_current = nullptr;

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
    , m_previous(qInstallMessageHandler(&SourceWarnings::handle))
{
    Q_ASSERT(!s_current);
    s_current = this;
}

SourceWarnings::~SourceWarnings()
{
    s_current = nullptr;
    qInstallMessageHandler(m_previous);
}

QString SourceWarnings::last() const
{
    return m_last;
}

void SourceWarnings::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_current && (type == QtWarningMsg || type == QtCriticalMsg) && context.category
        && s_current->m_categories.contains(QByteArray(context.category))) {
        s_current->m_last = message;
    }
    if (s_current) {
        s_current->m_previous(type, context, message);
    }
}
