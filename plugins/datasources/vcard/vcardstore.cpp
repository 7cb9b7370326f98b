#include "vcardstore.h"

VCardStore::VCardStore(const VCardFolders &folders, Watching watching, QObject *parent)
    : QObject(parent)
    , m_index(folders, this)
    , m_scanner(folders, &m_index, watching)
    , m_editor(folders, &m_index, &m_scanner)
{
    connect(&m_scanner, &VCardScanner::loaded, this, &VCardStore::loaded);
    connect(&m_scanner, &VCardScanner::contactAdded, this, &VCardStore::contactAdded);
    connect(&m_scanner, &VCardScanner::contactChanged, this, &VCardStore::contactChanged);
    connect(&m_scanner, &VCardScanner::contactRemoved, this, &VCardStore::contactRemoved);
    connect(&m_scanner, &VCardScanner::rescanned, this, &VCardStore::rescanned);
}

VCardStore::~VCardStore() = default;

void VCardStore::setMemoryLimit(qint64 bytes)
{
    m_scanner.setMemoryLimit(bytes);
}

void VCardStore::start()
{
    m_scanner.start();
}

bool VCardStore::isLoaded() const
{
    return m_scanner.isLoaded();
}

QMap<QString, Orvel::AbstractContact::Ptr> VCardStore::contacts() const
{
    return m_index.contacts();
}

bool VCardStore::addContact(const QVariantMap &properties)
{
    return m_editor.addContact(properties);
}

bool VCardStore::deleteContact(const QString &uri)
{
    return m_editor.deleteContact(uri);
}

bool VCardStore::writeProperty(const QString &uri, const QString &key, const QVariant &value)
{
    return m_editor.writeProperty(uri, key, value);
}
