// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactactions.h"

#include "actionslogging.h"
#include "contacturls.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QAction>
#include <QDesktopServices>
#include <QIcon>
#include <QSet>

using Orvel::AbstractContact;
using Orvel::PersonData;

namespace
{
const char ActionTypeProperty[] = "actionType";

const QString MailIconName = QStringLiteral("mail-message-new");
const QString CallIconName = QStringLiteral("call-start");
const QString ChatIconName = QStringLiteral("im-user");

/** One kind of action: what it opens for an address, and how it shows. */
struct ActionKind {
    Orvel::ActionType type;
    const QString &iconName;
    /** The action's text, with the address for %1. */
    VLocalizedString text;
    QUrl (*url)(const QString &address);
};

void openUrl(const QUrl &url)
{
    if (!QDesktopServices::openUrl(url)) {
        qCWarning(LUMO_PEOPLE_ACTIONS) << "Could not open" << url.toString();
    }
}

/** The URL of the chat address @p uri; an address of any other scheme is refused, and logged. */
QUrl chatUrl(const QString &uri)
{
    const QUrl url = ContactUrls::chatUrl(uri);
    if (!url.isValid()) {
        // Even a URI that is not valid states its scheme.
        const QString scheme = QUrl(uri).scheme();
        if (!scheme.isEmpty() && !ContactUrls::isChatScheme(scheme)) {
            qCWarning(LUMO_PEOPLE_ACTIONS) << "No chat action for an address of the non-chat scheme" << scheme;
        }
    }
    return url;
}

/** Appends to @p actions one action of @p kind for each address of @p addresses that has a URL. */
void appendActions(const ActionKind &kind, const QStringList &addresses, QObject *parent, QList<QAction *> *actions)
{
    const QIcon icon = QIcon::fromTheme(kind.iconName);
    QSet<QString> opened;
    for (const QString &written : addresses) {
        const QString address = written.trimmed();
        const QUrl url = kind.url(address);
        // Two contacts of one person often hold the same address, not always in the same case.
        const QString key = url.toString(QUrl::FullyEncoded).toCaseFolded();
        if (!url.isValid() || opened.contains(key)) {
            continue;
        }
        opened.insert(key);
        auto *const action = new QAction(icon, kind.text.subs(address).toString(), parent);
        action->setProperty(ActionTypeProperty, kind.type);
        QObject::connect(action, &QAction::triggered, action, [url] {
            openUrl(url);
        });
        actions->append(action);
    }
}
}

ContactActions::ContactActions(QObject *parent, const QVariantList &)
    : Orvel::AbstractPersonAction(parent)
{
}

QList<QAction *> ContactActions::actionsForPerson(const PersonData &data, QObject *parent) const
{
    QList<QAction *> actions;
    // A source may give a preferred address only; listed twice, it still makes one action.
    appendActions({Orvel::SendEmailAction, MailIconName,
                   vi18ndc(LUMO_TRANSLATION_DOMAIN, "@action %1 is an e-mail address", "Send E-mail to %1"), ContactUrls::mailUrl},
                  data.allEmails() << data.email(), parent, &actions);
    appendActions({Orvel::AudioCallAction, CallIconName, vi18ndc(LUMO_TRANSLATION_DOMAIN, "@action %1 is a phone number", "Call %1"),
                   ContactUrls::callUrl},
                  data.contactCustomProperty(AbstractContact::AllPhoneNumbersProperty).toStringList()
                      << data.contactCustomProperty(AbstractContact::PhoneNumberProperty).toString(),
                  parent, &actions);
    appendActions({Orvel::TextChatAction, ChatIconName, vi18ndc(LUMO_TRANSLATION_DOMAIN, "@action %1 is a chat address", "Chat with %1"),
                   chatUrl},
                  data.contactCustomProperty(AbstractContact::AllImppProperty).toStringList(), parent, &actions);
    return actions;
}
