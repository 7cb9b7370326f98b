// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_EMAILFIELDSPLUGIN_H
#define ORVEL_EMAILFIELDSPLUGIN_H

#include "abstractfieldwidgetfactory.h"

namespace Orvel
{
/** The row of every e-mail address of a person, one under the other. */
class EmailFieldsPlugin : public AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    EmailFieldsPlugin();
    ~EmailFieldsPlugin() override;

    QString fieldLabel() const override;
    int fieldWeight() const override;
    /** A widget with one label per address; null when the person has none. */
    QWidget *createFieldWidget(const PersonData &person, QWidget *parent) const override;
};

}

#endif
