// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailsview.h"

#include "abstractfieldwidgetfactory.h"
#include "corefieldsplugin.h"
#include "emailfieldsplugin.h"
#include "persondetailsheader.h"
#include "widgetslogging.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoCoreAddons/vpluginmetadata.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <vector>

using namespace Orvel;

namespace
{
// Shows one person as a header above a form of field rows, and rebuilds the form whenever the
// person reports a change. The constructor sets up the fixed parts and loads the row factories
// once. setPerson() moves the change connection to the new person and calls reload(), which puts
// an empty field area in place of the old one, fills the header and has addRow() ask each factory
// for a widget.
const QSize s_avatarSize(96, 96);
const int s_presenceIconSize = 32;
const int s_rowSpacing = 4;
const QFont::Weight s_valueWeight = QFont::Bold;
const QLatin1Char s_captionEnd(':');
const QString s_pluginNamespace = QStringLiteral(LUMO_FIELD_PLUGIN_NAMESPACE);
}

class Orvel::PersonDetailsViewPrivate
{
public:
    PersonDetailsViewPrivate() = default;
    Q_DISABLE_COPY(PersonDetailsViewPrivate)

    void loadFactories();
    void addRow(const AbstractFieldWidgetFactory &factory, PersonDetailsView *q);

    // Guarded: the caller may delete the person shown before it hands over the next.
    QPointer<PersonData> person;
    PersonDetailsHeader header;
    QVBoxLayout *layout = nullptr;
    QWidget *fieldArea = nullptr;
    // Null until the first reload(); it belongs to the current field area and is replaced along
    // with it.
    QFormLayout *rows = nullptr;
    std::vector<std::unique_ptr<AbstractFieldWidgetFactory>> factories;
};

void PersonDetailsViewPrivate::loadFactories()
{
    // The order of this list is the order of the rows: the built-in fields come first, then those
    // of the plugins as they are found.
    factories.push_back(std::make_unique<CoreFieldsPlugin>(AbstractContact::NameProperty));
    factories.push_back(std::make_unique<CoreFieldsPlugin>(AbstractContact::AllEmailsProperty));
    factories.push_back(std::make_unique<EmailFieldsPlugin>());

    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(s_pluginNamespace);
    for (const VPluginMetaData &plugin : plugins) {
        // A plugin that yields no factory adds no row.
        const VPluginFactory::Result<AbstractFieldWidgetFactory> result = VPluginFactory::instantiatePlugin<AbstractFieldWidgetFactory>(plugin);
        if (result) {
            factories.emplace_back(result.plugin);
        }
    }
}

// Relies on reload() having checked the person and made the field area and form that the row goes
// into.
void PersonDetailsViewPrivate::addRow(const AbstractFieldWidgetFactory &factory, PersonDetailsView *q)
{
    // A field label "Email" becomes the caption "Email:".
    const QString caption = factory.fieldLabel() + s_captionEnd;
    // The factory's own person object lives with the field area, so that its widget may
    // keep reading it; one that the factory deletes itself is simply gone.
    auto *const rowPerson = new PersonData(person->personUri(), fieldArea);
    QWidget *const widget = factory.createFieldWidget(*rowPerson, q);
    // A factory without a widget for this person gets no row, not even a caption; its person
    // object stays until the field area goes.
    if (!widget) {
        return;
    }
    // Holds for a widget made without a parent too; it is logged, but still gets its row.
    if (widget->parentWidget() != q) {
        qCWarning(LUMO_PEOPLE_WIDGETS) << "Field widget factory" << QString::fromLatin1(factory.metaObject()->className())
                                       << "made the widget of field" << factory.fieldLabel()
                                       << "with another parent than the details view; moving it into the view";
        widget->setParent(fieldArea);
    }
    QFont font = widget->font();
    font.setWeight(s_valueWeight);
    widget->setFont(font);
    // The form layout makes the caption and the widget children of the field area, so the next
    // reload() removes them with it.
    rows->addRow(new QLabel(caption, q), widget);
}

PersonDetailsView::PersonDetailsView(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<PersonDetailsViewPrivate>())
{
    d->layout = new QVBoxLayout(this);
    d->fieldArea = new QWidget(this);
    auto *const header = new QWidget(this);
    d->header.setupUi(header);

    d->layout->addWidget(header);
    d->layout->addWidget(d->fieldArea);
    // Takes up the spare height, which keeps the header and the rows at the top.
    d->layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));

    d->loadFactories();
}

PersonDetailsView::~PersonDetailsView() = default;

void PersonDetailsView::setPerson(PersonData *person)
{
    // Dropping the old connection keeps a former person from reloading the view, and setting the
    // same person twice from connecting it twice.
    if (d->person) {
        disconnect(d->person, &PersonData::dataChanged, this, &PersonDetailsView::reload);
    }
    d->person = person;
    if (d->person) {
        connect(d->person, &PersonData::dataChanged, this, &PersonDetailsView::reload);
    }
    // Runs for a null person as well, which is what clears the previous one from the view.
    reload();
}

void PersonDetailsView::reload()
{
    // The new field area takes the old one's place, between the header and the spacer.
    const int position = d->layout->indexOf(d->fieldArea);
    // takeAt() hands over only the layout item, so the widget it stood for needs its own deletion.
    delete d->layout->takeAt(position);
    // Deferred until control is back in the event loop, so that an old row whose signal led here
    // is not destroyed in the middle of its own call.
    d->fieldArea->deleteLater();
    d->fieldArea = new QWidget(this);
    d->layout->insertWidget(position, d->fieldArea);
    d->rows = new QFormLayout(d->fieldArea);
    d->rows->setSpacing(s_rowSpacing);

    // Without a person (none set, or deleted by its owner) the view shows nothing.
    if (!d->person) {
        d->header.avatarPixmapLabel->clear();
        d->header.presencePixmapLabel->clear();
        d->header.nameLabel->clear();
        return;
    }
    // Fits the photo into 96 × 96 without distorting it: 200 × 100 becomes 96 × 48, and a smaller
    // photo is enlarged in the same way.
    d->header.avatarPixmapLabel->setPixmap(d->person->photo().scaled(s_avatarSize, Qt::KeepAspectRatio, Qt::FastTransformation));
    d->header.presencePixmapLabel->setPixmap(
        QIcon::fromTheme(d->person->presenceIconName()).pixmap(s_presenceIconSize, s_presenceIconSize, QIcon::Normal));
    d->header.nameLabel->setText(d->person->name());

    for (const std::unique_ptr<AbstractFieldWidgetFactory> &factory : d->factories) {
        d->addRow(*factory, this);
    }
}
