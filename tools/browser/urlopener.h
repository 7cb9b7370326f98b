// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_URLOPENER_H
#define LUMOPEOPLE_BROWSER_URLOPENER_H

#include <QObject>
#include <QSet>

class QUrl;

/**
 * Opens the URLs of some schemes (e-mail, phone, chat) for the whole application, as
 * QDesktopServices would, and says when no program on the desktop takes one: a person
 * action only logs it, and the user would see nothing happen.
 *
 * It is QDesktopServices' handler of its schemes until it goes; a handler set later for
 * one of them replaces it.
 */
class UrlOpener : public QObject
{
    Q_OBJECT
public:
    explicit UrlOpener(QObject *parent = nullptr);
    ~UrlOpener() override;

    /** Opens the URLs of @p scheme from now on; a scheme handled already stays so. */
    void handleScheme(const QString &scheme);

Q_SIGNALS:
    /** No program opened a URL; @p message says which. */
    void failed(const QString &message);

private Q_SLOTS:
    void open(const QUrl &url);

private:
    QSet<QString> m_schemes;
};

#endif
