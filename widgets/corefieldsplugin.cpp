// SPDX-License-Identifier: LGPL-2.1-or-later
#include "corefieldsplugin.h"

#include <LumoPeople/persondata.h>

#include <QLabel>

using namespace Orvel;

namespace
{
const int s_coreFieldWeight = 1;
}

CoreFieldsPlugin::CoreFieldsPlugin(const QString &key)
    : m_key(key)
{
}

CoreFieldsPlugin::~CoreFieldsPlugin() = default;

QString CoreFieldsPlugin::fieldLabel() const
{
    return m_key;
}

int CoreFieldsPlugin::fieldWeight() const
{
    return s_coreFieldWeight;
}

QWidget *CoreFieldsPlugin::createFieldWidget(const PersonData &person, QWidget *parent) const
{
    // A list property becomes text only when it holds exactly one text.
    const QString text = person.contactCustomProperty(m_key).toString();
    if (text.isEmpty()) {
        return nullptr;
    }
    // Values come from address books: shown as typed, never as markup.
    auto *const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
