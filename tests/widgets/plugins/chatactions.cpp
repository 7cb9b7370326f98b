// SPDX-License-Identifier: LGPL-2.1-or-later
// Offers one chat action for every person.
#include "testpersonactions.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/abstractpersonaction.h>

// Answers each request with one new action, built by the shared helper so that it carries the verb
// with the person's name, the URI and the chat kind, and then given an icon and a tooltip.
class ChatActions : public Orvel::AbstractPersonAction
{
    Q_OBJECT
public:
    ChatActions(QObject *parent, const QVariantList &)
        : Orvel::AbstractPersonAction(parent)
    {
    }

    QList<QAction *> actionsForPerson(const Orvel::PersonData &data, QObject *parent) const override
    {
        auto *const chat = makeTestAction(QStringLiteral("Chat with"), Orvel::TextChatAction, data, parent);
        // A theme without this icon yields a null one.
        chat->setIcon(QIcon::fromTheme(QStringLiteral("im-user")));
        chat->setToolTip(QStringLiteral("Start a chat"));
        return {chat};
    }
};

V_PLUGIN_CLASS_WITH_JSON(ChatActions, "chatactions.json")

#include "chatactions.moc"
