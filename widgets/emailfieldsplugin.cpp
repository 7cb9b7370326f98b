// SPDX-License-Identifier: LGPL-2.1-or-later
#include "emailfieldsplugin.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/persondata.h>

#include <QLabel>
#include <QVBoxLayout>

using namespace Orvel;

namespace
{
// Builds the e-mail row of the person details: a translated caption and a column of labels, one
// per address in the order allEmails() gives them.
const int s_emailFieldWeight = 50;
}

EmailFieldsPlugin::EmailFieldsPlugin() = default;

EmailFieldsPlugin::~EmailFieldsPlugin() = default;

QString EmailFieldsPlugin::fieldLabel() const
{
    return vi18ndc(LUMO_TRANSLATION_DOMAIN, "E-mail field label", "E-mail").toString();
}

int EmailFieldsPlugin::fieldWeight() const
{
    return s_emailFieldWeight;
}

QWidget *EmailFieldsPlugin::createFieldWidget(const PersonData &person, QWidget *parent) const
{
    const QStringList addresses = person.allEmails();
    // Checked before a widget is made, so the parent gets no empty child.
    if (addresses.isEmpty()) {
        return nullptr;
    }
    auto *const widget = new QWidget(parent);
    auto *const layout = new QVBoxLayout(widget);
    // The style's default margins would set the addresses in from the widget's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &address : addresses) {
        auto *const label = new QLabel(address, widget);
        // By default a label guesses the format and would render an address that looks like
        // markup.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    return widget;
}
