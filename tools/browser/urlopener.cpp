// SPDX-License-Identifier: LGPL-2.1-or-later
#include "urlopener.h"

#include <QDesktopServices>
#include <QUrl>

// Registers itself with QDesktopServices for the schemes it is given, passes their URLs on to the
// desktop and reports a refusal through failed().
UrlOpener::UrlOpener(QObject *parent)
    : QObject(parent)
{
}

UrlOpener::~UrlOpener()
{
    for (const QString &scheme : qAsConst(m_schemes)) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

void UrlOpener::handleScheme(const QString &scheme)
{
    if (!scheme.isEmpty() && !m_schemes.contains(scheme)) {
        m_schemes.insert(scheme);
        // Qt calls the slot by this name, so renaming open() breaks it without a compile error.
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
}

void UrlOpener::open(const QUrl &url)
{
    // Called from within a handler, openUrl() goes to the desktop's own programs.
    if (!QDesktopServices::openUrl(url)) {
        Q_EMIT failed(tr("No program could open \"%1\".").arg(url.toDisplayString()));
    }
}
