// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_COREFIELDSPLUGIN_H
#define ORVEL_COREFIELDSPLUGIN_H

#include "abstractfieldwidgetfactory.h"

#include <QString>

namespace Orvel
{
/** The row of one person property, shown as text and captioned with the property key itself. */
class CoreFieldsPlugin : public AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    explicit CoreFieldsPlugin(const QString &key);
    ~CoreFieldsPlugin() override;

    QString fieldLabel() const override;
    int fieldWeight() const override;
    /** A label with the property's value as text; null when that text is empty. */
    QWidget *createFieldWidget(const PersonData &person, QWidget *parent) const override;

private:
    const QString m_key;
};

}

#endif
