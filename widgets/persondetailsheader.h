// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONDETAILSHEADER_H
#define ORVEL_PERSONDETAILSHEADER_H

class QGridLayout;
class QLabel;
class QWidget;

namespace Orvel
{
/**
 * The fixed top of the person details view: avatar, presence icon and name. The labels
 * belong to the widget the form is set up on.
 */
class PersonDetailsHeader
{
public:
    /** Builds the form on @p form, then connects the slots of @p form to its children by name. */
    void setupUi(QWidget *form);

    QGridLayout *gridLayout = nullptr;
    QLabel *avatarPixmapLabel = nullptr;
    QLabel *presencePixmapLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *detailsLabel = nullptr;
};

}

#endif
