// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONDETAILSVIEW_H
#define ORVEL_PERSONDETAILSVIEW_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <QWidget>

#include <memory>

namespace Orvel
{
class PersonData;
class PersonDetailsViewPrivate;

/**
 * Shows one person: avatar, presence icon and name on top, and below them a form of
 * rows, each a caption and a widget made by a field widget factory.
 *
 * The rows come from the built-in factories (the "name" and "all-email" properties and
 * the person's e-mail addresses) and then from every field widget plugin
 * ("orvel/widgets"), in the order the plugins are listed; their weights are not
 * consulted. Plugins are loaded anew by every view, which owns and deletes them. The
 * view rebuilds its contents whenever the person's data changes.
 */
class LUMOPEOPLEWIDGETS_EXPORT PersonDetailsView : public QWidget
{
    Q_OBJECT
public:
    explicit PersonDetailsView(QWidget *parent = nullptr);
    ~PersonDetailsView() override;

public Q_SLOTS:
    /**
     * Shows @p person and follows its changes from now on instead of the person shown
     * before; null clears the view. The view does not own @p person, which may be deleted
     * while shown: the view keeps what it shows until the next setPerson().
     */
    void setPerson(Orvel::PersonData *person);

private Q_SLOTS:
    void reload();

private:
    std::unique_ptr<PersonDetailsViewPrivate> const d;
};

}

#endif
