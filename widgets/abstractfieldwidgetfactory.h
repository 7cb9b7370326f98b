// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_ABSTRACTFIELDWIDGETFACTORY_H
#define ORVEL_ABSTRACTFIELDWIDGETFACTORY_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <QObject>

class QWidget;

namespace Orvel
{
class PersonData;

/**
 * Makes one row of the person details view: a caption and a widget showing one field
 * of a person. Field widget plugins ("orvel/widgets") provide objects of this class.
 */
class LUMOPEOPLEWIDGETS_EXPORT AbstractFieldWidgetFactory : public QObject
{
    Q_OBJECT
public:
    explicit AbstractFieldWidgetFactory(QObject *parent = nullptr);
    ~AbstractFieldWidgetFactory() override;

    /** The caption of the row, without a trailing colon. */
    virtual QString fieldLabel() const = 0;

    /**
     * A weight for ordering rows; 100 unless overridden. The details view shows rows in
     * the order its factories were found and does not ask for it.
     */
    virtual int fieldWeight() const;

    /**
     * A new widget showing the field of @p person, created with @p parent as its parent,
     * or null when the person has nothing to show for this field. @p person lives as long
     * as the row the widget is shown in.
     */
    virtual QWidget *createFieldWidget(const PersonData &person, QWidget *parent) const = 0;
};

}

#endif
