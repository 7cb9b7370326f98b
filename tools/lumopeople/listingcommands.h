#ifndef LUMOPEOPLE_LISTINGCOMMANDS_H
#define LUMOPEOPLE_LISTINGCOMMANDS_H

#include <QJsonObject>
#include <QObject>

class PersonCatalog;
class VJob;

/**
 * The commands that print persons: list, show and duplicates, as text or as JSON.
 * Each runs over a loaded catalog and reports its exit code through finished().
 */
class ListingCommands : public QObject
{
    Q_OBJECT
public:
    ListingCommands(PersonCatalog *catalog, bool json, QObject *parent = nullptr);
    ~ListingCommands() override;

    void list();
    void show(const QString &id);
    /** Starts the duplicates finder; finished() follows when it has reported. */
    void duplicates();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void printDuplicates(VJob *job);
    void print(const QJsonValue &json, const QString &text);
    /** Says why there is nothing to list, when there is nothing. */
    void reportEmptyState() const;

    PersonCatalog *const m_catalog;
    const bool m_json;
};

#endif
