// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaccountsource.h"

#include "carddavclient.h"
#include "carddavlogging.h"

#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QTimer>

// Keeps the address books of one account in step with the server. A sync is a chain of callbacks:
// synchronize() gets the password and a client if there is none, then starts a discovery;
// discovered() matches m_books with the books found and syncs them; bookSynchronized() adds up
// their results; finish() ends the sync, failed or not, and starts the next if one was asked for
// meanwhile. m_running keeps this to one sync at a time. Edits go straight to a book, outside the
// chain.
CardDavAccountSource::CardDavAccountSource(const CardDavAccount &account, const QString &cacheRoot, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_cacheRoot(cacheRoot)
{
}

CardDavAccountSource::~CardDavAccountSource() = default;

QString CardDavAccountSource::name() const
{
    return m_account.name;
}

bool CardDavAccountSource::load()
{
    // The name is appended to the root as it is, so m_cacheRoot has to end in a slash: "/c/" and
    // "work" give "/c/work".
    const QDir folder(m_cacheRoot + m_account.name);
    const QStringList books = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &book : books) {
        const CardDavCache cache(folder.filePath(book));
        if (!cache.exists()) {
            continue;
        }
        CardDavAddressBook *addressBook = addBook(cache);
        // addBook() has already put the book into m_books, so one that cannot be read is taken out
        // again; discovered() adds it anew if the server has it.
        if (!addressBook->load()) {
            m_books.removeOne(addressBook);
            delete addressBook;
        }
    }
    m_ready = !m_books.isEmpty();
    return m_ready;
}

QMap<QString, Orvel::AbstractContact::Ptr> CardDavAccountSource::contacts() const
{
    QMap<QString, Orvel::AbstractContact::Ptr> result;
    for (const CardDavAddressBook *book : m_books) {
        result.insert(book->contacts());
    }
    return result;
}

bool CardDavAccountSource::isSynchronizing() const
{
    return m_running;
}

bool CardDavAccountSource::isReady() const
{
    return m_ready;
}

void CardDavAccountSource::synchronize()
{
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_changes = {};
    m_error.clear();
    // Without a client this method runs twice for one sync: the first pass gets the password, and
    // connectWithPassword() calls it again to start the discovery. Later syncs keep m_client until
    // finish() drops it after a failure.
    if (m_client) {
        auto *discovery = new CardDavDiscovery(m_client, m_account.url, this);
        connect(discovery, &CardDavDiscovery::finished, this, &CardDavAccountSource::discovered);
        connect(discovery, &CardDavDiscovery::finished, discovery, &QObject::deleteLater);
        discovery->start();
    } else if (m_account.passwordCommand.isEmpty()) {
        connectWithPassword(m_account.password);
    } else {
        readPassword();
    }
}

void CardDavAccountSource::readPassword()
{
    auto *process = new QProcess(this);
    // Its messages reach the user; its output is the password and never shown.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto *timeout = new QTimer(process);
    timeout->setSingleShot(true);
    // The timer belongs to the process and goes with it. A killed process ends abnormally, so a
    // timeout is reported by the finished() handler like a failed command.
    connect(timeout, &QTimer::timeout, process, &QProcess::kill);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only this error is handled here, since no finished() follows it. A crash raises both
        // signals and would otherwise call finish() twice.
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
            finish(QStringLiteral("the password command \"%1\" of \"%2\" could not be started")
                       .arg(m_account.passwordCommand.constFirst(), m_account.file));
        }
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                const QByteArray output = process->readAllStandardOutput();
                if (status != QProcess::NormalExit || code != 0) {
                    finish(QStringLiteral("the password command \"%1\" of \"%2\" failed")
                               .arg(m_account.passwordCommand.constFirst(), m_account.file));
                    return;
                }
                QByteArray line = output.left(output.indexOf('\n'));
                if (line.endsWith('\r')) {
                    line.chop(1);
                }
                connectWithPassword(QString::fromUtf8(line));
            });
    timeout->start(PasswordTimeout * 1000);
    process->start(m_account.passwordCommand.constFirst(), m_account.passwordCommand.mid(1), QIODevice::ReadOnly);
}

void CardDavAccountSource::connectWithPassword(const QString &password)
{
    QList<QSslCertificate> certificates;
    if (!m_account.caFile.isEmpty()) {
        // FixedString takes the path literally; as a pattern, a "*" or "[" in the file name could
        // match other files.
        certificates = QSslCertificate::fromPath(m_account.caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (certificates.isEmpty()) {
            finish(QStringLiteral("the \"caFile\" \"%1\" of \"%2\" holds no certificate")
                       .arg(m_account.caFile, m_account.file));
            return;
        }
    }
    m_client = new CardDavClient(m_account.url, m_account.user, password, certificates, this);
    m_client->setTimeouts(m_account.idleTimeout, m_account.requestTimeout);
    for (CardDavAddressBook *book : qAsConst(m_books)) {
        book->setClient(m_client);
    }
    // Cleared first, as synchronize() would otherwise only set m_again and return, and the sync
    // would never end. m_client is set now, so this call goes on to the discovery.
    m_running = false;
    synchronize();
}

void CardDavAccountSource::discovered(const QVector<CardDavDiscovery::AddressBook> &books, const QString &error)
{
    if (!error.isEmpty()) {
        finish(error);
        return;
    }
    // Books gone from the server leave the cache too.
    for (int i = m_books.size() - 1; i >= 0; --i) {
        CardDavAddressBook *book = m_books.at(i);
        const bool kept = std::any_of(books.begin(), books.end(),
                                      [book](const CardDavDiscovery::AddressBook &found) { return found.url == book->url(); });
        if (!kept) {
            const int removed = book->discard();
            m_changes.removed += removed;
            qCInfo(LUMO_PEOPLE_CARDDAV).noquote()
                << QStringLiteral("The address book \"%1\" of CardDAV account \"%2\" is gone from the server; its %3 contacts are removed")
                       .arg(book->url().toDisplayString(), m_account.name)
                       .arg(removed);
            Q_EMIT addressBookRemoved(book->url(), removed);
            // The loop runs from the end, so this shifts only books already looked at.
            m_books.remove(i);
            book->deleteLater();
        }
    }
    for (const CardDavDiscovery::AddressBook &found : books) {
        const bool known = std::any_of(m_books.begin(), m_books.end(),
                                       [&found](const CardDavAddressBook *book) { return book->url() == found.url; });
        if (!known) {
            CardDavAddressBook *book = addBook(CardDavCache(CardDavCache::folderFor(m_cacheRoot, m_account.name, found.url)));
            // A new book has read no state from the cache, so it learns its URL only here, before
            // its first sync.
            book->setLocation(found.url, found.displayName);
        }
    }
    // Without a book, no bookSynchronized() would come to end the sync.
    if (m_books.isEmpty()) {
        finish(QString());
        return;
    }
    // All are awaited before any starts, as a book may end its sync at once.
    const QVector<CardDavAddressBook *> syncing = m_books;
    for (const CardDavAddressBook *book : syncing) {
        // A book already syncing only notes that another sync is due, and so signals
        // synchronized() twice: first for the old sync, then for the one asked for here. The
        // second argument tells of that case.
        m_awaited.await(book, book->isSynchronizing());
    }
    for (CardDavAddressBook *book : syncing) {
        book->synchronize();
    }
}

CardDavAddressBook *CardDavAccountSource::addBook(const CardDavCache &cache)
{
    auto *book = new CardDavAddressBook(m_account.name, cache, this);
    book->setClient(m_client);
    connect(book, &CardDavAddressBook::contactAdded, this, &CardDavAccountSource::contactAdded);
    connect(book, &CardDavAddressBook::contactChanged, this, &CardDavAccountSource::contactChanged);
    connect(book, &CardDavAddressBook::contactRemoved, this, &CardDavAccountSource::contactRemoved);
    connect(book, &CardDavAddressBook::changeAnswered, this, &CardDavAccountSource::changeAnswered);
    connect(book, &CardDavAddressBook::synchronized, this,
            [this, book](const CardDavAddressBook::Changes &changes, const QString &error) {
                bookSynchronized(book, changes, error);
            });
    m_books.append(book);
    return book;
}

void CardDavAccountSource::bookSynchronized(CardDavAddressBook *book, const CardDavAddressBook::Changes &changes,
                                            const QString &error)
{
    // Neither the sync of an edit nor one under way when the account asked is its part.
    if (!m_awaited.take(book)) {
        return;
    }
    m_changes.added += changes.added;
    m_changes.changed += changes.changed;
    m_changes.removed += changes.removed;
    // The first error is kept while the counts go on adding up: if one of two books fails without
    // changes and the other gets 3 new contacts, the sync ends with that error and 3 added.
    if (m_error.isEmpty()) {
        m_error = error;
    }
    if (m_awaited.isEmpty()) {
        finish(m_error);
    }
}

void CardDavAccountSource::finish(const QString &error)
{
    // Only a change of m_failing is logged, so it is updated after both tests: failure, failure,
    // success gives one warning, nothing, then one message of recovery. A first success logs
    // nothing.
    if (!error.isEmpty() && !m_failing) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("CardDAV account \"%1\" could not be synchronised: %2").arg(m_account.name, error);
    } else if (error.isEmpty() && m_failing) {
        qCInfo(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("CardDAV account \"%1\" is synchronised again").arg(m_account.name);
    }
    m_failing = !error.isEmpty();
    if (!error.isEmpty() && m_client) {
        // The password or the certificates may have changed: the next sync reads them anew.
        m_client->deleteLater();
        m_client = nullptr;
        // The books' own syncs on it end now: their answers go with it.
        const QVector<CardDavAddressBook *> books = m_books;
        for (CardDavAddressBook *book : books) {
            book->setClient(nullptr);
        }
    }
    // Cleared before the signal, so that a receiver calling synchronize() starts a sync at once.
    m_running = false;
    m_ready = true;
    // A sync started by a receiver resets m_changes, so the signal carries a copy.
    const CardDavAddressBook::Changes changes = m_changes;
    Q_EMIT synchronized(changes, error);
    if (m_again) {
        // Cleared before the call, which may set it again: if a receiver has started a sync by
        // now, one more follows that.
        m_again = false;
        synchronize();
    }
}

bool CardDavAccountSource::addContact(const QVariantMap &properties)
{
    if (m_books.isEmpty()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("Cannot add a contact: the CardDAV account \"%1\" has no address book").arg(m_account.name);
        return false;
    }
    // Books loaded from the cache come first, by folder name, then those discovered later. True
    // means only that the request was sent; changeAnswered() brings the outcome.
    return m_books.constFirst()->addContact(properties);
}

bool CardDavAccountSource::deleteContact(const QString &uri)
{
    for (CardDavAddressBook *book : qAsConst(m_books)) {
        if (book->hasContact(uri)) {
            // The contact stays listed after a true result: the book's sync that follows the
            // server's answer takes it out.
            return book->deleteContact(uri);
        }
    }
    return false;
}
