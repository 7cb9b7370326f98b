#ifndef VCARDSTORE_H
#define VCARDSTORE_H

#include "vcardeditor.h"
#include "vcardfolders.h"
#include "vcardindex.h"
#include "vcardscanner.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QMap>
#include <QObject>

/**
 * The contacts of the vCard data source, read from the configured folders and kept up to
 * date, and the changes the source makes to them.
 *
 * It ties together the index of the cards read (VCardIndex), the listing and watching of
 * the folders that fills it (VCardScanner) and the changes written to the files
 * (VCardEditor). VCardNaming tells which card has which URI.
 */
class VCardStore : public QObject
{
    Q_OBJECT
public:
    using Watching = VCardScanner::Watching;

    VCardStore(const VCardFolders &folders, Watching watching, QObject *parent = nullptr);
    ~VCardStore() override;

    /** Sets the most memory the cards may take (VCardScanner::setMemoryLimit()); before start(). */
    void setMemoryLimit(qint64 bytes);
    /** Schedules the first listing, once. */
    void start();
    bool isLoaded() const;
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;

    // The changes of the source, made as VCardEditor describes them.
    bool addContact(const QVariantMap &properties);
    bool deleteContact(const QString &uri);
    bool writeProperty(const QString &uri, const QString &key, const QVariant &value);

Q_SIGNALS:
    void loaded(bool success);
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    /** A rescan announced its changes; the first follows the setup of the watches. */
    void rescanned();

private:
    VCardIndex m_index;
    VCardScanner m_scanner;
    VCardEditor m_editor;
};

#endif
