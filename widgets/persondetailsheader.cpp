// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailsheader.h"

#include <LumoI18n/vlocalizedstring.h>

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

using namespace Orvel;

namespace
{
// Builds the form at the top of the details view as a grid: the avatar in the first column, the
// presence icon in the second, the name above the details line in the third. setupUi() makes the
// labels as children of the form and leaves their pointers in the public members, through which
// the view fills them later; until it has run, they are null.
const int s_headerHeight = 96;
const QSize s_avatarMaximumSize(96, 96);
const QSize s_presenceMaximumSize(64, 64);
const QSize s_horizontalSpacerSize(40, 20);
const QSize s_verticalSpacerSize(20, 40);
}

void PersonDetailsHeader::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("PersonDetailsPresentation"));
    // Only the height is limited; QWIDGETSIZE_MAX is Qt's value for no maximum.
    form->setMaximumSize(QWIDGETSIZE_MAX, s_headerHeight);

    gridLayout = new QGridLayout(form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    avatarPixmapLabel = new QLabel(form);
    avatarPixmapLabel->setObjectName(QStringLiteral("avatarPixmapLabel"));
    QSizePolicy avatarPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    avatarPolicy.setHorizontalStretch(0);
    avatarPolicy.setVerticalStretch(0);
    // setSizePolicy() replaces the whole policy, so the label's own height-for-width flag is
    // carried over.
    avatarPolicy.setHeightForWidth(avatarPixmapLabel->sizePolicy().hasHeightForWidth());
    avatarPixmapLabel->setSizePolicy(avatarPolicy);
    avatarPixmapLabel->setMinimumSize(0, 0);
    avatarPixmapLabel->setMaximumSize(s_avatarMaximumSize);
    avatarPixmapLabel->setText(vi18nd(LUMO_TRANSLATION_DOMAIN, "Avatar").toString());
    // Spans rows 0 to 3, beside the name in row 0, the details in row 1 and the vertical spacer in
    // row 2.
    gridLayout->addWidget(avatarPixmapLabel, 0, 0, 4, 1);

    presencePixmapLabel = new QLabel(form);
    presencePixmapLabel->setObjectName(QStringLiteral("presencePixmapLabel"));
    presencePixmapLabel->setMaximumSize(s_presenceMaximumSize);
    gridLayout->addWidget(presencePixmapLabel, 0, 1, 1, 1);

    nameLabel = new QLabel(form);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    // Names come from address books: shown as typed, never as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    gridLayout->addWidget(nameLabel, 0, 2, 1, 1);

    detailsLabel = new QLabel(form);
    detailsLabel->setObjectName(QStringLiteral("detailsLabel"));
    gridLayout->addWidget(detailsLabel, 1, 2, 1, 1);

    gridLayout->addItem(new QSpacerItem(s_horizontalSpacerSize.width(), s_horizontalSpacerSize.height(), QSizePolicy::Expanding,
                                        QSizePolicy::Minimum),
                        0, 3, 1, 1);
    gridLayout->addItem(new QSpacerItem(s_verticalSpacerSize.width(), s_verticalSpacerSize.height(), QSizePolicy::Minimum,
                                        QSizePolicy::Expanding),
                        2, 2, 1, 1);

    // Has to come last: it looks up the children by object name, so they must exist and be named
    // by now.
    QMetaObject::connectSlotsByName(form);
}
